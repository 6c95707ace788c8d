// bare_compositor SOCKET: a Wayland compositor that offers no globals at all, listening
// on SOCKET in $XDG_RUNTIME_DIR. A client reaches it and finds nothing it can show a
// window with. Writes "ready" on standard output once it listens; runs until killed.
#include <wayland-server-core.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_compositor SOCKET\n");
    return 2;
  }
  wl_display* display = wl_display_create();
  if (!display || wl_display_add_socket(display, argv[1]) != 0) {
    std::perror("bare_compositor: cannot listen");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  wl_display_run(display);
  wl_display_destroy(display);
  return 0;
}
