# The X11 screen. Included from platform/CMakeLists.txt when TAVRINEL_X11 is on.
#
#   platform_x11_objects  the X11 backend (x11_*.cpp), compiled once, as
#                       position-independent code, for the two below
#   platform_x11        static library of them, for the tests and tools that link the
#                       backend directly
#   tavrinel-x11        the module tavrinel loads when it shows its windows on an X
#                       display (x11_module.cpp): the backend, with its libraries and the
#                       pure helpers it calls, as the Wayland screen's module is made
#                       (wayland.cmake), so that on a compositor the program maps no X11
#                       library
set(_x11_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_x11_objects OBJECT
  ${_x11_dir}/x11_screen.cpp
  ${_x11_dir}/x11_connection.cpp
  ${_x11_dir}/x11_window.cpp
  ${_x11_dir}/x11_hints.cpp
  ${_x11_dir}/x11_events.cpp
  ${_x11_dir}/x11_pending_input.cpp
  ${_x11_dir}/x11_present.cpp
  ${_x11_dir}/x11_monitors.cpp
  ${_x11_dir}/x11_randr_events.cpp
  ${_x11_dir}/x11_dpi.cpp
  ${_x11_dir}/x11_icon.cpp
  ${_x11_dir}/x11_cursor.cpp
  ${_x11_dir}/x11_startup.cpp
  ${_x11_dir}/x11_shared_pixels.cpp
  ${_x11_dir}/x11_meeting_name.cpp
  ${_x11_dir}/x11_access_bus.cpp)
target_link_libraries(platform_x11_objects PRIVATE tavrinel_xlib)
# Only the module's door is seen from outside the module.
set_target_properties(platform_x11_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
                      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(platform_x11 STATIC $<TARGET_OBJECTS:platform_x11_objects>)
target_link_libraries(platform_x11 PUBLIC platform_core platform_screen_shared PRIVATE tavrinel_xlib)

# Installed by programs/tavrinel/; made as every module is (platform/module_door.cmake).
tavrinel_add_module(tavrinel-x11 ${_x11_dir}/x11_module.cpp ${TAVRINEL_SCREEN_MODULE_HELPERS}
  $<TARGET_OBJECTS:platform_x11_objects>)
target_link_libraries(tavrinel-x11 PRIVATE tavrinel_xlib)
unset(_x11_dir)
