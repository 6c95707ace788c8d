# The Wayland screen. Included from platform/CMakeLists.txt when TAVRINEL_WAYLAND is on.
#
#   platform_wayland_objects  the Wayland backend (wayland_*.cpp), compiled once, as
#                       position-independent code, for the two below
#   platform_wayland    static library of them, on Debian's shared libwayland-client,
#                       for the tests that link the backend directly; libxkbcommon is
#                       loaded when the first keymap is compiled (wayland_xkb.h) and
#                       libwayland-cursor when the pointer first comes (wayland_cursor.h),
#                       so only their headers are used here
#   platform_wayland_inside  the same with the backend's inner headers, for its tests
#   tavrinel-wayland    the module tavrinel loads when it shows its windows on a
#                       compositor (wayland_module.cpp): the backend, with its
#                       libraries and the pure helpers it calls; what it needs of the
#                       window system itself goes through the program's table
#                       (platform/module_door.h), so there is one window system
#
# The protocols' client code is made at build time by wayland-scanner from Debian's
# wayland-protocols into wayland-protocols/ in the build tree. That folder is on this
# library's include path alone, and its headers are included by their file name
# ("xdg-shell-client-protocol.h").
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client)
pkg_check_modules(WAYLAND_CURSOR REQUIRED wayland-cursor)
pkg_check_modules(XKBCOMMON REQUIRED xkbcommon)
pkg_check_modules(WAYLAND_PROTOCOLS REQUIRED wayland-protocols)
pkg_get_variable(_wl_protocols_dir wayland-protocols pkgdatadir)
pkg_get_variable(_wl_scanner_from wayland-scanner wayland_scanner)
find_program(WAYLAND_SCANNER NAMES wayland-scanner HINTS ${_wl_scanner_from} REQUIRED)

set(_wl_dir ${CMAKE_CURRENT_LIST_DIR})
set(_wl_gen ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${_wl_gen})
set(_wl_generated "")
foreach(_xml
    stable/xdg-shell/xdg-shell.xml
    stable/viewporter/viewporter.xml
    staging/fractional-scale/fractional-scale-v1.xml
    staging/xdg-activation/xdg-activation-v1.xml
    unstable/xdg-output/xdg-output-unstable-v1.xml
    unstable/xdg-decoration/xdg-decoration-unstable-v1.xml)
  get_filename_component(_name ${_xml} NAME_WE)
  set(_in ${_wl_protocols_dir}/${_xml})
  add_custom_command(
    OUTPUT ${_wl_gen}/${_name}-client-protocol.h ${_wl_gen}/${_name}-protocol.c
    COMMAND ${WAYLAND_SCANNER} client-header ${_in} ${_wl_gen}/${_name}-client-protocol.h
    COMMAND ${WAYLAND_SCANNER} private-code ${_in} ${_wl_gen}/${_name}-protocol.c
    DEPENDS ${_in}
    COMMENT "Generating the ${_name} protocol's client code"
    VERBATIM)
  list(APPEND _wl_generated ${_wl_gen}/${_name}-client-protocol.h ${_wl_gen}/${_name}-protocol.c)
endforeach()

add_library(platform_wayland_objects OBJECT
  ${_wl_dir}/wayland_screen.cpp
  ${_wl_dir}/wayland_windows.cpp
  ${_wl_dir}/wayland_buffers.cpp
  ${_wl_dir}/wayland_seat.cpp
  ${_wl_dir}/wayland_outputs.cpp
  ${_wl_dir}/wayland_activation.cpp
  ${_wl_dir}/wayland_xkb.cpp
  ${_wl_dir}/wayland_cursor.cpp
  ${_wl_generated})
target_include_directories(platform_wayland_objects PRIVATE ${_wl_gen} ${XKBCOMMON_INCLUDE_DIRS}
                           ${WAYLAND_CURSOR_INCLUDE_DIRS})
target_link_libraries(platform_wayland_objects PRIVATE PkgConfig::WAYLAND)
# Only the module's door is seen from outside the module.
set_target_properties(platform_wayland_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
                      CXX_VISIBILITY_PRESET hidden C_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(platform_wayland STATIC $<TARGET_OBJECTS:platform_wayland_objects>)
target_link_libraries(platform_wayland PUBLIC platform_core platform_screen_shared PRIVATE PkgConfig::WAYLAND)

# Next to the program in the build tree; installed by programs/tavrinel/. Only where
# there is a program to load it.
if(TAVRINEL_X11)
  # Made as every module is (platform/module_door.cmake).
  tavrinel_add_module(tavrinel-wayland ${_wl_dir}/wayland_module.cpp ${TAVRINEL_SCREEN_MODULE_HELPERS}
    $<TARGET_OBJECTS:platform_wayland_objects>)
  target_link_libraries(tavrinel-wayland PRIVATE PkgConfig::WAYLAND)
endif()
# For tests of the backend's own handlers: what its files share (wayland_state.h).
add_library(platform_wayland_inside INTERFACE)
target_include_directories(platform_wayland_inside INTERFACE ${_wl_gen} ${XKBCOMMON_INCLUDE_DIRS}
                           ${WAYLAND_CURSOR_INCLUDE_DIRS})
target_link_libraries(platform_wayland_inside INTERFACE platform_wayland PkgConfig::WAYLAND)
# The generated C code is wayland-scanner's, not ours: no warnings of ours for it.
set_source_files_properties(${_wl_generated} PROPERTIES COMPILE_OPTIONS "-w")
unset(_wl_dir)
unset(_wl_gen)
unset(_wl_generated)
