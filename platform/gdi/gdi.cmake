# GDI: surfaces, device contexts, regions, the system font, fills, text and icons.
# Included from platform/CMakeLists.txt; paths are relative to this file.
set(_gdi_dir ${CMAKE_CURRENT_LIST_DIR})
add_library(platform_gdi STATIC
  ${_gdi_dir}/attributes.cpp
  ${_gdi_dir}/dc.cpp
  ${_gdi_dir}/drawtext.cpp
  ${_gdi_dir}/fill.cpp
  ${_gdi_dir}/font.cpp
  ${_gdi_dir}/font_face.cpp
  ${_gdi_dir}/glyph_file.cpp
  ${_gdi_dir}/glyph_render.cpp
  ${_gdi_dir}/icon.cpp
  ${_gdi_dir}/pattern.cpp
  ${_gdi_dir}/region.cpp
  ${_gdi_dir}/scale.cpp
  ${_gdi_dir}/surface.cpp
  ${_gdi_dir}/text.cpp
  ${_gdi_dir}/../access_door.cpp
)
target_link_libraries(platform_gdi PUBLIC platform_resources platform_base PRIVATE tavrinel_fonts)
# The identity of the code that renders the system font's glyphs (glyph_file.h), made
# again whenever a source of gdi or the way it is compiled changes.
file(GLOB _gdi_sources CONFIGURE_DEPENDS ${_gdi_dir}/*.h ${_gdi_dir}/*.cpp)
string(REPLACE ";" "|" _gdi_sources_arg "${_gdi_sources}")
string(TOUPPER "${CMAKE_BUILD_TYPE}" _gdi_type)
set(_gdi_identity ${CMAKE_CURRENT_BINARY_DIR}/gdi/glyph_code_identity.h)
add_custom_command(OUTPUT ${_gdi_identity}
  COMMAND ${CMAKE_COMMAND} -DOUT=${_gdi_identity} -DFILES=${_gdi_sources_arg}
          "-DBUILD=${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} ${CMAKE_BUILD_TYPE} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_gdi_type}}"
          -P ${_gdi_dir}/glyph_code_identity.cmake
  DEPENDS ${_gdi_sources} ${_gdi_dir}/glyph_code_identity.cmake
  VERBATIM)
target_sources(platform_gdi PRIVATE ${_gdi_identity})
target_include_directories(platform_gdi PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/gdi)
unset(_gdi_sources)
unset(_gdi_sources_arg)
unset(_gdi_type)
unset(_gdi_identity)
unset(_gdi_dir)
