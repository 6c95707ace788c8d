// tavrinel-wayland-probe: where weston shows a client, for bench/wayland/run.
//
//   tavrinel-wayland-probe shown     prints "left top right bottom" of every pixel of the
//                                    X root (weston's picture) that is not the plain
//                                    background, the pointer's corner left out
#include <cstdio>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "shown") != 0) {
    std::fprintf(stderr, "usage: tavrinel-wayland-probe shown\n");
    return 2;
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return 1;
  int w = 640, h = 480;  // weston's output, at the root's top-left corner
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, w, h, AllPlanes, ZPixmap);
  if (!img) return 1;
  int l = w, t = h, r = -1, b = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x >= w - 17 && y >= h - 17) continue;
      if ((XGetPixel(img, x, y) & 0xFFFFFF) == 0x808080) continue;
      if (x < l) l = x;
      if (y < t) t = y;
      if (x > r) r = x;
      if (y > b) b = y;
    }
  std::printf("%d %d %d %d\n", l, t, r + 1, b + 1);
  XDestroyImage(img);
  XCloseDisplay(dpy);
  return 0;
}
