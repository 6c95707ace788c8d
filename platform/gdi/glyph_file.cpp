/*
 * Turns a rendered glyph set and the facts it depends on into one flat byte image, and back again
 * without copying the coverage. On the way out, GlyphFileImage lays out header, texts and
 * coverage, and WriteGlyphFile puts them on disk. On the way in, TakeRememberedGlyphs maps the
 * file, has ParseGlyphFile check its bounds and values, then compares the recorded origin with the
 * face, the settings and the files on disk. The parsed glyphs point into the mapping, so it must
 * outlive the set.
 */
#include "platform/gdi/glyph_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/gdi/font_face.h"
#include "platform/gdi/scale.h"
// TAVRINEL_GLYPH_CODE_IDENTITY, made at build time (glyph_code_identity.cmake)
#include "glyph_code_identity.h"

namespace gdi {

// Covers the nested structs too, which is what lets StoredStamp be compared with memcmp below. The
// two unused words fill what would otherwise be gaps; a new field that opens another stops the
// build here.
static_assert(std::has_unique_object_representations_v<GlyphFileHeader>, "the header has no padding");

namespace {

// Far beyond any real font at any density the window system takes, and small enough
// that no sum of them overflows an int where the glyphs are drawn.
constexpr int32_t kMostExtent = 4096;
constexpr int32_t kMostGlyphSide = 1024;
constexpr size_t kMostFileBytes = 64u << 20;

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The `length` bytes at `offset` lie inside the `size` bytes of the file, past its header.
bool Inside(uint64_t offset, uint64_t length, size_t size) {
  // The offset is compared with the size first, so the subtraction cannot wrap: with size 7000,
  // offset 6900 and length 200, only 100 bytes remain and the answer is false. A zero length at
  // the very end passes, as a blank last glyph needs.
  return offset >= sizeof(GlyphFileHeader) && offset <= size && length <= size - offset;
}

// A NUL inside is refused because the paths go on to stat as C strings, which would stop there and
// name another file.
bool TakeText(const uint8_t* data, size_t size, const StoredText& text, std::string& to) {
  if (!Inside(text.offset, text.length, size)) return false;
  to.assign(reinterpret_cast<const char*>(data) + text.offset, text.length);
  return to.find('\0') == std::string::npos;
}

// The offset is the image's size before the bytes are appended, so it must be taken before the
// insert.
StoredText PutText(std::vector<uint8_t>& image, const std::string& text) {
  StoredText stored{static_cast<uint32_t>(image.size()), static_cast<uint32_t>(text.size())};
  image.insert(image.end(), text.begin(), text.end());
  return stored;
}

// "/a/b" gives "/a"; "/a" gives "/", as does a path with no slash.
std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

StoredStamp StampOf(const std::string& path) {
  struct stat st;
  // Whatever makes stat fail gives the all-zero stamp, so two absent files compare equal;
  // TakeRememberedGlyphs therefore also demands a nonzero inode.
  if (stat(path.c_str(), &st) != 0) return StoredStamp{};
  return StoredStamp{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
                     static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

bool operator==(const StoredStamp& a, const StoredStamp& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool operator==(const GlyphOrigin& a, const GlyphOrigin& b) {
  return a.facePath == b.facePath && a.faceIndex == b.faceIndex && a.faceStamp == b.faceStamp &&
         a.rendererPath == b.rendererPath && a.rendererStamp == b.rendererStamp && a.program == b.program &&
         a.dpi == b.dpi && a.loadFlags == b.loadFlags && a.renderMode == b.renderMode;
}

const char* ProgramIdentity() { return "code " TAVRINEL_GLYPH_CODE_IDENTITY; }

std::string GlyphFilePath(int dpi) {
  std::string face = RememberedFaceFile();
  return face.empty() ? face : Folder(face) + "/glyphs-" + std::to_string(dpi);
}

std::vector<uint8_t> GlyphFileImage(const GlyphOrigin& origin, const GlyphSet& set) {
  GlyphFileHeader h;
  std::memset(&h, 0, sizeof h);
  std::memcpy(h.magic, kGlyphFileMagic, sizeof h.magic);
  h.version = kGlyphFileVersion;
  h.dpi = static_cast<uint32_t>(origin.dpi);
  h.loadFlags = origin.loadFlags;
  h.renderMode = origin.renderMode;
  h.faceIndex = origin.faceIndex;
  h.faceStamp = origin.faceStamp;
  h.rendererStamp = origin.rendererStamp;
  const FontMetrics& m = set.metrics;
  h.height = m.height;
  h.ascent = m.ascent;
  h.descent = m.descent;
  h.internalLeading = m.internalLeading;
  h.externalLeading = m.externalLeading;
  h.aveCharWidth = m.aveCharWidth;
  h.maxCharWidth = m.maxCharWidth;
  // Room for the header is reserved now and filled last, since the offsets are known only once the
  // texts and coverage have been appended.
  std::vector<uint8_t> image(sizeof h);
  h.facePath = PutText(image, origin.facePath);
  h.rendererPath = PutText(image, origin.rendererPath);
  h.program = PutText(image, origin.program);
  for (size_t c = 0; c < set.glyphs.size(); ++c) {
    const Glyph& g = set.glyphs[c];
    // A glyph without coverage keeps its advance and position but is stored with zero sides. Its
    // offset is still the current end of the image, which the reader's bounds check accepts.
    const size_t n = g.coverage ? static_cast<size_t>(g.width) * g.height : 0;
    h.glyphs[c] = StoredGlyph{g.advance, g.left, g.top, n ? g.width : 0, n ? g.height : 0,
                              static_cast<uint32_t>(image.size())};
    image.insert(image.end(), g.coverage, g.coverage + n);
  }
  std::memcpy(image.data(), &h, sizeof h);
  return image;
}

// Fills `origin` and `set` as it goes, so after a false return either may be partly written and
// must be discarded.
bool ParseGlyphFile(const uint8_t* data, size_t size, GlyphOrigin& origin, GlyphSet& set) {
  GlyphFileHeader h;
  if (!data || size < sizeof h || size > kMostFileBytes) return false;
  std::memcpy(&h, data, sizeof h);
  if (std::memcmp(h.magic, kGlyphFileMagic, sizeof h.magic) != 0 || h.version != kGlyphFileVersion) return false;
  if (h.dpi < static_cast<uint32_t>(kMinDpi) || h.dpi > static_cast<uint32_t>(kMaxDpi) || h.faceIndex < 0 ||
      h.unused != 0 || h.unused2 != 0)
    return false;
  origin.dpi = static_cast<int>(h.dpi);
  origin.loadFlags = h.loadFlags;
  origin.renderMode = h.renderMode;
  origin.faceIndex = h.faceIndex;
  origin.faceStamp = h.faceStamp;
  origin.rendererStamp = h.rendererStamp;
  if (!TakeText(data, size, h.facePath, origin.facePath) ||
      !TakeText(data, size, h.rendererPath, origin.rendererPath) ||
      !TakeText(data, size, h.program, origin.program))
    return false;
  // The range tests come before the sum, which therefore stays at 8192 or below. Ascent 13 and
  // descent 3 pass only with height 16.
  if (!InRange(h.height, 1, kMostExtent) || !InRange(h.ascent, 0, kMostExtent) ||
      !InRange(h.descent, 0, kMostExtent) || h.ascent + h.descent != h.height ||
      !InRange(h.internalLeading, 0, kMostExtent) || !InRange(h.externalLeading, 0, kMostExtent) ||
      !InRange(h.aveCharWidth, 0, kMostExtent) || !InRange(h.maxCharWidth, 0, kMostExtent))
    return false;
  FontMetrics& m = set.metrics;
  m.height = h.height;
  m.ascent = h.ascent;
  m.descent = h.descent;
  m.internalLeading = h.internalLeading;
  m.externalLeading = h.externalLeading;
  m.aveCharWidth = h.aveCharWidth;
  m.maxCharWidth = h.maxCharWidth;
  for (size_t c = 0; c < set.glyphs.size(); ++c) {
    const StoredGlyph& s = h.glyphs[c];
    if (!InRange(s.advance, -kMostExtent, kMostExtent) || !InRange(s.left, -kMostExtent, kMostExtent) ||
        !InRange(s.top, -kMostExtent, kMostExtent) || !InRange(s.width, 0, kMostGlyphSide) ||
        !InRange(s.height, 0, kMostGlyphSide))
      return false;
    // The sides are already limited to 1024, so this is at most 1048576 bytes; a 9 by 12 glyph
    // takes 108.
    const uint64_t n = static_cast<uint64_t>(s.width) * static_cast<uint64_t>(s.height);
    if (!Inside(s.offset, n, size)) return false;
    Glyph& g = set.glyphs[c];
    g.advance = s.advance;
    g.left = s.left;
    g.top = s.top;
    // One zero side clears both and leaves the coverage null, so a blank glyph has a single form.
    g.width = n ? s.width : 0;
    g.height = n ? s.height : 0;
    g.coverage = n ? data + s.offset : nullptr;
  }
  return true;
}

// Every copy maps the same pages. A file is only ever replaced whole (WriteGlyphFile),
// so a mapping stays intact while another copy replaces it; a file truncated in place
// by another process of the same user would make reading past its new end fault, and
// is not defended against (as with fontconfig's own caches, mapped the same way).
const uint8_t* MapGlyphFile(const std::string& path, size_t& size) {
  size = 0;
  if (path.empty()) return nullptr;
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  struct stat st;
  void* mapped = MAP_FAILED;
  // The lower bound also keeps a zero length, which mmap rejects, from reaching it.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(sizeof(GlyphFileHeader)) &&
      static_cast<uint64_t>(st.st_size) <= kMostFileBytes) {
    size = static_cast<size_t>(st.st_size);
    mapped = mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  }
  // The mapping stays valid after the descriptor is closed.
  close(fd);
  if (mapped == MAP_FAILED) {
    size = 0;
    return nullptr;
  }
  return static_cast<const uint8_t*>(mapped);
}

const uint8_t* TakeRememberedGlyphs(const FontFace& face, int dpi, uint32_t loadFlags, uint32_t renderMode,
                                    GlyphSet& set) {
  size_t size = 0;
  const uint8_t* data = MapGlyphFile(GlyphFilePath(dpi), size);
  GlyphOrigin file;
  // The stamps last: a file of another face or density costs no stat.
  if (data && ParseGlyphFile(data, size, file, set) && file.facePath == face.path && file.faceIndex == face.index &&
      file.dpi == dpi && file.loadFlags == loadFlags && file.renderMode == renderMode &&
      file.program == ProgramIdentity() && !file.rendererPath.empty() && file.rendererPath[0] == '/' &&
      file.faceStamp.inode != 0 && file.faceStamp == StampOf(face.path) && file.rendererStamp.inode != 0 &&
      file.rendererStamp == StampOf(file.rendererPath))
    return data;
  UnmapGlyphFile(data, size);
  // Parsing may have left coverage pointers into the pages just unmapped, so the set is reset
  // before the caller renders afresh.
  set = GlyphSet();
  return nullptr;
}

void UnmapGlyphFile(const uint8_t* data, size_t size) {
  if (data) munmap(const_cast<uint8_t*>(data), size);
}

void WriteGlyphFile(const std::string& path, const std::vector<uint8_t>& image) {
  if (path.empty()) return;
  std::string folder = Folder(path);
  // The results of both mkdir calls are ignored: a folder that exists is fine, and one that could
  // not be made shows up as mkostemp failing.
  mkdir(Folder(folder).c_str(), 0700);  // ~/.cache itself
  mkdir(folder.c_str(), 0700);
  // The unique suffix gives copies that write at the same moment separate temporary files; the
  // last rename wins.
  std::string temp = path + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);  // 0600
  if (fd < 0) return;
  bool ok = true;
  // write may take only part of the bytes, so the loop resumes at `done`; an interrupted call is
  // retried, and a zero result counts as failure.
  for (size_t done = 0; ok && done < image.size();) {
    ssize_t n = write(fd, image.data() + done, image.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // close stands first so that it runs even after a failed write, and its own error also keeps the
  // file from being renamed into place.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temp.c_str(), path.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace gdi
