// A call of a library opened on demand (dlopen): taken by its name into a pointer of
// the call's own type, as each such library's record of calls holds them
// (decltype(&the_call)); and a record kept for the run, made on first use. Used by
// every part that loads a system library only when it is first needed.
#ifndef TAVRINEL_BASE_LIBRARY_CALL_H
#define TAVRINEL_BASE_LIBRARY_CALL_H

#include <dlfcn.h>

namespace base {

// Sets `to` to the library's `name` (null when it has none); whether it was there.
template <typename F>
bool TakeCall(void* library, const char* name, F& to) {
  to = reinterpret_cast<F>(dlsym(library, name));
  return to != nullptr;
}

// The record of a library's calls that `Load` fills, made on its first use and kept
// for the run. A record of plain pointers is zero until then and needs no guard
// (cmake/cxx_runtime.cmake); `Load` runs once, whether or not it found the library.
template <typename Record, Record (*Load)()>
const Record& LoadedOnce() {
  static Record record;
  static bool tried = false;
  if (!tried) {
    tried = true;
    record = Load();
  }
  return record;
}

}  // namespace base

#endif
