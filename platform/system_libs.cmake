# The system libraries under the window system, as two targets that everything links
# to, never to the libraries themselves, so that no program has two copies of one:
#
#   tavrinel_fonts   fontconfig and FreeType, for the system font
#   tavrinel_xlib    libX11 with XShm (libXext), RandR and Xcursor, for the X11 screen,
#                    and xcb beside it on the same connection (libX11-xcb, with xcb's
#                    RandR and SYNC) for requests whose answers are read later
#
# Always Debian's shared libraries: a security update to any of them then reaches the
# program without a rebuild.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
add_library(tavrinel_fonts INTERFACE)
target_link_libraries(tavrinel_fonts INTERFACE Freetype::Freetype Fontconfig::Fontconfig)

if(TAVRINEL_X11)
  find_package(X11 REQUIRED)
  if(NOT TARGET X11::Xext OR NOT TARGET X11::Xrandr OR NOT TARGET X11::Xcursor)
    message(FATAL_ERROR "The X11 backend needs libXext, libXrandr and libXcursor (Debian: libxext-dev libxrandr-dev libxcursor-dev)")
  endif()
  find_library(TAVRINEL_XCB_SYNC_LIB xcb-sync)
  find_path(TAVRINEL_XCB_SYNC_INCLUDE xcb/sync.h)
  if(NOT TARGET X11::X11_xcb OR NOT TARGET X11::xcb_randr OR NOT TAVRINEL_XCB_SYNC_LIB OR NOT TAVRINEL_XCB_SYNC_INCLUDE)
    message(FATAL_ERROR "The X11 backend needs libX11-xcb, libxcb-randr and libxcb-sync (Debian: libx11-xcb-dev libxcb-randr0-dev libxcb-sync-dev)")
  endif()
  add_library(tavrinel_xlib INTERFACE)
  target_link_libraries(tavrinel_xlib INTERFACE X11::X11 X11::Xext X11::Xrandr X11::Xcursor X11::X11_xcb X11::xcb
                                                X11::xcb_randr ${TAVRINEL_XCB_SYNC_LIB})
  target_include_directories(tavrinel_xlib INTERFACE ${TAVRINEL_XCB_SYNC_INCLUDE})
endif()
# The X11 screen loads the cursor library (Xcursor, above, for the headers and the
# tests) itself, when the first themed pointer is wanted (x11_cursor.cpp): the program's
# link, with --as-needed, then names it no more.
if(TAVRINEL_X11)
  target_link_libraries(tavrinel_xlib INTERFACE ${CMAKE_DL_LIBS})
endif()
