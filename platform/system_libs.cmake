# The system libraries under the window system, as two targets that everything links
# to, never to the libraries themselves, so that no program has two copies of one:
#
#   tavrinel_fonts   fontconfig and FreeType, for the system font
#   tavrinel_xlib    libX11 with XShm (libXext), RandR and Xcursor, for the X11 screen
#
# Each shared library costs the dynamic loader time before main(): with the nineteen
# that these bring, tavrinel reaches main() about a millisecond later than with none.
# So their static archives, which come with Debian's -dev packages, are linked in, with
# what they need in turn, where every one of them is there; otherwise the shared
# libraries serve. TAVRINEL_STATIC_SYSTEM_LIBS=OFF always takes the shared ones.
option(TAVRINEL_STATIC_SYSTEM_LIBS "Link the static archives of fontconfig, FreeType and Xlib where present" ON)

# tavrinel_system_libs(TARGET ARCHIVES names... ALSO libs... INCLUDES dirs... SHARED targets...)
# ARCHIVES are the lib<name>.a to link, in link order; ALSO what they need from the
# system besides; SHARED the imported targets that serve instead.
function(tavrinel_system_libs target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ARCHIVES;ALSO;INCLUDES;SHARED")
  add_library(${target} INTERFACE)
  set(paths "")
  if(TAVRINEL_STATIC_SYSTEM_LIBS)
    foreach(name IN LISTS arg_ARCHIVES)
      find_library(archive NAMES lib${name}.a NO_CACHE)
      if(NOT archive)
        message(STATUS "${target}: no lib${name}.a, the shared libraries are used")
        set(paths "")
        break()
      endif()
      list(APPEND paths ${archive})
      unset(archive)
    endforeach()
  endif()
  if(paths)
    target_include_directories(${target} SYSTEM INTERFACE ${arg_INCLUDES})
    target_link_libraries(${target} INTERFACE ${paths} ${arg_ALSO})
  else()
    target_link_libraries(${target} INTERFACE ${arg_SHARED})
  endif()
endfunction()

find_package(Freetype REQUIRED)
find_package(Fontconfig REQUIRED)
tavrinel_system_libs(tavrinel_fonts
  ARCHIVES fontconfig freetype png16 brotlidec brotlicommon expat z
  ALSO m
  INCLUDES ${FREETYPE_INCLUDE_DIRS} ${Fontconfig_INCLUDE_DIRS}
  SHARED Freetype::Freetype Fontconfig::Fontconfig)

if(TAVRINEL_X11)
  find_package(X11 REQUIRED)
  if(NOT TARGET X11::Xext OR NOT TARGET X11::Xrandr OR NOT TARGET X11::Xcursor)
    message(FATAL_ERROR "The X11 backend needs libXext, libXrandr and libXcursor (Debian: libxext-dev libxrandr-dev libxcursor-dev)")
  endif()
  find_package(Threads REQUIRED)
  tavrinel_system_libs(tavrinel_xlib
    ARCHIVES Xcursor Xfixes Xrandr Xrender Xext X11 xcb Xau Xdmcp
    ALSO Threads::Threads ${CMAKE_DL_LIBS}
    INCLUDES ${X11_INCLUDE_DIR}
    SHARED X11::X11 X11::Xext X11::Xrandr X11::Xcursor)
endif()
