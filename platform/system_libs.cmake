# The system libraries under the window system, as two targets that everything links
# to, never to the libraries themselves, so that no program has two copies of one:
#
#   tavrinel_fonts   fontconfig and FreeType, for the system font
#   tavrinel_xlib    libX11 with XShm (libXext), RandR and Xcursor, for the X11 screen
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
  add_library(tavrinel_xlib INTERFACE)
  target_link_libraries(tavrinel_xlib INTERFACE X11::X11 X11::Xext X11::Xrandr X11::Xcursor)
endif()
