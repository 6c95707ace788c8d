#include "tests/soak/script_gen.h"

#include <array>

namespace soak {

namespace {

// splitmix64: small, and the same on every platform and library.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }
  // lo to hi inclusive.
  int between(int lo, int hi) { return lo + static_cast<int>(next() % static_cast<uint64_t>(hi - lo + 1)); }
  template <typename T, size_t N>
  const T& pick(const std::array<T, N>& a) {
    return a[next() % N];
  }

 private:
  uint64_t state_;
};

enum Kind { kSize, kColors, kUnits, kAbout, kKey, kMenuKeys, kPost, kPrint, kMouse, kDump, kKinds };

// How often each kind comes, out of the sum.
constexpr std::array<int, kKinds> kWeights{20, 10, 10, 5, 8, 5, 8, 15, 5, 1};

std::string Num(long long v) { return std::to_string(v); }

int SizeValue(Random& r) {
  int band = r.between(0, 9);
  if (band < 3) return r.between(0, 64);
  if (band < 7) return r.between(0, 2000);
  if (band < 9) return r.between(0, 32767);
  static constexpr std::array<int, 4> kEdges{0, 1, 32766, 32767};
  return r.pick(kEdges);
}

// Menu commands come at a client width of at least this, so that the click on the
// caption that may follow the Units dialog (at 90,26) lands inside the window.
constexpr int kMenuWidth = 120;

// `width` is the client width that the script has set last.
void Group(Kind kind, Random& r, std::vector<std::string>& out, int& width) {
  static constexpr std::array<const char*, 3> kUnitButtons{"Pixels", "Millimeters", "Inches"};
  static constexpr std::array<const char*, 4> kUnitsEnd{"click Ok", "click Cancel", "key Enter", "key Escape"};
  static constexpr std::array<const char*, 4> kAboutEnd{"click Ok", "key Enter", "key Escape", "key Space"};
  static constexpr std::array<const char*, 4> kDialogKeys{"key Tab", "key Shift+Tab", "key Up", "key Down"};
  static constexpr std::array<const char*, 2> kTabKeys{"key Tab", "key Shift+Tab"};
  static constexpr std::array<const char*, 10> kMainKeys{"Tab", "Space", "Up",  "Down", "Left",
                                                         "Right", "Enter", "Escape", "a", "Q"};
  static constexpr std::array<const char*, 3> kMenuOpeners{"key F10", "key Alt", "key Alt+Space"};
  if ((kind == kColors || kind == kUnits || kind == kAbout) && width < kMenuWidth) {
    width = r.between(kMenuWidth, r.between(0, 3) ? 2000 : 32767);
    out.push_back("size " + Num(width) + " " + Num(SizeValue(r)));
  }
  switch (kind) {
    case kSize:
      width = SizeValue(r);
      out.push_back("size " + Num(width) + " " + Num(SizeValue(r)));
      break;
    case kColors:
      out.push_back(r.between(0, 1) ? "menu Colors \"White on Black\"" : "menu Colors \"Black on White\"");
      break;
    case kUnits: {
      out.push_back("menu Units");
      // The focus starts on a unit button. The arrow keys move it (and the mark) within
      // the three; from "Cancel" they would reach "Ok", a radio button that a key
      // clicks, which ends the dialog: they come only while the focus is on a unit.
      bool onUnit = true;
      for (int n = r.between(0, 3); n > 0; --n) {
        if (r.between(0, 3) == 0) {
          const char* key = onUnit ? r.pick(kDialogKeys) : r.pick(kTabKeys);
          if (std::string(key).find("Tab") != std::string::npos) onUnit = !onUnit;
          out.push_back(key);
        } else {
          out.push_back(std::string("click ") + r.pick(kUnitButtons));
          onUnit = true;
        }
      }
      out.push_back(r.pick(kUnitsEnd));
      // The runner's commands come 100 ms apart, within the double-click time: after a
      // key has ended the dialog, the next click on "Units" would make a double click
      // with the one that opened it. A click on the caption (the window stays where it
      // starts, at 12,12, and is at least kMenuWidth wide here) comes between.
      if (out.back().rfind("key", 0) == 0) out.push_back("mouse 90 26");
      break;
    }
    case kAbout:
      out.push_back("sysmenu About...");
      out.push_back(r.pick(kAboutEnd));
      break;
    case kKey:
      out.push_back(std::string("key ") + r.pick(kMainKeys));
      break;
    case kMenuKeys:
      // Whatever the first Escape leaves (a pop-up closed, the bar still chosen), the
      // second ends it; a spare Escape reaches the main window, which ignores it.
      out.push_back(r.pick(kMenuOpeners));
      out.push_back("key Escape");
      out.push_back("key Escape");
      break;
    case kPost:
      switch (r.between(0, 5)) {
        case 0:  // a size message with any two words
          out.push_back("post 5 0 " + Num(static_cast<long long>(r.next() & 0xFFFFFFFFULL)));
          break;
        case 1:
          out.push_back("post 273 " + Num(r.between(108, 109)) + " 0");
          break;
        case 2: {  // any command id around the program's own
          int id = r.between(100, 112);
          out.push_back("post 273 " + Num(id) + " 0");
          if (id == 111) out.push_back("click Cancel");
          break;
        }
        case 3:
          out.push_back("post 274 110 0");
          out.push_back("key Escape");
          break;
        case 4:
          out.push_back("post 15 0 0");
          break;
        default: {
          int wParam = r.between(0, 65535);
          out.push_back("post 0 " + Num(wParam) + " " + Num(r.between(0, 1 << 30)));
          break;
        }
      }
      break;
    case kPrint:
      out.push_back("print");
      break;
    case kMouse: {
      // Inside the client area of the window where it starts, at 640 by 480; a smaller
      // window leaves the desktop or its own border there, where a click changes nothing.
      int x = r.between(40, 600);
      out.push_back("mouse " + Num(x) + " " + Num(r.between(120, 460)));
      break;
    }
    case kDump:
      out.push_back("dump");
      break;
    case kKinds:
      break;
  }
}

}  // namespace

std::vector<std::string> GenerateScript(uint64_t seed, int count, ScriptOptions options) {
  Random r(seed);
  std::vector<std::string> out;
  int width = 32767;
  out.push_back("size 32767 32767");
  out.push_back("print");
  for (int k = 0; k < kKinds; ++k)
    if (k != kDump || options.dumps) Group(static_cast<Kind>(k), r, out, width);
  int total = 0;
  for (int k = 0; k < kKinds; ++k)
    if (k != kDump || options.dumps) total += kWeights[k];
  while (static_cast<int>(out.size()) < count) {
    int x = r.between(0, total - 1);
    int k = 0;
    for (; k < kKinds; ++k) {
      if (k == kDump && !options.dumps) continue;
      if (x < kWeights[k]) break;
      x -= kWeights[k];
    }
    Group(static_cast<Kind>(k), r, out, width);
  }
  // The runner ends the program through the system menu, which needs a window wide
  // enough to show it.
  out.push_back("size 640 480");
  return out;
}

}  // namespace soak
