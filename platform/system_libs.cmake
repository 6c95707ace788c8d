# The system libraries under the window system, as two targets that everything links
# to, never to the libraries themselves, so that no program has two copies of one:
#
#   tavrinel_fonts   FreeType's and fontconfig's headers, for the system font: neither
#                    library is linked; fontconfig is loaded only when the face must be
#                    asked for (gdi/font_face.cpp), FreeType only when the glyphs must
#                    be rendered (gdi/glyph_render.cpp)
#   tavrinel_xlib    libX11 (and Xcursor's header) for the X11 screen, and xcb beside
#                    it on the same connection (libX11-xcb, with xcb's RandR, MIT-SHM
#                    and SYNC) for the extensions and for requests whose answers are
#                    read later: no Xlib extension library (libXext, libXrandr and the
#                    libXrender under it) is loaded
#
# Always Debian's shared libraries: a security update to any of them then reaches the
# program without a rebuild.
find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
add_library(tavrinel_fonts INTERFACE)
target_link_libraries(tavrinel_fonts INTERFACE ${CMAKE_DL_LIBS})
target_include_directories(tavrinel_fonts INTERFACE $<TARGET_PROPERTY:Freetype::Freetype,INTERFACE_INCLUDE_DIRECTORIES>
                                                    $<TARGET_PROPERTY:Fontconfig::Fontconfig,INTERFACE_INCLUDE_DIRECTORIES>)

if(TAVRINEL_X11)
  find_package(X11 REQUIRED)
  if(NOT TARGET X11::Xcursor)
    message(FATAL_ERROR "The X11 backend needs libXcursor (Debian: libxcursor-dev)")
  endif()
  find_library(TAVRINEL_XCB_SYNC_LIB xcb-sync)
  find_path(TAVRINEL_XCB_SYNC_INCLUDE xcb/sync.h)
  find_library(TAVRINEL_XCB_SHM_LIB xcb-shm)
  find_path(TAVRINEL_XCB_SHM_INCLUDE xcb/shm.h)
  if(NOT TARGET X11::X11_xcb OR NOT TARGET X11::xcb_randr OR NOT TAVRINEL_XCB_SYNC_LIB OR NOT TAVRINEL_XCB_SYNC_INCLUDE
     OR NOT TAVRINEL_XCB_SHM_LIB OR NOT TAVRINEL_XCB_SHM_INCLUDE)
    message(FATAL_ERROR "The X11 backend needs libX11-xcb, libxcb-randr, libxcb-shm and libxcb-sync (Debian: libx11-xcb-dev libxcb-randr0-dev libxcb-shm0-dev libxcb-sync-dev)")
  endif()
  add_library(tavrinel_xlib INTERFACE)
  target_link_libraries(tavrinel_xlib INTERFACE X11::X11 X11::X11_xcb X11::xcb X11::xcb_randr
                                                ${TAVRINEL_XCB_SHM_LIB} ${TAVRINEL_XCB_SYNC_LIB})
  target_include_directories(tavrinel_xlib INTERFACE ${X11_Xcursor_INCLUDE_PATH} ${TAVRINEL_XCB_SYNC_INCLUDE}
                                                   ${TAVRINEL_XCB_SHM_INCLUDE})
endif()
# The X11 screen loads the cursor library (only its header above; the tests that make
# cursors link it themselves) itself, when the first themed pointer is wanted
# (x11_cursor.cpp): the program's link never names it.
if(TAVRINEL_X11)
  target_link_libraries(tavrinel_xlib INTERFACE ${CMAKE_DL_LIBS})
endif()
