# Writes OUT, a header that defines TAVRINEL_GLYPH_CODE_IDENTITY: the SHA-256 of FILES
# (gdi's sources, separated by '|') and of BUILD (the compiler, its version, the build
# type and flags). Every program and test of one build shares it, so they share the
# remembered glyph files (gdi/glyph_file.h); any change to the code that renders them,
# or to how it is compiled, gives another. Run at build time (gdi.cmake).
string(REPLACE "|" ";" _files "${FILES}")
list(SORT _files)
set(_all "${BUILD}\n")
foreach(_file IN LISTS _files)
  file(SHA256 "${_file}" _hash)
  get_filename_component(_name "${_file}" NAME)
  string(APPEND _all "${_hash} ${_name}\n")
endforeach()
string(SHA256 _identity "${_all}")
set(_text "// Made at build time by platform/gdi/glyph_code_identity.cmake.\n#define TAVRINEL_GLYPH_CODE_IDENTITY \"${_identity}\"\n")
# Written only when it changes, so that nothing is rebuilt for nothing.
if(EXISTS "${OUT}")
  file(READ "${OUT}" _old)
endif()
if(NOT _old STREQUAL _text)
  file(WRITE "${OUT}" "${_text}")
endif()
