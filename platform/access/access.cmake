# The accessibility bridge. Included from platform/CMakeLists.txt where libsystemd's
# sd-bus is found and there is a program to load it (TAVRINEL_X11).
#
#   platform_access_text  the pieces of a line by character, word and line
#                       (text_boundaries.cpp), for the module and its tests
#   tavrinel-access     the module tavrinel loads once its first frame is shown, where
#                       a session bus is: it watches org.a11y.Status there and, while an
#                       assistive technology listens, publishes the windows on the
#                       accessibility bus. What it needs of the window system goes
#                       through the program's table (platform/module_door.h), which
#                       hands it the accessibility door's queries (platform/access_door.h).
find_package(PkgConfig REQUIRED)
pkg_check_modules(SYSTEMD_BUS IMPORTED_TARGET libsystemd)
if(NOT SYSTEMD_BUS_FOUND)
  message(STATUS "libsystemd not found: tavrinel is built without its accessibility bridge")
  return()
endif()
set(_access_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_access_text STATIC ${_access_dir}/text_boundaries.cpp)
set_target_properties(platform_access_text PROPERTIES POSITION_INDEPENDENT_CODE ON)

tavrinel_add_module(tavrinel-access
  ${_access_dir}/access_module.cpp
  ${_access_dir}/access_bridge.cpp
  ${_access_dir}/access_interfaces.cpp
  ${_access_dir}/access_tree.cpp
  ${_access_dir}/peer_server.cpp
  ${_access_dir}/text_boundaries.cpp)
target_link_libraries(tavrinel-access PRIVATE PkgConfig::SYSTEMD_BUS)
unset(_access_dir)
