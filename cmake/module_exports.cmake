# cmake -DMODULE=... -DNM=... -DLIST=... -DEXTERNS=... -P module_exports.cmake
#
# What a module loaded by the program (tavrinel-wayland.so) calls of the window system
# in the program, read from the module's undefined symbols: those in the namespaces of
# platform/ (base, gdi, kernel, screen, user), and operator new, delete and the rest of what
# the program gives in place of the C++ library (platform/base/cxx_runtime.cpp).
# Writes them as
#   LIST     a dynamic list for the program's link (-Wl,--dynamic-list): the program
#            exports these and nothing else, so module and program share one window
#            system
#   EXTERNS  a linker script of EXTERN lines: the archive members that define them are
#            linked even where nothing else in the program calls them
# Each file is written only when its text changes, so the program is relinked only then.
execute_process(COMMAND ${NM} -D --undefined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the symbols of ${MODULE}")
endif()
string(REGEX MATCHALL
       "(^|\n)(_ZNK?[0-9]+(base|gdi|kernel|screen|user)[0-9A-Z]|_Zn[wa]m|_Zd[la]Pv|_ZSt[0-9]+__throw_|_ZSt7nothrow)[^ \n]*"
       names "${symbols}")
# A versioned name is bound to the library that has it (a module linked with libstdc++,
# in the builds whose program keeps it): the program need not give it.
list(FILTER names EXCLUDE REGEX "@")
set(list_text "/* Made at build time by cmake/module_exports.cmake from ${MODULE}. */\n{\n")
set(externs_text "/* Made at build time by cmake/module_exports.cmake from ${MODULE}. */\n")
foreach(name IN LISTS names)
  string(STRIP "${name}" name)
  string(APPEND list_text "  ${name};\n")
  string(APPEND externs_text "EXTERN(${name})\n")
endforeach()
string(APPEND list_text "};\n")
foreach(pair "LIST;list_text" "EXTERNS;externs_text")
  list(GET pair 0 file_var)
  list(GET pair 1 text_var)
  set(old "")
  if(EXISTS "${${file_var}}")
    file(READ "${${file_var}}" old)
  endif()
  if(NOT old STREQUAL "${${text_var}}")
    file(WRITE "${${file_var}}" "${${text_var}}")
  endif()
endforeach()
