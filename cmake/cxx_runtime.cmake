# The program runs without the C++ library's shared object, libstdc++.so: loading it and
# applying its relocations cost about 1.5 ms of every start and 1 MB of resident pages,
# for the little the program takes from it. The program's code is C++ for the language
# and for the library's header-only templates, and keeps out what would call into the
# library's object:
#
#   -fno-exceptions  nothing is thrown; a failed allocation ends the program with a
#                    message, as the uncaught std::bad_alloc did
#   -fno-rtti        no type_info records, whose vtables are the library's
#   no std::map or std::set (their tree code is the library's: platform/base/sorted_map.h),
#   no std::thread, std::chrono clocks or sleeps (pthread and clock_gettime), no
#   std::make_shared (its control block, without RTTI), and no function-local static
#   that needs a guard (a static with a destructor or a computed value: at namespace
#   scope instead, or made on first use by hand)
#
# What the library's headers still call, operator new and delete and the containers'
# reports of misuse, is platform/base/cxx_runtime.cpp, linked into the program and,
# a copy of its own, into each of its screen modules. The program and its screen modules are
# linked as C is (the library is not on their link line), so that anything more fails
# to link instead of bringing the library back. The tests link the same code with the
# library, as the sanitizer builds do the program (their operator new is the
# sanitizers' own, and they keep RTTI), and as an unoptimised build does (it calls the
# library's own copies of inline templates, std::allocator<char>'s say, instead of
# inlining them); tests/x11/ checks that the program maps no libstdc++
# where TAVRINEL_PROGRAM_WITHOUT_CXX_LIBRARY is on.
#
# Included by the top-level CMakeLists.txt before its subdirectories;
# tavrinel_without_cxx_library() is called at its end, when every target exists.

# A target linked as C is given its C++ objects' implicit libraries: all but this one.
list(REMOVE_ITEM CMAKE_CXX_IMPLICIT_LINK_LIBRARIES stdc++)

# Sanitizers asked for in the usual way, by CMAKE_CXX_FLAGS, make a sanitizer build as
# TAVRINEL_SANITIZE does: their runtime has its own operator new, and UBSan's check of
# dynamic types needs type_info.
string(TOUPPER "${CMAKE_BUILD_TYPE}" _tavrinel_build_type)
if("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${_tavrinel_build_type}}" MATCHES "-fsanitize=")
  set(TAVRINEL_SANITIZED_BY_FLAGS ON)
  message(STATUS "CMAKE_CXX_FLAGS asks for sanitizers: the program keeps the C++ library and type_info")
  # Checked here, not by a build: a class with virtual functions, new and delete, as the
  # program's code is built then (no exceptions, type_info kept) and linked as C++.
  file(WRITE ${CMAKE_BINARY_DIR}/CMakeFiles/sanitized_by_flags.cpp
       "struct Shape { virtual ~Shape() = default; virtual int sides() const { return 0; } };\n"
       "struct Square : Shape { int sides() const override { return 4; } };\n"
       "int main(int argc, char**) { Shape* s = argc > 5 ? new Shape : new Square; int n = s->sides(); delete s; return n == 4 ? 0 : 1; }\n")
  try_compile(_tavrinel_sanitized_links ${CMAKE_BINARY_DIR}/CMakeFiles/sanitized_by_flags
              SOURCES ${CMAKE_BINARY_DIR}/CMakeFiles/sanitized_by_flags.cpp
              COMPILE_DEFINITIONS -fno-exceptions
              OUTPUT_VARIABLE _tavrinel_sanitized_output)
  if(NOT _tavrinel_sanitized_links)
    message(FATAL_ERROR "CMAKE_CXX_FLAGS asks for sanitizers that do not build a program without exceptions "
                        "(see CMakeFiles/CMakeConfigureLog.yaml); -DTAVRINEL_SANITIZE=ON makes the sanitizer build")
  endif()
  unset(_tavrinel_sanitized_links)
  unset(_tavrinel_sanitized_output)
else()
  set(TAVRINEL_SANITIZED_BY_FLAGS OFF)
endif()
unset(_tavrinel_build_type)

if(TAVRINEL_SANITIZE OR TAVRINEL_FUZZ OR TAVRINEL_SANITIZED_BY_FLAGS
   OR NOT CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  set(TAVRINEL_PROGRAM_WITHOUT_CXX_LIBRARY OFF)
else()
  set(TAVRINEL_PROGRAM_WITHOUT_CXX_LIBRARY ON)
endif()

function(tavrinel_without_cxx_library)
  # The sanitizer builds keep type_info: UBSan's check of dynamic types reads it, from
  # the tests' code too, which has it.
  if(TAVRINEL_SANITIZE OR TAVRINEL_FUZZ OR TAVRINEL_SANITIZED_BY_FLAGS)
    set(no_library $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions>)
  else()
    set(no_library $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti>)
  endif()
  # Everything the program and its module are made of. (The headless runner, a tool of
  # the tests that reads its scripts with iostreams, keeps the library.)
  foreach(target measure resources module_record platform_base platform_resources platform_gdi platform_core
                 platform_headless platform_screen_shared platform_x11_objects platform_wayland_objects
                 platform_cxx_runtime tavrinel-x11 tavrinel-wayland tavrinel-access tavrinel-access-bridge
                 platform_access_text app mainwnd dialogs tavrinel)
    if(TARGET ${target})
      target_compile_options(${target} PRIVATE ${no_library})
    endif()
  endforeach()
  if(NOT TAVRINEL_PROGRAM_WITHOUT_CXX_LIBRARY OR NOT TARGET tavrinel)
    return()
  endif()
  target_link_libraries(tavrinel PRIVATE platform_cxx_runtime)
  set_target_properties(tavrinel PROPERTIES LINKER_LANGUAGE C)
  # Each module takes its own copy, on the same C heap (platform/module_door.h).
  set_target_properties(platform_cxx_runtime PROPERTIES POSITION_INDEPENDENT_CODE ON)
  foreach(module tavrinel-x11 tavrinel-wayland tavrinel-access tavrinel-access-bridge)
    if(TARGET ${module})
      target_link_libraries(${module} PRIVATE platform_cxx_runtime)
      set_target_properties(${module} PROPERTIES LINKER_LANGUAGE C)
    endif()
  endforeach()
endfunction()
