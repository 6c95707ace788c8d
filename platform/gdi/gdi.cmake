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
unset(_gdi_dir)
