#include "platform/gdi/font_face.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/library_call.h"

namespace gdi {

namespace {

constexpr const char* kFamily = "DejaVu Sans";
constexpr const char* kHeader = "tavrinel system font 1";
// An entry is a few kilobytes; anything much longer is not one of ours.
constexpr size_t kMostEntryBytes = 256 * 1024;

// What fontconfig reads from the environment to find its configuration, its caches
// and the user's fonts.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                        "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// $XDG_<kind>_HOME, else $HOME/<fallback>; "" when neither is set (or either is relative).
std::string UserFolder(const char* xdgName, const char* fallback) {
  std::string xdg = Env(xdgName);
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = Env("HOME");
  if (home.empty() || home[0] != '/') return "";
  return home + "/" + fallback;
}

// One line of an entry: the stamp of a path as it is now.
std::string StampLine(const std::string& path) {
  struct stat st;
  char buf[160];
  if (stat(path.c_str(), &st) != 0) {
    std::snprintf(buf, sizeof buf, "stamp -");
  } else {
    std::snprintf(buf, sizeof buf, "stamp %llu %llu %lld %lld.%09ld", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
  }
  return std::string(buf) + " " + path;
}

std::string EnvironmentLines() {
  std::string lines;
  for (const char* name : kEnvironment) {
    const char* value = std::getenv(name);
    lines += value ? std::string("env ") + name + "=" + value : std::string("env ") + name;
    lines += '\n';
  }
  return lines;
}

std::string FaceLine(const FontFace& face) { return "face " + std::to_string(face.index) + " " + face.path; }

std::string ReadEntry(const std::string& file) {
  std::string text;
  int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return text;
  char buf[16384];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > kMostEntryBytes) {
      text.clear();
      break;
    }
  }
  close(fd);
  return text;
}

// The face of an entry whose every line still holds; false for none, a damaged one or
// a stale one.
bool TakeEntry(const std::string& text, FontFace& face) {
  // header, the environment, the face, then the stamps
  std::string expect = std::string(kHeader) + "\n" + EnvironmentLines();
  if (text.compare(0, expect.size(), expect) != 0) return false;
  size_t at = expect.size();
  bool haveFace = false;
  int stamps = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;  // cut short
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!haveFace) {
      // "face INDEX PATH"
      if (line.compare(0, 5, "face ") != 0) return false;
      char* rest = nullptr;
      long index = std::strtol(line.c_str() + 5, &rest, 10);
      if (rest == line.c_str() + 5 || *rest != ' ' || index < 0 || index > 0xFFFF || rest[1] != '/') return false;
      face.index = static_cast<int>(index);
      face.path = rest + 1;
      haveFace = true;
      continue;
    }
    // "stamp ... PATH": the path starts at the first '/'.
    size_t slash = line.find(" /");
    if (line.compare(0, 6, "stamp ") != 0 || slash == std::string::npos) return false;
    std::string path = line.substr(slash + 1);
    if (stamps == 0 && path != face.path) return false;
    if (StampLine(path) != line) return false;
    ++stamps;
  }
  // The face's own stamp comes first among them.
  return haveFace && stamps > 0;
}

// ---- asking fontconfig ------------------------------------------------------------

// The fontconfig library, loaded only when the face must be asked for: a start that
// takes the remembered face maps neither it nor the XML parser under it.
struct FontconfigLibrary {
  decltype(&::FcConfigDestroy) FcConfigDestroy = nullptr;
  decltype(&::FcConfigGetCacheDirs) FcConfigGetCacheDirs = nullptr;
  decltype(&::FcConfigGetConfigDirs) FcConfigGetConfigDirs = nullptr;
  decltype(&::FcConfigGetConfigFiles) FcConfigGetConfigFiles = nullptr;
  decltype(&::FcConfigGetFontDirs) FcConfigGetFontDirs = nullptr;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
  decltype(&::FcFini) FcFini = nullptr;
  decltype(&::FcFontList) FcFontList = nullptr;
  decltype(&::FcFontMatch) FcFontMatch = nullptr;
  decltype(&::FcFontSetDestroy) FcFontSetDestroy = nullptr;
  decltype(&::FcInitLoadConfigAndFonts) FcInitLoadConfigAndFonts = nullptr;
  decltype(&::FcObjectSetBuild) FcObjectSetBuild = nullptr;
  decltype(&::FcObjectSetDestroy) FcObjectSetDestroy = nullptr;
  decltype(&::FcPatternAddInteger) FcPatternAddInteger = nullptr;
  decltype(&::FcPatternAddString) FcPatternAddString = nullptr;
  decltype(&::FcPatternCreate) FcPatternCreate = nullptr;
  decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
  decltype(&::FcPatternGetInteger) FcPatternGetInteger = nullptr;
  decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
  decltype(&::FcStrListDone) FcStrListDone = nullptr;
  decltype(&::FcStrListNext) FcStrListNext = nullptr;
};
FontconfigLibrary fc;

