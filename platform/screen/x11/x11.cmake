# The X11 screen. Included from platform/CMakeLists.txt when TAVRINEL_X11 is on.
#
#   platform_x11        static library: the X11 backend (x11_*.cpp)
set(_x11_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_x11 STATIC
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
  ${_x11_dir}/x11_meeting_name.cpp)
target_link_libraries(platform_x11 PUBLIC platform_core platform_screen_shared PRIVATE tavrinel_xlib)
unset(_x11_dir)
