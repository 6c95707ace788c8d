// Owners for what Xlib hands out: each gives its object back with
// the library's own call when it goes out of scope.
#ifndef TAVRINEL_SCREEN_X11_OWNERS_H
#define TAVRINEL_SCREEN_X11_OWNERS_H

#include <memory>

// Before the X headers, whose macros (None, FocusOut ...) would meet its names.
#include "platform/screen/screen_backend.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace screen {

template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* p) const {
    Free(p);
  }
};

// Memory that Xlib allocated for us: property data, lists, hint records.
template <typename T>
using XMemory = std::unique_ptr<T, FreeWith<XFree>>;

struct ImageFree {
  void operator()(XImage* image) const { XDestroyImage(image); }
};
// An image together with its pixels.
using XImageOwner = std::unique_ptr<XImage, ImageFree>;

struct BorrowedImageFree {
  void operator()(XImage* image) const {
    image->data = nullptr;  // the pixels are someone else's
    XDestroyImage(image);
  }
};
// An image over pixels that stay with their owner (a surface).
using XImageOverPixels = std::unique_ptr<XImage, BorrowedImageFree>;

}  // namespace screen

#endif