void* fontconfig = nullptr;  // the library's handle while it is loaded

// fontconfig is asked once, at most twice, in a run: it goes again after each time,
// with the libraries under it (expat, FreeType, libpng, zlib, brotli).
void UnloadFontconfig() {
  fc = FontconfigLibrary();
  if (fontconfig) dlclose(fontconfig);
  fontconfig = nullptr;
}

// Loaded and complete, or false (the library missing, or one without a call we make).
bool LoadFontconfig() {
  if (fontconfig) return true;
  void* so = fontconfig = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!so) return false;
  bool complete = true;  // and false with the first call it lacks (nothing of it is then called)
  complete &= base::TakeCall(so, "FcConfigDestroy", fc.FcConfigDestroy);
  complete &= base::TakeCall(so, "FcConfigGetCacheDirs", fc.FcConfigGetCacheDirs);
  complete &= base::TakeCall(so, "FcConfigGetConfigDirs", fc.FcConfigGetConfigDirs);
  complete &= base::TakeCall(so, "FcConfigGetConfigFiles", fc.FcConfigGetConfigFiles);
  complete &= base::TakeCall(so, "FcConfigGetFontDirs", fc.FcConfigGetFontDirs);
  complete &= base::TakeCall(so, "FcConfigSubstitute", fc.FcConfigSubstitute);
  complete &= base::TakeCall(so, "FcDefaultSubstitute", fc.FcDefaultSubstitute);
  complete &= base::TakeCall(so, "FcFini", fc.FcFini);
  complete &= base::TakeCall(so, "FcFontList", fc.FcFontList);
  complete &= base::TakeCall(so, "FcFontMatch", fc.FcFontMatch);
  complete &= base::TakeCall(so, "FcFontSetDestroy", fc.FcFontSetDestroy);
  complete &= base::TakeCall(so, "FcInitLoadConfigAndFonts", fc.FcInitLoadConfigAndFonts);
  complete &= base::TakeCall(so, "FcObjectSetBuild", fc.FcObjectSetBuild);
  complete &= base::TakeCall(so, "FcObjectSetDestroy", fc.FcObjectSetDestroy);
  complete &= base::TakeCall(so, "FcPatternAddInteger", fc.FcPatternAddInteger);
  complete &= base::TakeCall(so, "FcPatternAddString", fc.FcPatternAddString);
  complete &= base::TakeCall(so, "FcPatternCreate", fc.FcPatternCreate);
  complete &= base::TakeCall(so, "FcPatternDestroy", fc.FcPatternDestroy);
  complete &= base::TakeCall(so, "FcPatternGetInteger", fc.FcPatternGetInteger);
  complete &= base::TakeCall(so, "FcPatternGetString", fc.FcPatternGetString);
  complete &= base::TakeCall(so, "FcStrListDone", fc.FcStrListDone);
  complete &= base::TakeCall(so, "FcStrListNext", fc.FcStrListNext);
  if (!complete) UnloadFontconfig();
  return complete;
}

std::string Text(const FcChar8* s) { return reinterpret_cast<const char*>(s); }

void AddList(std::vector<std::string>& paths, FcStrList* list) {
  if (!list) return;
  while (FcChar8* s = fc.FcStrListNext(list)) paths.push_back(Text(s));
  fc.FcStrListDone(list);
}

bool IsFamily(FcPattern* font) {
  FcChar8* family = nullptr;
  for (int i = 0; fc.FcPatternGetString(font, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    if (std::strcmp(reinterpret_cast<const char*>(family), kFamily) == 0) return true;
  return false;
}

bool FaceOf(FcPattern* font, FontFace& face) {
  FcChar8* file = nullptr;
  if (fc.FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
  face.path = Text(file);
  if (fc.FcPatternGetInteger(font, FC_INDEX, 0, &face.index) != FcResultMatch) face.index = 0;
  return true;
}

FcPattern* BookPattern() {
  FcPattern* pattern = fc.FcPatternCreate();
  fc.FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kFamily));
  fc.FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  fc.FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  fc.FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
  return pattern;
}

// The configuration's answer for DejaVu Sans Book, when it is DejaVu Sans; else (its
// rules put another family first) the first DejaVu Sans Book among the fonts it lists.
bool MatchFace(FcConfig* config, FontFace& face) {
  FcPattern* pattern = BookPattern();
  fc.FcConfigSubstitute(config, pattern, FcMatchPattern);
  fc.FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = fc.FcFontMatch(config, pattern, &result);
  fc.FcPatternDestroy(pattern);
  bool found = match && IsFamily(match) && FaceOf(match, face);
  if (match) fc.FcPatternDestroy(match);
  if (found) return true;
  FcPattern* book = BookPattern();
  FcObjectSet* objects = fc.FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
  FcFontSet* listed = fc.FcFontList(config, book, objects);
  for (int i = 0; listed && i < listed->nfont && !found; ++i)
    found = IsFamily(listed->fonts[i]) && FaceOf(listed->fonts[i], face);
  if (listed) fc.FcFontSetDestroy(listed);
  fc.FcObjectSetDestroy(objects);
  fc.FcPatternDestroy(book);
  return found;
}

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : slash == std::string::npos ? "." : path.substr(0, slash);
}

