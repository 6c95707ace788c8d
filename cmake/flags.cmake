# Compiler flags shared by every target.
#
# The measurement line is computed in single precision with exactly one rounding per
# operation, so the floating-point model is pinned here for the whole build: SSE
# arithmetic (never the x87 stack with its wider registers), no fast-math, and no
# contraction of a multiply and a following add or divide into one fused operation.
# Every function outside a file is declared in a header, every other one file-local:
# gcc's -Wmissing-declarations, which clang (the fuzz build) calls -Wmissing-prototypes.
add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wmissing-declarations -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_compile_options(-Wmissing-prototypes)
endif()
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64|i.86")
  add_compile_options(-msse2 -mfpmath=sse)
endif()
if(TAVRINEL_WERROR)
  add_compile_options(-Werror)
endif()
if(TAVRINEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TAVRINEL_FUZZ)
  # The fuzz build (clang): all code carries the fuzzers' coverage and both sanitizers,
  # so that a fuzz target that drives the whole program sees all of it. The fuzz
  # targets link libFuzzer's main themselves (-fsanitize=fuzzer).
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# Each function and object in a section of its own, and the linker keeps only those
# something reaches: the static archives bring whole files of which a program calls a
# part. (Not in the fuzz build, whose coverage sections the fuzzer wants whole.)
if(NOT TAVRINEL_FUZZ)
  add_compile_options(-ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()
