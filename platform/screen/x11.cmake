# The X11 screen and `tavrinel`, the program on it. Included from platform/CMakeLists.txt
# when TAVRINEL_X11 is on.
#
#   platform_x11        static library: the X11 backend (x11_*.cpp)
#   tavrinel            the program, with its resources and module record
#   tavrinel-icon-png   build-time tool: the icon resource as a PNG for the desktop
#
# `cmake --install` puts tavrinel in bin/, tavrinel.desktop in share/applications/ and
# the icon in share/icons/hicolor/64x64/apps/.
find_package(PNG REQUIRED)
include(GNUInstallDirs)

set(_x11_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_x11 STATIC
  ${_x11_dir}/x11_screen.cpp
  ${_x11_dir}/x11_keys.cpp
  ${_x11_dir}/x11_monitors.cpp
  ${_x11_dir}/x11_icon.cpp
  ${_x11_dir}/x11_cursor.cpp
  ${_x11_dir}/x11_shared_pixels.cpp)
target_link_libraries(platform_x11 PUBLIC platform_core PRIVATE tavrinel_xlib)

# The program. `app` and `module_record` are object libraries made in app/ and
# resources/; a target named here is looked up when the build is generated, so they
# may be defined after this file is read.
add_executable(tavrinel ${_x11_dir}/x11_main.cpp)
target_link_libraries(tavrinel PRIVATE app module_record platform_x11)
# Start-up: the C++ runtime linked in (as are the system libraries, see
# system_libs.cmake), and only the libraries really used, leave the dynamic loader
# little to do.
target_link_options(tavrinel PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed -Wl,-O1)
# At the top of the build tree, where scripts/run starts it.
set_target_properties(tavrinel PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})

add_executable(tavrinel-icon-png ${_x11_dir}/x11_icon_png.cpp)
target_link_libraries(tavrinel-icon-png PRIVATE platform_x11 PNG::PNG)
set(_icon_png ${CMAKE_CURRENT_BINARY_DIR}/tavrinel.png)
add_custom_command(
  OUTPUT ${_icon_png}
  COMMAND tavrinel-icon-png ${_icon_png}
  DEPENDS tavrinel-icon-png
  COMMENT "Writing the icon as a PNG"
  VERBATIM)
add_custom_target(tavrinel_icon_png ALL DEPENDS ${_icon_png})
add_dependencies(tavrinel tavrinel_icon_png)

install(TARGETS tavrinel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_x11_dir}/tavrinel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${_icon_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
unset(_x11_dir)