// What the answer depends on, besides the environment: the paths to stamp, the
// face's own file first.
std::vector<std::string> Dependencies(FcConfig* config, const FontFace& face) {
  std::vector<std::string> paths{face.path, Folder(face.path)};
  AddList(paths, fc.FcConfigGetConfigFiles(config));
  AddList(paths, fc.FcConfigGetConfigDirs(config));
  AddList(paths, fc.FcConfigGetCacheDirs(config));
  // Of the font folders (every folder below the configured ones), the roots: a font
  // package's fc-cache run rewrites a cache folder, a font put straight into a root
  // changes the root.
  std::vector<std::string> fontDirs;
  AddList(fontDirs, fc.FcConfigGetFontDirs(config));
  for (const std::string& dir : fontDirs) {
    bool below = false;
    for (const std::string& other : fontDirs)
      if (other.size() < dir.size() && dir.compare(0, other.size(), other) == 0 && dir[other.size()] == '/')
        below = true;
    if (!below) paths.push_back(dir);
  }
  // Where the user's own configuration and fonts would be, whether there or not yet.
  std::string config_ = UserFolder("XDG_CONFIG_HOME", ".config");
  std::string data = UserFolder("XDG_DATA_HOME", ".local/share");
  std::string home = Env("HOME");
  if (!config_.empty()) {
    paths.push_back(config_ + "/fontconfig");
    paths.push_back(config_ + "/fontconfig/fonts.conf");
    paths.push_back(config_ + "/fontconfig/conf.d");
  }
  if (!data.empty()) paths.push_back(data + "/fonts");
  if (!home.empty() && home[0] == '/') {
    paths.push_back(home + "/.fonts.conf");
    paths.push_back(home + "/.fonts.conf.d");
    paths.push_back(home + "/.fonts");
  }
  return paths;
}

void Remember(const std::string& file, const FontFace& face, const std::vector<std::string>& paths) {
  std::string text = std::string(kHeader) + "\n" + EnvironmentLines() + FaceLine(face) + "\n";
  size_t written = 1 + sizeof kEnvironment / sizeof kEnvironment[0] + 1;
  for (const std::string& path : paths) {
    if (path.empty() || path[0] != '/') continue;
    text += StampLine(path) + "\n";
    ++written;
  }
  // A newline inside a path or a value would be read as another line: such a desktop
  // is asked every time.
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  if (lines != written) return;
  std::string folder = Folder(file);
  mkdir(Folder(folder).c_str(), 0700);  // ~/.cache itself
  mkdir(folder.c_str(), 0700);
  std::string temp = file + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return;
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = close(fd) == 0 && ok;
  // Whole or not at all, whatever copies start at the same moment.
  if (!ok || rename(temp.c_str(), file.c_str()) != 0) unlink(temp.c_str());
}

}  // namespace

std::string RememberedFaceFile() {
  std::string cache = UserFolder("XDG_CACHE_HOME", ".cache");
  return cache.empty() ? cache : cache + "/tavrinel/system-font";
}

FaceSource FindSystemFace(FontFace& face, bool askAgain) {
  face = FontFace();
  std::string file = RememberedFaceFile();
  if (!askAgain && !file.empty() && TakeEntry(ReadEntry(file), face)) return FaceSource::Remembered;
  face = FontFace();
  if (!LoadFontconfig()) return FaceSource::Missing;
  FcConfig* config = fc.FcInitLoadConfigAndFonts();
  bool found = config && MatchFace(config, face);
  if (found && !file.empty()) Remember(file, face, Dependencies(config, face));
  if (config) fc.FcConfigDestroy(config);
  fc.FcFini();  // nothing else asks fontconfig anything
  UnloadFontconfig();
  if (!found) face = FontFace();
  return found ? FaceSource::Matched : FaceSource::Missing;
}

}  // namespace gdi
