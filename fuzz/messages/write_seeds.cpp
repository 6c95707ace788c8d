// messages_fuzz_seeds SEEDS [CORPUS]: writes into SEEDS a few inputs for messages_fuzz
// that walk the program's main paths (the colour items, the Units dialog, the About
// box, sizes, the keyboard), for the fuzzer to start from, and every input that has
// found a fault, so that each run tries them again; and empties CORPUS, so that a
// bounded run does not spend its time on what earlier runs found.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/messages/ops.h"

namespace {

using namespace fuzzops;

// Bytes in the order they are read; written reversed, since they are read from the
// end of the input.
class Input {
 public:
  Input& op(Op o) { return u8(o); }
  Input& u8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  Input& u16(uint16_t v) { return u8(static_cast<uint8_t>(v >> 8)).u8(static_cast<uint8_t>(v)); }
  Input& u32(uint32_t v) { return u16(static_cast<uint16_t>(v >> 16)).u16(static_cast<uint16_t>(v)); }
  // A message with its parameters given as they are.
  Input& post(Op o, uint16_t message, uint16_t wParam, uint32_t lParam) {
    return op(o).u8(kFromTable).u16(message).u8(kFromTable).u16(wParam).u32(lParam);
  }
  std::vector<uint8_t> bytes() const { return {bytes_.rbegin(), bytes_.rend()}; }

 private:
  std::vector<uint8_t> bytes_;
};

constexpr uint16_t kCommand = 0x0111, kSysCommand = 0x0112, kSizeMessage = 0x0005;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fputs("usage: messages_fuzz_seeds SEEDS [CORPUS]\n", stderr);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  if (argc == 3) {
    std::filesystem::remove_all(argv[2]);
    std::filesystem::create_directories(argv[2]);
  }
  std::vector<std::pair<std::string, Input>> seeds;
  seeds.push_back({"colours", Input()
                                  .post(kPostMain, kCommand, 109, 0)
                                  .post(kPostMain, kCommand, 109, 0)
                                  .op(kMenuBar).u8(0)
                                  .op(kPopupItem).u8(0)
                                  .op(kKey).u8(9)     // F10
                                  .op(kKey).u8(0)     // Enter: the pop-up opens
                                  .op(kKey).u8(6)     // Down
                                  .op(kKey).u8(0)});  // Enter
  seeds.push_back({"units", Input()
                                .post(kPostMain, kCommand, 111, 0)
                                .op(kDialogControl).u8(3)
                                .post(kPostDialog, kCommand, 107, 0x00020000)
                                .op(kKey).u8(6)  // Down
                                .op(kKey).u8(4)  // Space
                                .post(kPostDialog, kCommand, 1, 0)
                                .op(kMenuBar).u8(1)
                                .op(kKey).u8(1)});  // Escape
  seeds.push_back({"about", Input()
                                .post(kPostMain, kSysCommand, 110, 0)
                                .op(kDialogControl).u8(0)
                                .op(kSystemBox).u8(0)
                                .op(kPopupItem).u8(8)
                                .op(kKey).u8(0)});
  // Found by this fuzzer: the Units dialog opened inside the About box, after which
  // neither dialog's loop ended on Escape, Enter, Space or Cancel.
  seeds.push_back({"units-in-about", Input()
                                         .post(kPostMain, kSysCommand, 110, 0)
                                         .post(kPostMain, kCommand, 111, 0)
                                         .op(kClick).u16(316).u16(216).u8(0)  // 300, 200
                                         .op(kKey).u8(1)});                    // Escape
  seeds.push_back({"sizes", Input()
                                .op(kSize).u16(32767).u16(32767)
                                .op(kSize).u16(0).u16(0)
                                .post(kPostMain, kSizeMessage, 0, 0xFFFFFFFF)
                                .op(kFrameDrag).u8(8).u16(600).u16(900)
                                .op(kFrameDrag).u8(0).u16(100).u16(700)
                                .op(kDrag).u16(300).u16(200).u16(10).u16(10).u8(3)});
  seeds.push_back({"keyboard", Input()
                                   .op(kKey).u8(11)  // Alt+Space
                                   .op(kKey).u8(6)
                                   .op(kKey).u8(0)
                                   .op(kKey).u8(12)  // Alt+F4
                                   .op(kKey).u8(10)  // Alt
                                   .op(kKey).u8(8)
                                   .op(kKey).u8(0)
                                   .op(kClick).u16(300).u16(300).u8(1)});
  for (const auto& [name, input] : seeds) {
    std::vector<uint8_t> bytes = input.bytes();
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return 1;
  }
  return 0;
}
