# How every module the program loads is made (platform/module_door.h). Included from
# platform/CMakeLists.txt before the screens and the accessibility bridge.
#
#   tavrinel_add_module(NAME SOURCES...)  a module NAME.so beside the program in the
#       build tree (programs/tavrinel/ installs it), of SOURCES and the module's side of
#       the door (module_imports.cpp); it shows only its entry point (module_door.map)
#       and is linked with -z defs, so that a call of the window system past the table
#       fails here, at link time
#   TAVRINEL_SCREEN_MODULE_HELPERS  the pure helpers a screen module compiles in as its
#       own (module_door.h says which may be)
set(TAVRINEL_SCREEN_MODULE_HELPERS
  ${CMAKE_CURRENT_LIST_DIR}/gdi/region.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/keysym_keys.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/cursor_theme.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/pointer_shapes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/mapped_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/monitors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/screen/dpi_setting.cpp)

function(tavrinel_add_module name)
  set(map ${PROJECT_SOURCE_DIR}/platform/module_door.map)
  add_library(${name} MODULE ${ARGN} ${PROJECT_SOURCE_DIR}/platform/module_imports.cpp)
  set_target_properties(${name} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
                        CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${name} PRIVATE -Wl,--version-script=${map} -Wl,--as-needed -Wl,-O1)
  # Clang leaves the sanitizers' runtime to the executable, so its sanitized modules
  # cannot be linked with -z defs (GCC links the runtime into the module too).
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (TAVRINEL_SANITIZE OR TAVRINEL_FUZZ)))
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()
