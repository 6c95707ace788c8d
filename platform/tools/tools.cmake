# Functions that run the build-time tools (targets from platform/tools/CMakeLists.txt;
# they may be defined after these functions are called).
include_guard(GLOBAL)

# tavrinel_resource_image(<target> <script.rc> [DEPENDS <file>...])
# Compiles the resource script into a static library <target> holding
# kernel::kResourceImage. DEPENDS lists the files that the script includes or names
# (headers, icon pictures), so that a change to one recompiles it.
function(tavrinel_resource_image target script)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "DEPENDS")
  get_filename_component(script "${script}" ABSOLUTE)
  set(depends "")
  foreach(file IN LISTS ARG_DEPENDS)
    get_filename_component(file "${file}" ABSOLUTE)
    list(APPEND depends "${file}")
  endforeach()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_image.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND tavrinel-rc -o "${out}" "${script}"
    DEPENDS tavrinel-rc "${script}" ${depends}
    COMMENT "Compiling resource script ${script}"
    VERBATIM)
  add_library(${target} STATIC "${out}")
endfunction()

# tavrinel_module_record(<target> <file.def>)
# Compiles the module definition into an object library <target> defining
# kernel::kModuleRecord. It refers to the exported procedures by name, so only an
# executable that defines them links it. An object library rather than a static one:
# its objects always go into the executable, so that platform code that reads
# kModuleRecord finds it whatever the order of the libraries on the link line.
function(tavrinel_module_record target deffile)
  get_filename_component(deffile "${deffile}" ABSOLUTE)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_record.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND tavrinel-defc -o "${out}" "${deffile}"
    DEPENDS tavrinel-defc "${deffile}"
    COMMENT "Compiling module definition ${deffile}"
    VERBATIM)
  add_library(${target} OBJECT "${out}")
endfunction()
