# The Wayland screen. Included from platform/CMakeLists.txt when TAVRINEL_WAYLAND is on.
#
#   platform_wayland    static library: the Wayland backend (wayland_*.cpp), on Debian's
#                       shared libwayland-client, libwayland-cursor and libxkbcommon
#   platform_wayland_inside  the same with the backend's inner headers, for its tests
#
# The protocols' client code is made at build time by wayland-scanner from Debian's
# wayland-protocols into wayland-protocols/ in the build tree. That folder is on this
# library's include path alone, and its headers are included by their file name
# ("xdg-shell-client-protocol.h").
find_package(PkgConfig REQUIRED)
pkg_check_modules(WAYLAND REQUIRED IMPORTED_TARGET wayland-client wayland-cursor xkbcommon)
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

add_library(platform_wayland STATIC
  ${_wl_dir}/wayland_screen.cpp
  ${_wl_dir}/wayland_windows.cpp
  ${_wl_dir}/wayland_buffers.cpp
  ${_wl_dir}/wayland_seat.cpp
  ${_wl_dir}/wayland_outputs.cpp
  ${_wl_dir}/wayland_activation.cpp
  ${_wl_generated})
target_include_directories(platform_wayland PRIVATE ${_wl_gen})
target_link_libraries(platform_wayland PUBLIC platform_core platform_screen_shared PRIVATE PkgConfig::WAYLAND)
# For tests of the backend's own handlers: what its files share (wayland_state.h).
add_library(platform_wayland_inside INTERFACE)
target_include_directories(platform_wayland_inside INTERFACE ${_wl_gen})
target_link_libraries(platform_wayland_inside INTERFACE platform_wayland PkgConfig::WAYLAND)
# The generated C code is wayland-scanner's, not ours: no warnings of ours for it.
set_source_files_properties(${_wl_generated} PROPERTIES COMPILE_OPTIONS "-w")
unset(_wl_dir)
unset(_wl_gen)
unset(_wl_generated)
