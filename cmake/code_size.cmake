# Release builds: what the program maps at start is part of its cost, so the code that
# runs once or seldom is optimised for size (-Os) and only the code that runs per pixel
# or per formatted value keeps the speed options (-O3). Included at the end of the
# top-level CMakeLists.txt, when every target exists.
#
#   for size  start-up, resources and their parsers, windows, messages, menus and
#             dialogs, the meeting of copies, the program, the backends' talk with
#             their servers
#   for speed gdi/ (fills, text, surfaces), measure/ (the measurement line), and the
#             backends' handing over of pixels (x11_present, x11_shared_pixels,
#             wayland_buffers)
set(_for_size $<$<CONFIG:Release>:-Os>)
set(_for_speed $<$<CONFIG:Release>:-O3>)
foreach(_target platform_core platform_resources platform_screen_shared platform_x11_objects platform_wayland_objects
                tavrinel-x11 tavrinel-wayland app module_record mainwnd dialogs tavrinel)
  if(TARGET ${_target})
    target_compile_options(${_target} PRIVATE ${_for_size})
  endif()
endforeach()
# A file's own options come after its target's on the compiler's command line.
if(TARGET platform_x11_objects)
  set_source_files_properties(platform/screen/x11/x11_present.cpp platform/screen/x11/x11_shared_pixels.cpp
                              TARGET_DIRECTORY platform_x11_objects PROPERTIES COMPILE_OPTIONS ${_for_speed})
endif()
if(TARGET platform_wayland_objects)
  set_source_files_properties(platform/screen/wayland/wayland_buffers.cpp
                              TARGET_DIRECTORY platform_wayland_objects PROPERTIES COMPILE_OPTIONS ${_for_speed})
endif()
unset(_for_size)
unset(_for_speed)
