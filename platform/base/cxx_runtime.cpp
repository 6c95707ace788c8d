// cxx_runtime.cpp: the little that the program takes from the C++ library, given here
// so that it runs without loading libstdc++.so (cmake/cxx_runtime.cmake says why and in
// which builds). Linked into the program and its modules, then linked as C is, so that
// anything else it would take from the library fails to link rather than bringing the
// library back; the tests keep the library's own.
//
//  - operator new and delete, on the C library's heap. A failed allocation ends the
//    program with a message, as the library's uncaught std::bad_alloc did.
//  - the helpers through which the containers' inline code reports a misuse (an index
//    out of range, a size beyond max_size()). Built without exceptions, each ends the
//    program with the text the library's exception would have carried. None is
//    reached unless the code that called it is wrong.
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <bits/functexcept.h>  // the library's declarations of the helpers defined below

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "tavrinel: %s\n", what);
  std::abort();
}

void* Allocate(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  Fail("out of memory");
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
// The sized forms, which <new> declares only where sized deallocation is on (gcc's
// default, not clang's).
void operator delete(void* p, std::size_t) noexcept;
void operator delete[](void* p, std::size_t) noexcept;
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// Declared by the library's bits/functexcept.h, whose headers call them.
namespace std {

const nothrow_t nothrow{};  // std::stable_sort asks for its buffer with it

void __throw_bad_alloc() { Fail("out of memory"); }
void __throw_bad_array_new_length() { Fail("array length out of range"); }
void __throw_length_error(const char* what) { Fail(what); }
void __throw_logic_error(const char* what) { Fail(what); }
void __throw_out_of_range(const char* what) { Fail(what); }
void __throw_system_error(int error) { Fail(std::strerror(error)); }

// The library's own texts use printf's %zu and %s, and nothing else.
void __throw_out_of_range_fmt(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Fail(text);
}

}  // namespace std
