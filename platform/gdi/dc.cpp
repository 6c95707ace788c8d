/*
 * Hands out drawing contexts from a fixed table and remembers, per window, the text last noted for
 * its client area. A handle is a slot's index plus one, so slot 0 gives handle 1 and 0 can mean
 * failure; a freed slot's handle is given out again.
 */
#include "platform/gdi/dc.h"

#include <array>

#include "platform/access_door.h"
#include "platform/base/sorted_map.h"

namespace gdi {

namespace {

constexpr size_t kMaxContexts = 64;
std::array<DeviceContext, kMaxContexts> contexts;
std::array<bool, kMaxContexts> inUse{};
base::SortedMap<HWND, std::string> lastClientText;
const std::string noClientText;

}  // namespace

HDC CreateContext(const DcSetup& setup) {
  for (size_t i = 0; i < kMaxContexts; ++i) {
    if (inUse[i]) continue;
    inUse[i] = true;
    DeviceContext& dc = contexts[i];
    // Drops the colours and background mode left by the slot's previous user.
    dc = DeviceContext{};
    dc.window = setup.window;
    dc.clientArea = setup.clientArea;
    dc.surface = setup.surface;
    dc.originX = setup.originX;
    dc.originY = setup.originY;
    dc.clip = setup.clip;
    // Without a surface the clip is emptied, which makes DrawText return before it draws.
    if (dc.surface) dc.clip.intersect(dc.surface->area);
    else dc.clip.clear();
    dc.caps = setup.caps;
    return static_cast<HDC>(i + 1);
  }
  return 0;
}

void DeleteContext(HDC hdc) {
  if (hdc >= 1 && hdc <= kMaxContexts) inUse[hdc - 1] = false;
}

DeviceContext* LookupContext(HDC hdc) {
  if (hdc < 1 || hdc > kMaxContexts || !inUse[hdc - 1]) return nullptr;
  return &contexts[hdc - 1];
}

void NoteClientText(HWND window, const char* text, int count) {
  std::string& last = lastClientText[window];
  size_t length = count > 0 ? static_cast<size_t>(count) : 0;
  // An empty first text also stops here, because the entry just made is already empty; only a
  // change is told.
  if (last.size() == length && last.compare(0, length, text, length) == 0) return;
  last.assign(text, length);
  access_door::Tell(access_door::Change::ClientText, window);
}

const std::string& LastClientText(HWND window) {
  auto it = lastClientText.find(window);
  return it == lastClientText.end() ? noClientText : it->second;
}

void ForgetWindow(HWND window) { lastClientText.erase(window); }

}  // namespace gdi
