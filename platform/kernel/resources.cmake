# platform_resources: resource lookup and LoadString (resource.cpp), the module
# record's export lookups (module.cpp). Included from platform/CMakeLists.txt.
#
# resource.cpp reads the embedded image of the `resources` library. module.cpp reads
# kModuleRecord, which each executable brings itself: `module_record` for the program's
# executables, or a record that a test makes with tavrinel_module_record().
add_library(platform_resources STATIC
  ${CMAKE_CURRENT_LIST_DIR}/resource.cpp
  ${CMAKE_CURRENT_LIST_DIR}/module.cpp)
target_link_libraries(platform_resources PUBLIC resources)
