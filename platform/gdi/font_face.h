// Where the system font's face is: the file and face index of DejaVu Sans Book as the
// desktop's fontconfig configuration finds it, remembered between runs.
//
// Asking fontconfig costs what the installed fonts cost: its configuration is read and
// every font it knows is weighed against the pattern (on a desktop with the Noto
// families, thousands of faces and megabytes of caches). So the answer is remembered in
// the user's cache ($XDG_CACHE_HOME/tavrinel/system-font, else ~/.cache/...), together
// with what it depended on: the environment fontconfig reads, and the stamps (device,
// inode, size, modification time, or absence) of the face's file and folder, of every
// configuration file and folder fontconfig read or would read in the user's home, of
// its cache folders and of the roots of its font folders. A later start takes the
// remembered face only when every one of those is as it was; anything changed (a font
// moved or updated, a configuration edited, fc-cache run after fonts came or went)
// and it asks fontconfig again and remembers the new answer. A start that finds the
// face through the entry costs one small read and a few dozen stats, however many
// fonts are installed.
#ifndef TAVRINEL_GDI_FONT_FACE_H
#define TAVRINEL_GDI_FONT_FACE_H

#include <string>

namespace gdi {

struct FontFace {
  std::string path;
  int index = 0;
};

enum class FaceSource {
  Remembered,  // the entry in the user's cache held, and was taken
  Matched,     // fontconfig was asked (no entry, or a stale one); the answer is remembered
  Missing,     // fontconfig knows no DejaVu Sans
};

// Finds the system font's face. The configuration decides which file of DejaVu Sans
// it is; where its rules answer with another family for DejaVu Sans, DejaVu Sans is
// still taken from the fonts it lists. Missing: `face` empty. `askAgain` passes over
// the entry (whose face FreeType would not open) and asks fontconfig.
FaceSource FindSystemFace(FontFace& face, bool askAgain = false);

// The file the face is remembered in ("" when the environment names no home).
std::string RememberedFaceFile();

}  // namespace gdi

#endif
