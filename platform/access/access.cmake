# The accessibility bridge. Included from platform/CMakeLists.txt where libsystemd's
# sd-bus is found and there is a program to load it (TAVRINEL_X11).
#
#   platform_access_text  the pieces of a line by character, word and line
#                       (text_boundaries.cpp), for the module and its tests
#   tavrinel-access     the watch, a module tavrinel loads once its first frame is shown,
#                       where a session bus or an accessibility bus is named: it watches
#                       org.a11y.Status there and, while an assistive technology
#                       listens, has the bridge join the accessibility bus
#   tavrinel-access-bridge  the bridge, a module the watch loads the first time someone
#                       listens: it publishes the windows on the accessibility bus. What
#                       both need of the window system goes through the program's table
#                       (platform/module_door.h), which hands them the accessibility
#                       door's queries (platform/access_door.h).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMD_BUS IMPORTED_TARGET libsystemd)
if(NOT SYSTEMD_BUS_FOUND)
  message(STATUS "libsystemd not found: tavrinel is built without its accessibility bridge")
  return()
endif()
set(_access_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_access_text STATIC ${_access_dir}/text_boundaries.cpp)
set_target_properties(platform_access_text PROPERTIES POSITION_INDEPENDENT_CODE ON)

tavrinel_add_module(tavrinel-access ${_access_dir}/access_watch.cpp ${_access_dir}/bus_timeout.cpp)
# dladdr and dlopen, for the bridge's module.
target_link_libraries(tavrinel-access PRIVATE PkgConfig::SYSTEMD_BUS ${CMAKE_DL_LIBS})

tavrinel_add_module(tavrinel-access-bridge
  ${_access_dir}/bridge_module.cpp
  ${_access_dir}/bus_timeout.cpp
  ${_access_dir}/access_bridge.cpp
  ${_access_dir}/access_interfaces.cpp
  ${_access_dir}/access_tree.cpp
  ${_access_dir}/peer_server.cpp
  ${_access_dir}/text_boundaries.cpp)
target_link_libraries(tavrinel-access-bridge PRIVATE PkgConfig::SYSTEMD_BUS)
add_dependencies(tavrinel-access tavrinel-access-bridge)
unset(_access_dir)
