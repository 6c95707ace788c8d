# The small generic pieces any layer of the window system may use, and nothing of it:
# the sorted map (sorted_map.h), the owned file descriptor (unique_fd.h), the signals
# that ask the program to end (end_signals), the descriptors a wait watches beside its
# own (wait_watch), the stack pages below the running frame given back (unused_stack.h),
# a library's calls taken by name when it is opened on demand (library_call.h).
# Included from platform/CMakeLists.txt.
#
#   platform_base         the pieces above; every other platform library is on it
#   platform_cxx_runtime  what the program takes from the C++ library, so that it runs
#                         without loading it (cmake/cxx_runtime.cmake); linked into the
#                         program and, a copy of its own, into each module
add_library(platform_base STATIC ${CMAKE_CURRENT_LIST_DIR}/end_signals.cpp ${CMAKE_CURRENT_LIST_DIR}/wait_watch.cpp)
add_library(platform_cxx_runtime OBJECT ${CMAKE_CURRENT_LIST_DIR}/cxx_runtime.cpp)
