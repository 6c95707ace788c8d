// The window system's scale: the desktop's density in dots per inch, set when the task
// starts and again where the screen's density changes (on Wayland, a window moved to
// an output of another scale), and for the time it lays out or draws a window of a
// density of its own (user::DensityScope). Everything the window system sizes itself (the system
// font, the frame, menus, controls, icons) is drawn for 96 dots per inch and grows in
// proportion; what a program draws in its client area stays in the screen's own pixels.
#ifndef TAVRINEL_GDI_SCALE_H
#define TAVRINEL_GDI_SCALE_H

namespace gdi {

constexpr int kBaseDpi = 96;
constexpr int kMinDpi = 24;
constexpr int kMaxDpi = 960;

// Sets the scale; values outside kMinDpi..kMaxDpi give kBaseDpi. The system font and
// the icons are kept at each scale in use, each made when first needed at it; what was
// sized at the old scale must be sized again (user::ChangeDensity does).
void SetDpi(int dpi);
int Dpi();

// A length drawn `at96` pixels long at 96 dots per inch, at the current scale, to the
// nearest pixel.
int Scaled(int at96);
// The width of the lines the window system draws one pixel wide at 96 dots per inch:
// whole pixels only, so that they stay sharp (1 up to 191 dots per inch, then 2 ...).
int LineWidth();

}  // namespace gdi

#endif
