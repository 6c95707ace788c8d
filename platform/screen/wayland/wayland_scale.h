// How our pixels (the output's own, the ones the window system draws) meet the
// compositor's logical pixels, at a scale given in 120ths as fractional scaling gives it
// (240 is an integer scale of 2).
//
// Every buffer holds our pixels one for one, so that text stays sharp. A window of an
// odd number of pixels at scale 2 covers no whole number of logical pixels: its buffer
// is padded (with transparent pixels) to the fewest logical pixels that cover it, and
// the compositor maps those exactly onto the screen.
#ifndef TAVRINEL_SCREEN_WAYLAND_SCALE_H
#define TAVRINEL_SCREEN_WAYLAND_SCALE_H

namespace screen {

constexpr int kScaleOne = 120;  // a scale of 1, in 120ths

// The device pixels that `logical` pixels cover at `scale120`, rounded half up, as
// compositors draw a surface of that size.
constexpr int DeviceSize(int logical, int scale120) { return (logical * scale120 + kScaleOne / 2) / kScaleOne; }

// The fewest logical pixels whose device size holds `device` pixels (0 for none).
constexpr int LogicalSize(int device, int scale120) {
  if (device <= 0) return 0;
  return (device * kScaleOne - kScaleOne / 2 + scale120 - 1) / scale120;
}

// `device` pixels as the buffer that holds them: padded to the device size of their
// logical size.
constexpr int PaddedSize(int device, int scale120) { return DeviceSize(LogicalSize(device, scale120), scale120); }

}  // namespace screen

#endif
