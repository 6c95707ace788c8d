// Icons: the table of loaded icon images, their drawing, and the arrow cursor.
#include <cctype>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/pixels.h"
#include "platform/gdi/scale.h"

namespace gdi {

namespace {

// HICON n refers to icons[n - kIconBase - 1]. An icon stays loaded for the life of the
// process, so the same name always gives the same handle.
constexpr HICON kIconBase = 0x7C00;
constexpr size_t kMaxIcons = 0x100;

struct LoadedIcon {
  std::string key;  // the name in upper case, or "#" and the number
  kernel::IconImage image;  // as the resource holds it, at 96 dots per inch
  // At each scale it has been drawn at, made on first use: an image once handed out
  // stays where it is for the life of the process.
  std::vector<std::pair<int, std::unique_ptr<kernel::IconImage>>> scaled;
};

std::deque<LoadedIcon> loadedIcons;

std::deque<LoadedIcon>& Icons() { return loadedIcons; }

bool IsIntResource(LPCSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

}  // namespace

// Each pixel is (screen AND mask) XOR image, per pixel over all three channels: the
// mask's 1 keeps the screen (transparent, or inverted where the image has 1 too), its
// 0 gives black or white.
void DrawIconImage(DeviceContext& dc, int x, int y, const kernel::IconImage& icon) {
  const size_t size = static_cast<size_t>(icon.width > 0 ? icon.width : 0) * (icon.height > 0 ? icon.height : 0);
  if (size == 0 || icon.andMask.size() != size || icon.xorMask.size() != size) return;
  const Rect box = Rect{0, 0, icon.width, icon.height}.offset(x + dc.originX, y + dc.originY);
  ForEachVisible(dc, box, [&](const Rect& p) {
    for (int py = p.top; py < p.bottom; ++py) {
      Pixel* out = dc.surface->pixel(p.left, py);
      const size_t from = static_cast<size_t>(py - box.top) * icon.width + (p.left - box.left);
      for (int i = 0; i < p.width(); ++i) {
        Pixel keep = icon.andMask[from + i] ? 0xFFFFFF : 0;
        Pixel flip = icon.xorMask[from + i] ? 0xFFFFFF : 0;
        out[i] = (out[i] & keep) ^ flip;
      }
    }
  });
}

const kernel::IconImage* LookupIcon(HICON icon) {
  std::deque<LoadedIcon>& icons = Icons();
  if (icon <= kIconBase || icon > kIconBase + icons.size()) return nullptr;
  LoadedIcon& loaded = icons[icon - kIconBase - 1];
  for (auto& [dpi, image] : loaded.scaled)
    if (dpi == Dpi()) return image.get();
  loaded.scaled.emplace_back(Dpi(), std::make_unique<kernel::IconImage>(ScaleIcon(loaded.image)));
  return loaded.scaled.back().second.get();
}

// Another instance of the module loads the icon of a shared window class by this name.
bool IconResourceName(HICON icon, std::string& name) {
  std::deque<LoadedIcon>& icons = Icons();
  if (icon <= kIconBase || icon > kIconBase + icons.size()) return false;
  name = icons[icon - kIconBase - 1].key;
  return true;
}

}  // namespace gdi

// Icons are found by name, in any case, or by number (a MAKEINTRESOURCE value).
HICON LoadIcon(HINSTANCE, LPCSTR name) {
  if (!name) return 0;
  std::string key;
  if (gdi::IsIntResource(name)) {
    key = "#";
    key += std::to_string(reinterpret_cast<uintptr_t>(name));
  } else {
    key = name;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  std::deque<gdi::LoadedIcon>& icons = gdi::Icons();
  for (size_t i = 0; i < icons.size(); ++i)
    if (icons[i].key == key) return static_cast<HICON>(gdi::kIconBase + 1 + i);
  if (icons.size() >= gdi::kMaxIcons) return 0;
  std::optional<kernel::IconImage> image = kernel::LoadIconImage(name);
  if (!image) return 0;
  gdi::LoadedIcon loaded;
  loaded.image = std::move(*image);
  loaded.key = key;
  icons.push_back(std::move(loaded));
  return static_cast<HICON>(gdi::kIconBase + icons.size());
}

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
  if (hInstance != 0) return 0;
  if (name == IDC_ARROW) return gdi::kArrowCursor;
  if (name == IDC_SIZENWSE) return gdi::kSizeNwseCursor;
  if (name == IDC_SIZENESW) return gdi::kSizeNeswCursor;
  if (name == IDC_SIZEWE) return gdi::kSizeWeCursor;
  if (name == IDC_SIZENS) return gdi::kSizeNsCursor;
  return 0;
}

BOOL DrawIcon(HDC hdc, SHORT x, SHORT y, HICON icon) {
  gdi::DeviceContext* dc = gdi::LookupContext(hdc);
  const kernel::IconImage* image = gdi::LookupIcon(icon);
  if (!dc || !image) return FALSE;
  gdi::DrawIconImage(*dc, x, y, *image);
  return TRUE;
}
