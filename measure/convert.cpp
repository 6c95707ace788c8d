#include "measure/convert.h"

namespace {

// Millimetres per pixel along one axis times the size in pixels, each step rounded
// to binary32. A display that reports no resolution gives no factor: the axis is 0.
float PixelsToMillimetres(float pixels, int16_t sizeMm, int16_t resolution) {
  if (resolution == 0) {
    return 0.0f;
  }
  const float factor = static_cast<float>(sizeMm) / static_cast<float>(resolution);
  return pixels * factor;
}

}  // namespace

UnitSize ConvertClientSize(const DisplayState& state) {
  float width = static_cast<float>(state.clientWidth);
  float height = static_cast<float>(state.clientHeight);
  if (state.currentUnits != UNIT_PIXELS) {
    width = PixelsToMillimetres(width, state.deviceHorzSize, state.deviceHorzRes);
    height = PixelsToMillimetres(height, state.deviceVertSize, state.deviceVertRes);
  }
  if (state.currentUnits == UNIT_INCHES) {
    width = width / MM_PER_INCH;
    height = height / MM_PER_INCH;
  }
  return UnitSize{width, height};
}
