// rc.cpp: tavrinel-rc, the resource compiler.
//
//   tavrinel-rc -o image.cpp [--image image.bin] script.rc
//
// Reads a resource script and writes the resource image (format: platform/kernel/
// resource.h) as a C++ source defining kernel::kResourceImage, and on request the same
// bytes as a plain file. A script error stops it with "file:line: message" on the
// standard error and exit status 1, and no output is left behind.
//
// The script, line by line as a C preprocessor would see it:
//   - comments // and /* */; #include "file" (relative to the including file),
//     #define NAME value (object-like only), #undef, #ifdef, #ifndef, #else, #endif;
//   - numbers are decimal, octal (leading 0) or hexadecimal (0x), with optional U/L;
//     expressions combine numbers and names with | + - ~ and parentheses; the window
//     and control style names of winsys.h (WS_, DS_, BS_, SS_) are known;
//   - strings are "..." with "" or \" for a quote, \\, \n and \t.
// Resources (keywords in any case; memory options MOVEABLE FIXED PURE IMPURE DISCARDABLE
// LOADONCALL, default MOVEABLE PURE DISCARDABLE when none is given):
//   name ICON [options] "picture file"        '#' a black pixel, '.' a white one
//   name MENU [options] BEGIN items END       POPUP "text" [options] BEGIN items END
//                                             MENUITEM "text", id [options]
//                                             MENUITEM SEPARATOR
//                                             options: CHECKED GRAYED INACTIVE
//                                             MENUBREAK MENUBARBREAK
//   name DIALOG [options] x, y, cx, cy
//   [STYLE style] [CAPTION "text"]
//   BEGIN CONTROL "text", id, "class", style, x, y, cx, cy ... END
//   STRINGTABLE [options] BEGIN id, "text" ... END
// A name is stored in upper case; a name that is a number names the resource by number.
//
// What the image's format cannot hold is an error, never cut to fit: a name of more than
// 65535 characters, more than 65535 resources, a string of more than 255 characters, a
// dialog of more than 255 controls, a number outside its field. Expressions nest at most
// 256 deep, macros 64 deep, and all the macros of a script expand to at most 262144
// tokens.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "platform/kernel/resource.h"
#include "platform/tools/tool_support.h"
#include "platform/winsys.h"

namespace {

using tools::CharName;
using tools::InputError;
using tools::Upper;

// ---- tokens -----------------------------------------------------------------------

struct Token {
  enum Kind { kEnd, kIdent, kNumber, kString, kPunct } kind = kEnd;
  std::string text;  // identifier or string contents
  int64_t value = 0;
  char punct = 0;
  std::string file;
  int line = 0;
};

std::string Describe(const Token& t) {
  switch (t.kind) {
    case Token::kEnd: return "end of file";
    case Token::kIdent: return t.text;
    case Token::kNumber: return std::to_string(t.value);
    case Token::kString: return "\"" + t.text + "\"";
    case Token::kPunct: return std::string("'") + t.punct + "'";
  }
  return "?";
}

bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
    return x.kind == y.kind && x.text == y.text && x.value == y.value && x.punct == y.punct;
  });
}

// A file that a script names: an absolute path as it is, else relative to the script.
std::string PathNamedIn(const std::string& script, const std::string& name) {
  return (!name.empty() && name[0] == '/') ? name : tools::DirName(script) + name;
}

bool IsIdentStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsIdentChar(char c) { return IsIdentStart(c) || (c >= '0' && c <= '9'); }

// Reads one file's characters into tokens.
class Scanner {
 public:
  Scanner(std::string file, const std::string& src) : file_(std::move(file)), src_(src) {}

  const std::string& file() const { return file_; }
  int line() const { return line_; }
  bool AtEnd() const { return pos_ >= src_.size(); }
  bool AtLineEnd() const { return AtEnd() || src_[pos_] == '\n'; }
  char Peek() const { return AtEnd() ? '\0' : src_[pos_]; }
  void Advance() { ++pos_; }

  // Skips blanks and comments; with `inLine` it stops at the end of the line. True when
  // it passed a line break.
  bool Skip(bool inLine) {
    bool newline = false;
    while (!AtEnd()) {
      char c = src_[pos_];
      if (c == '\n') {
        if (inLine) break;
        ++line_;
        ++pos_;
        newline = true;
      } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++pos_;
      } else if (c == '/' && Next() == '/') {
        while (!AtEnd() && src_[pos_] != '\n') ++pos_;
      } else if (c == '/' && Next() == '*') {
        SkipBlockComment();
      } else {
        break;
      }
    }
    return newline;
  }

  // Skips the rest of a line that is not compiled (inside a false #ifdef), minding
  // only comments, which may run on past it.
  void SkipRawLine() {
    while (!AtEnd() && src_[pos_] != '\n') {
      if (src_[pos_] == '/' && Next() == '*') {
        SkipBlockComment();
      } else if (src_[pos_] == '/' && Next() == '/') {
        while (!AtEnd() && src_[pos_] != '\n') ++pos_;
      } else {
        ++pos_;
      }
    }
  }

  Token Lex() {
    Token t;
    t.file = file_;
    t.line = line_;
    char c = src_[pos_];
    if (IsIdentStart(c)) {
      size_t start = pos_;
      while (!AtEnd() && IsIdentChar(src_[pos_])) ++pos_;
      t.kind = Token::kIdent;
      t.text = src_.substr(start, pos_ - start);
    } else if (c >= '0' && c <= '9') {
      t.kind = Token::kNumber;
      t.value = LexNumber();
    } else if (c == '"') {
      t.kind = Token::kString;
      t.text = LexString();
    } else if (std::strchr(",|+-~(){}", c) != nullptr) {
      t.kind = Token::kPunct;
      t.punct = c;
      ++pos_;
    } else {
      throw InputError(file_, line_, "unexpected character " + CharName(c));
    }
    return t;
  }

 private:
  char Next() const { return pos_ + 1 < src_.size() ? src_[pos_ + 1] : '\0'; }

  void SkipBlockComment() {
    int start = line_;
    pos_ += 2;
    for (;;) {
      if (AtEnd()) throw InputError(file_, start, "unterminated comment");
      if (src_[pos_] == '*' && Next() == '/') {
        pos_ += 2;
        return;
      }
      if (src_[pos_] == '\n') ++line_;
      ++pos_;
    }
  }

  int64_t LexNumber() {
    int base = 10;
    if (src_[pos_] == '0' && (Next() == 'x' || Next() == 'X')) {
      base = 16;
      pos_ += 2;
    } else if (src_[pos_] == '0') {
      base = 8;
    }
    int64_t value = 0;
    int digits = 0;
    for (; !AtEnd(); ++pos_) {
      char c = src_[pos_];
      int d = (c >= '0' && c <= '9') ? c - '0'
              : (c >= 'a' && c <= 'f') ? c - 'a' + 10
              : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                       : 99;
      if (d >= base) break;
      value = value * base + d;
      ++digits;
      if (value > 0xFFFFFFFFLL) throw InputError(file_, line_, "number too large");
    }
    if (digits == 0) throw InputError(file_, line_, "malformed number");
    while (!AtEnd() && std::strchr("uUlL", src_[pos_]) != nullptr) ++pos_;
    if (!AtEnd() && IsIdentChar(src_[pos_])) throw InputError(file_, line_, "malformed number");
    return value;
  }

  std::string LexString() {
    int start = line_;
    ++pos_;
    std::string s;
    for (;;) {
      if (AtLineEnd()) throw InputError(file_, start, "unterminated string");
      char c = src_[pos_++];
      if (c == '"') {
        if (Peek() != '"') return s;
        ++pos_;
      } else if (c == '\\') {
        if (AtLineEnd()) throw InputError(file_, start, "unterminated string");
        char e = src_[pos_++];
        if (e == 'n') c = '\n';
        else if (e == 't') c = '\t';
        else if (e == '\\' || e == '"') c = e;
        else throw InputError(file_, line_, "unknown escape \\" + std::string(1, e) + " in string");
      } else if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
        throw InputError(file_, line_, "control character " + CharName(c) + " in string");
      }
      s += c;
    }
  }

  std::string file_;
  const std::string& src_;
  size_t pos_ = 0;
  int line_ = 1;
};

// ---- preprocessor -----------------------------------------------------------------

constexpr int kMaxIncludeDepth = 16;
// Bounds on macros, so that a script cannot exhaust the stack or the memory: how many
// macros deep a name may expand (each level is a call of Emit), and how much all the
// expansions of a script may produce. Twenty macros that each use the one before twice
// already make a million tokens; a real script expands a few hundred.
constexpr size_t kMaxMacroDepth = 64;
constexpr size_t kMaxExpandedTokens = size_t{1} << 18;
constexpr size_t kMaxExpandedText = size_t{1} << 24;  // characters of the strings among them

class Preprocessor {
 public:
  // The tokens of `path` and what it includes, with macros expanded; ends with a kEnd
  // token at the script's last line.
  std::vector<Token> Run(const std::string& path) {
    std::string src, error;
    if (!tools::ReadFile(path, src, error)) throw std::runtime_error("cannot open " + path + ": " + error);
    LexSource(path, src, 0);
    Token end;  // placed on the file's last line
    end.file = path;
    end.line = 1 + static_cast<int>(std::count(src.begin(), src.end(), '\n'));
    if (!src.empty() && src.back() == '\n') --end.line;
    end.line = std::max(end.line, 1);
    out_.push_back(end);
    return std::move(out_);
  }

 private:
  struct Macro {
    std::vector<Token> body;
    std::string file;
    int line;
  };
  struct Condition {
    bool taking;
    bool parentActive;
    bool seenElse;
    std::string file;
    int line;
  };

  bool Active() const { return conds_.empty() || (conds_.back().parentActive && conds_.back().taking); }

  void LexSource(const std::string& path, const std::string& src, int depth) {
    Scanner sc(path, src);
    size_t condBase = conds_.size();
    bool lineStart = true;
    for (;;) {
      if (sc.Skip(false)) lineStart = true;
      if (sc.AtEnd()) break;
      if (lineStart && sc.Peek() == '#') {
        Directive(sc, depth, condBase);
        continue;
      }
      lineStart = false;
      if (!Active()) {
        sc.SkipRawLine();
        continue;
      }
      std::vector<std::string> expanding;
      Emit(sc.Lex(), expanding);
    }
    if (conds_.size() != condBase) {
      throw InputError(conds_.back().file, conds_.back().line, "#ifdef or #ifndef without #endif");
    }
  }

  std::vector<Token> RestOfLine(Scanner& sc) {
    std::vector<Token> tokens;
    for (;;) {
      sc.Skip(true);
      if (sc.AtLineEnd()) return tokens;
      tokens.push_back(sc.Lex());
    }
  }

  void Directive(Scanner& sc, int depth, size_t condBase) {
    const std::string& file = sc.file();
    int line = sc.line();
    sc.Advance();  // '#'
    sc.Skip(true);
    if (sc.AtLineEnd()) return;  // a lone '#'
    if (!IsIdentStart(sc.Peek())) throw InputError(file, line, "expected a directive name after '#'");
    std::string name = sc.Lex().text;

    if (name == "ifdef" || name == "ifndef") {
      bool parentActive = Active();
      bool taking = false;
      if (parentActive) {
        std::vector<Token> args = RestOfLine(sc);
        if (args.size() != 1 || args[0].kind != Token::kIdent) throw InputError(file, line, "#" + name + " needs one name");
        taking = (name == "ifdef") == (macros_.count(args[0].text) != 0);
      } else {
        sc.SkipRawLine();
      }
      conds_.push_back(Condition{taking, parentActive, false, file, line});
    } else if (name == "else" || name == "endif") {
      if (conds_.size() == condBase) throw InputError(file, line, "#" + name + " without #ifdef or #ifndef");
      sc.SkipRawLine();
      if (name == "endif") {
        conds_.pop_back();
      } else {
        if (conds_.back().seenElse) throw InputError(file, line, "#else after #else");
        conds_.back().seenElse = true;
        conds_.back().taking = !conds_.back().taking;
      }
    } else if (!Active()) {
      sc.SkipRawLine();
    } else if (name == "define") {
      sc.Skip(true);
      if (sc.AtLineEnd() || !IsIdentStart(sc.Peek())) throw InputError(file, line, "#define needs a name");
      std::string macro = sc.Lex().text;
      if (sc.Peek() == '(') throw InputError(file, line, "#define " + macro + "(...): macros with parameters are not supported");
      std::vector<Token> body = RestOfLine(sc);
      auto it = macros_.find(macro);
      if (it != macros_.end() && !SameTokens(it->second.body, body)) {
        throw InputError(file, line, macro + " redefined (first defined at " + it->second.file + ":" +
                                         std::to_string(it->second.line) + ")");
      }
      macros_[macro] = Macro{std::move(body), file, line};
    } else if (name == "undef") {
      std::vector<Token> args = RestOfLine(sc);
      if (args.size() != 1 || args[0].kind != Token::kIdent) throw InputError(file, line, "#undef needs one name");
      macros_.erase(args[0].text);
    } else if (name == "include") {
      std::vector<Token> args = RestOfLine(sc);
      if (args.size() != 1 || args[0].kind != Token::kString) throw InputError(file, line, "#include needs a \"file\" name");
      if (depth + 1 > kMaxIncludeDepth) throw InputError(file, line, "#include nested too deeply");
      const std::string& wanted = args[0].text;
      std::string path = PathNamedIn(file, wanted);
      std::string src, error;
      if (!tools::ReadFile(path, src, error)) {
        throw InputError(file, line, "cannot open included file \"" + wanted + "\": " + error);
      }
      LexSource(path, src, depth + 1);
    } else {
      throw InputError(file, line, "unknown directive #" + name);
    }
  }

  // Appends a token, expanding a macro name into its value (a macro is not expanded
  // again inside its own value). Expanded tokens take the place of the name.
  void Emit(const Token& t, std::vector<std::string>& expanding) {
    if (t.kind == Token::kIdent) {
      auto it = macros_.find(t.text);
      if (it != macros_.end() && std::find(expanding.begin(), expanding.end(), t.text) == expanding.end()) {
        if (expanding.size() == kMaxMacroDepth) {
          throw InputError(t.file, t.line, "macros nested too deeply (more than " + std::to_string(kMaxMacroDepth) +
                                               " levels) in the expansion of " + expanding.front());
        }
        expanding.push_back(t.text);
        for (Token b : it->second.body) {
          b.file = t.file;
          b.line = t.line;
          Emit(b, expanding);
        }
        expanding.pop_back();
        return;
      }
    }
    if (!expanding.empty()) {
      ++expandedTokens_;
      expandedText_ += t.text.size();
      if (expandedTokens_ > kMaxExpandedTokens || expandedText_ > kMaxExpandedText) {
        throw InputError(t.file, t.line, "macro expansion too large: the script's macros expand to more than " +
                                             std::to_string(kMaxExpandedTokens) + " tokens or " +
                                             std::to_string(kMaxExpandedText) + " characters of text");
      }
    }
    out_.push_back(t);
  }

  std::map<std::string, Macro> macros_;
  std::vector<Condition> conds_;
  std::vector<Token> out_;
  size_t expandedTokens_ = 0;
  size_t expandedText_ = 0;
};

// ---- the window system's style names -------------------------------------------------

#define SYMBOL(name) {#name, static_cast<int64_t>(static_cast<uint32_t>(name))}
const std::map<std::string, int64_t> kBuiltinSymbols = {
    SYMBOL(WS_OVERLAPPED), SYMBOL(WS_POPUP),        SYMBOL(WS_CHILD),       SYMBOL(WS_VISIBLE),
    SYMBOL(WS_DISABLED),   SYMBOL(WS_CLIPSIBLINGS), SYMBOL(WS_MAXIMIZE),    SYMBOL(WS_CAPTION),
    SYMBOL(WS_BORDER),     SYMBOL(WS_DLGFRAME),     SYMBOL(WS_VSCROLL),     SYMBOL(WS_HSCROLL),
    SYMBOL(WS_SYSMENU),    SYMBOL(WS_THICKFRAME),   SYMBOL(WS_GROUP),       SYMBOL(WS_TABSTOP),
    SYMBOL(WS_MINIMIZEBOX), SYMBOL(WS_MAXIMIZEBOX), SYMBOL(WS_OVERLAPPEDWINDOW),
    SYMBOL(DS_ABSALIGN),   SYMBOL(DS_SYSMODAL),
    SYMBOL(BS_PUSHBUTTON), SYMBOL(BS_DEFPUSHBUTTON), SYMBOL(BS_CHECKBOX),   SYMBOL(BS_AUTOCHECKBOX),
    SYMBOL(BS_RADIOBUTTON),
    SYMBOL(SS_LEFT),       SYMBOL(SS_CENTER),       SYMBOL(SS_RIGHT),       SYMBOL(SS_ICON),
};
#undef SYMBOL

// ---- resources --------------------------------------------------------------------

struct Resource {
  kernel::ResourceType type;
  uint16_t number = 0;  // nonzero: named by number
  std::string name;     // upper case
  uint16_t options = 0;
  std::vector<uint8_t> bytes;
  std::string file;
  int line = 0;
};

const char* TypeName(kernel::ResourceType type) {
  switch (type) {
    case kernel::ResourceType::Icon: return "ICON";
    case kernel::ResourceType::Menu: return "MENU";
    case kernel::ResourceType::Dialog: return "DIALOG";
    case kernel::ResourceType::String: return "STRINGTABLE";
  }
  return "?";
}

class ByteWriter {
 public:
  void U8(uint8_t v) { bytes_.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Z(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    U8(0);
  }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

bool SameWord(const std::string& a, const char* keyword) { return Upper(a) == keyword; }

// ---- icon pictures ----------------------------------------------------------------

std::vector<uint8_t> CompileIcon(const std::string& path, const Token& at) {
  std::string src, error;
  if (!tools::ReadFile(path, src, error)) {
    throw InputError(at.file, at.line, "cannot open icon picture \"" + at.text + "\": " + error);
  }
  std::vector<std::string> rows;
  size_t start = 0;
  while (start < src.size()) {
    size_t end = src.find('\n', start);
    if (end == std::string::npos) end = src.size();
    std::string row = src.substr(start, end - start);
    if (!row.empty() && row.back() == '\r') row.pop_back();
    rows.push_back(row);
    start = end + 1;
  }
  if (rows.empty()) throw InputError(path, 1, "the picture has no rows");
  size_t width = rows[0].size();
  if (width == 0) throw InputError(path, 1, "the first row is empty");
  if (width > 0xFFFF || rows.size() > 0xFFFF) throw InputError(path, 1, "the picture is larger than 65535 pixels across or down");
  for (size_t y = 0; y < rows.size(); ++y) {
    int line = static_cast<int>(y) + 1;
    if (rows[y].size() != width) {
      throw InputError(path, line, "row has " + std::to_string(rows[y].size()) + " pixels, the first row " +
                                       std::to_string(width));
    }
    for (char c : rows[y]) {
      if (c != '#' && c != '.') {
        throw InputError(path, line, "unexpected character " + CharName(c) + " (a pixel is '#' black or '.' white)");
      }
    }
  }
  size_t height = rows.size();
  size_t bytesPerRow = (width + 15) / 16 * 2;
  ByteWriter out;
  out.U16(static_cast<uint16_t>(width));
  out.U16(static_cast<uint16_t>(height));
  out.U8(1);  // planes
  out.U8(1);  // bits per pixel
  out.U16(static_cast<uint16_t>(bytesPerRow));
  // AND mask: all 0, every pixel opaque.
  out.bytes().resize(out.bytes().size() + height * bytesPerRow, 0);
  // XOR mask: 1 for a white pixel.
  for (const std::string& row : rows) {
    std::vector<uint8_t> bits(bytesPerRow, 0);
    for (size_t x = 0; x < width; ++x) {
      if (row[x] == '.') bits[x / 8] = static_cast<uint8_t>(bits[x / 8] | (0x80 >> (x % 8)));
    }
    out.bytes().insert(out.bytes().end(), bits.begin(), bits.end());
  }
  return std::move(out.bytes());
}

// ---- the parser -------------------------------------------------------------------

struct MenuNode {
  uint8_t flags = 0;
  uint16_t id = 0;
  std::string text;
  std::vector<MenuNode> items;
};

// The limits of the image's format: the entry count and a name's length are 16 bits.
constexpr size_t kMaxResources = 0xFFFF;
constexpr size_t kMaxNameLength = 0xFFFF;
// How deeply an expression may nest parentheses and unary operators.
constexpr int kMaxExpressionDepth = 256;

class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::vector<Resource> Parse() {
    while (Peek().kind != Token::kEnd) ParseResource();
    FinishStringBlocks();
    return std::move(resources_);
  }

 private:
  const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
  Token Next() {
    Token t = Peek();
    if (pos_ < tokens_.size() - 1) ++pos_;
    return t;
  }
  [[noreturn]] void Fail(const Token& at, const std::string& message) { throw InputError(at.file, at.line, message); }

  bool IsWord(const Token& t, const char* keyword) const { return t.kind == Token::kIdent && SameWord(t.text, keyword); }
  bool IsPunct(const Token& t, char c) const { return t.kind == Token::kPunct && t.punct == c; }

  void Expect(char c) {
    Token t = Next();
    if (!IsPunct(t, c)) Fail(t, std::string("expected '") + c + "', found " + Describe(t));
  }
  std::string ExpectString(const char* what) {
    Token t = Next();
    if (t.kind != Token::kString) Fail(t, std::string("expected ") + what + " (a \"string\"), found " + Describe(t));
    return t.text;
  }
  void ExpectBegin() {
    Token t = Next();
    if (!IsWord(t, "BEGIN") && !IsPunct(t, '{')) Fail(t, "expected BEGIN, found " + Describe(t));
  }
  bool AtEndWord() const { return IsWord(Peek(), "END") || IsPunct(Peek(), '}'); }
  void ExpectEndWord() {
    Token t = Next();
    if (!IsWord(t, "END") && !IsPunct(t, '}')) Fail(t, "expected END, found " + Describe(t));
  }

  // expr := unary { ('|' | '+' | '-') unary }
  int64_t Expression() {
    int64_t value = Unary();
    while (IsPunct(Peek(), '|') || IsPunct(Peek(), '+') || IsPunct(Peek(), '-')) {
      char op = Next().punct;
      int64_t rhs = Unary();
      if (op == '|') value = static_cast<int64_t>(static_cast<uint64_t>(value) | static_cast<uint64_t>(rhs));
      else if (op == '+') value += rhs;
      else value -= rhs;
      if (value > 0xFFFFFFFFLL || value < -0xFFFFFFFFLL) Fail(Peek(), "value out of range");
    }
    return value;
  }
  int64_t Unary() {
    Token t = Next();
    if (IsPunct(t, '-') || IsPunct(t, '~') || IsPunct(t, '(')) {
      // Each of these nests one call deeper.
      if (expressionDepth_ == kMaxExpressionDepth) {
        Fail(t, "expression nested too deeply (more than " + std::to_string(kMaxExpressionDepth) +
                    " parentheses and unary operators)");
      }
      ++expressionDepth_;
      int64_t value;
      if (IsPunct(t, '-')) {
        value = -Unary();
      } else if (IsPunct(t, '~')) {
        value = ~Unary();
      } else {
        value = Expression();
        Expect(')');
      }
      --expressionDepth_;
      return value;
    }
    if (t.kind == Token::kNumber) return t.value;
    if (t.kind == Token::kIdent) {
      auto it = kBuiltinSymbols.find(t.text);
      if (it == kBuiltinSymbols.end()) Fail(t, "undefined name " + t.text);
      return it->second;
    }
    Fail(t, "expected a number, found " + Describe(t));
  }

  int16_t Coordinate(const char* what) {
    const Token& at = Peek();
    int64_t v = Expression();
    if (v < -32768 || v > 32767) Fail(at, std::string(what) + " " + std::to_string(v) + " is out of range (-32768 to 32767)");
    return static_cast<int16_t>(v);
  }
  uint16_t Id(const char* what) {
    const Token& at = Peek();
    int64_t v = Expression();
    if (v < -32768 || v > 65535) Fail(at, std::string(what) + " " + std::to_string(v) + " is out of range (-32768 to 65535)");
    return static_cast<uint16_t>(v);
  }
  uint32_t Style() {
    const Token& at = Peek();
    int64_t v = Expression();
    if (v < -2147483648LL || v > 0xFFFFFFFFLL) Fail(at, "style out of range");
    return static_cast<uint32_t>(v);
  }

  uint16_t MemoryOptions() {
    bool any = false;
    uint16_t options = 0;
    for (;;) {
      const Token& t = Peek();
      if (IsWord(t, "MOVEABLE")) options |= kernel::kResourceMoveable;
      else if (IsWord(t, "FIXED")) options &= static_cast<uint16_t>(~kernel::kResourceMoveable);
      else if (IsWord(t, "PURE")) options |= kernel::kResourcePure;
      else if (IsWord(t, "IMPURE")) options &= static_cast<uint16_t>(~kernel::kResourcePure);
      else if (IsWord(t, "DISCARDABLE")) options |= kernel::kResourceDiscardable;
      else if (IsWord(t, "LOADONCALL")) {
      } else if (IsWord(t, "PRELOAD")) Fail(t, "PRELOAD is not supported: every resource is read when first asked for");
      else break;
      any = true;
      Next();
    }
    if (!any) return kernel::kResourceMoveable | kernel::kResourcePure | kernel::kResourceDiscardable;
    return options;
  }

  // Appends a resource, refusing it when the table is full.
  void Append(Resource r) {
    if (resources_.size() == kMaxResources) {
      throw InputError(r.file, r.line, "more than " + std::to_string(kMaxResources) + " resources");
    }
    resources_.push_back(std::move(r));
  }

  void Add(Resource r) {
    auto [it, added] = index_.try_emplace(std::make_tuple(r.type, r.number, r.name), resources_.size());
    if (!added) {
      const Resource& other = resources_[it->second];
      throw InputError(r.file, r.line, std::string("duplicate ") + TypeName(r.type) + " " +
                                           (r.number ? std::to_string(r.number) : r.name) + " (first at " + other.file +
                                           ":" + std::to_string(other.line) + ")");
    }
    Append(std::move(r));
  }

  void ParseResource() {
    Token first = Next();
    if (IsWord(first, "STRINGTABLE")) {
      StringTable(first, MemoryOptions());
      return;
    }
    Resource r;
    r.file = first.file;
    r.line = first.line;
    if (first.kind == Token::kIdent) {
      if (first.text.size() > kMaxNameLength) {
        Fail(first, "resource name of " + std::to_string(first.text.size()) + " characters is longer than " +
                        std::to_string(kMaxNameLength));
      }
      r.name = Upper(first.text);
    } else if (first.kind == Token::kNumber) {
      if (first.value < 1 || first.value > 65535) Fail(first, "resource number " + std::to_string(first.value) + " is out of range (1 to 65535)");
      r.number = static_cast<uint16_t>(first.value);
    } else {
      Fail(first, "expected a resource name or STRINGTABLE, found " + Describe(first));
    }
    Token type = Next();
    if (IsWord(type, "ICON")) {
      r.type = kernel::ResourceType::Icon;
      r.options = MemoryOptions();
      Token file = Next();
      if (file.kind != Token::kString) Fail(file, "expected the icon's picture file (a \"string\"), found " + Describe(file));
      std::string path = PathNamedIn(file.file, file.text);
      r.bytes = CompileIcon(path, file);
    } else if (IsWord(type, "MENU")) {
      r.type = kernel::ResourceType::Menu;
      r.options = MemoryOptions();
      std::vector<MenuNode> items = MenuBlock(1);
      ByteWriter out;
      WriteMenu(items, out);
      r.bytes = std::move(out.bytes());
    } else if (IsWord(type, "DIALOG")) {
      r.type = kernel::ResourceType::Dialog;
      r.options = MemoryOptions();
      r.bytes = Dialog();
    } else {
      Fail(type, "unknown resource type " + Describe(type) + " (expected ICON, MENU or DIALOG)");
    }
    Add(std::move(r));
  }

  // ---- menus ----

  uint8_t MenuOptions() {
    uint8_t flags = 0;
    while (IsPunct(Peek(), ',') || Peek().kind == Token::kIdent) {
      const Token& option = IsPunct(Peek(), ',') ? Peek(1) : Peek();
      uint8_t bit = IsWord(option, "CHECKED")        ? kernel::kMenuChecked
                    : IsWord(option, "GRAYED")       ? kernel::kMenuGrayed
                    : IsWord(option, "INACTIVE")     ? kernel::kMenuDisabled
                    : IsWord(option, "MENUBREAK")    ? kernel::kMenuBreak
                    : IsWord(option, "MENUBARBREAK") ? kernel::kMenuBarBreak
                                                     : 0;
      if (bit == 0) {
        if (IsPunct(Peek(), ',')) Fail(option, "unknown menu item option " + Describe(option));
        break;  // the next item, or END
      }
      if (IsPunct(Peek(), ',')) Next();
      Next();
      flags |= bit;
    }
    return flags;
  }

  std::vector<MenuNode> MenuBlock(int depth) {
    Token begin = Peek();
    ExpectBegin();
    std::vector<MenuNode> items;
    while (!AtEndWord()) {
      Token t = Next();
      MenuNode node;
      if (IsWord(t, "POPUP")) {
        if (depth + 1 > kernel::kMaxMenuDepth) Fail(t, "pop-up menus nested too deeply");
        node.text = ExpectString("the pop-up's text");
        node.flags = static_cast<uint8_t>(kernel::kMenuPopup | MenuOptions());
        node.items = MenuBlock(depth + 1);
      } else if (IsWord(t, "MENUITEM")) {
        if (IsWord(Peek(), "SEPARATOR")) {
          Next();
        } else {
          node.text = ExpectString("the item's text");
          Expect(',');
          node.id = Id("menu item id");
          node.flags = MenuOptions();
        }
      } else {
        Fail(t, "expected POPUP, MENUITEM or END, found " + Describe(t));
      }
      items.push_back(std::move(node));
    }
    if (items.empty()) Fail(begin, "a menu needs at least one item");
    ExpectEndWord();
    return items;
  }

  static void WriteMenu(const std::vector<MenuNode>& items, ByteWriter& out) {
    for (size_t i = 0; i < items.size(); ++i) {
      const MenuNode& node = items[i];
      uint8_t flags = static_cast<uint8_t>(node.flags | (i + 1 == items.size() ? kernel::kMenuEnd : 0));
      out.U8(flags);
      if (node.flags & kernel::kMenuPopup) {
        out.Z(node.text);
        WriteMenu(node.items, out);
      } else {
        out.U16(node.id);
        out.Z(node.text);
      }
    }
  }

  // ---- dialogs ----

  std::vector<uint8_t> Dialog() {
    int16_t x = Coordinate("x");
    Expect(',');
    int16_t y = Coordinate("y");
    Expect(',');
    int16_t cx = Coordinate("width");
    Expect(',');
    int16_t cy = Coordinate("height");
    std::optional<uint32_t> style;
    std::optional<std::string> caption;
    for (;;) {
      const Token& t = Peek();
      if (IsWord(t, "STYLE")) {
        if (style) Fail(t, "STYLE given twice");
        Next();
        style = Style();
      } else if (IsWord(t, "CAPTION")) {
        if (caption) Fail(t, "CAPTION given twice");
        Next();
        caption = ExpectString("the caption");
      } else {
        break;
      }
    }
    ExpectBegin();
    ByteWriter controls;
    int count = 0;
    while (!AtEndWord()) {
      Token t = Next();
      if (!IsWord(t, "CONTROL")) Fail(t, "expected CONTROL or END, found " + Describe(t));
      if (count == 255) Fail(t, "a dialog holds at most 255 controls");
      ++count;
      std::string text = ExpectString("the control's text");
      Expect(',');
      uint16_t id = Id("control id");
      Expect(',');
      Token classToken = Peek();
      std::string className = ExpectString("the control's class");
      Expect(',');
      uint32_t controlStyle = Style();
      Expect(',');
      int16_t cxPos = Coordinate("x");
      Expect(',');
      int16_t cyPos = Coordinate("y");
      Expect(',');
      int16_t width = Coordinate("width");
      Expect(',');
      int16_t height = Coordinate("height");

      controls.U16(static_cast<uint16_t>(cxPos));
      controls.U16(static_cast<uint16_t>(cyPos));
      controls.U16(static_cast<uint16_t>(width));
      controls.U16(static_cast<uint16_t>(height));
      controls.U16(id);
      controls.U32(controlStyle);
      uint8_t code = 0;
      for (uint8_t c = kernel::kClassButton; c <= kernel::kClassScrollBar; ++c) {
        if (Upper(className) == Upper(kernel::PredefinedClassName(c))) code = c;
      }
      if (code != 0) {
        controls.U8(code);
      } else {
        bool printable = !className.empty() && std::all_of(className.begin(), className.end(), [](char ch) {
          return ch > 0x20 && ch < 0x7F;
        });
        if (!printable) Fail(classToken, "a class name is one word of printable characters");
        controls.Z(className);
      }
      controls.Z(text);
      controls.U8(0);  // no creation data
    }
    ExpectEndWord();

    ByteWriter out;
    out.U32(style.value_or(0));
    out.U8(static_cast<uint8_t>(count));
    out.U16(static_cast<uint16_t>(x));
    out.U16(static_cast<uint16_t>(y));
    out.U16(static_cast<uint16_t>(cx));
    out.U16(static_cast<uint16_t>(cy));
    out.Z("");  // no menu of its own
    out.Z("");  // no window class of its own
    out.Z(caption.value_or(""));
    out.bytes().insert(out.bytes().end(), controls.bytes().begin(), controls.bytes().end());
    return std::move(out.bytes());
  }

  // ---- strings ----

  struct StringSlot {
    std::string text;
    std::string file;
    int line = 0;
  };
  struct StringBlock {
    size_t resource;  // index in resources_
    std::array<std::optional<StringSlot>, 16> slots;
  };

  void StringTable(const Token& keyword, uint16_t options) {
    ExpectBegin();
    while (!AtEndWord()) {
      Token at = Peek();
      int64_t id = Expression();
      if (id < 0 || id > 65535) Fail(at, "string id " + std::to_string(id) + " is out of range (0 to 65535)");
      if (IsPunct(Peek(), ',')) Next();
      std::string text = ExpectString("the string's text");
      if (text.size() > 255) Fail(at, "string " + std::to_string(id) + " is longer than 255 characters");

      auto blockNumber = static_cast<uint16_t>(id / 16 + 1);
      auto it = blocks_.find(blockNumber);
      if (it == blocks_.end()) {
        Resource r;
        r.type = kernel::ResourceType::String;
        r.number = blockNumber;
        r.options = options;
        r.file = keyword.file;
        r.line = keyword.line;
        Append(std::move(r));
        it = blocks_.emplace(blockNumber, StringBlock{resources_.size() - 1, {}}).first;
      } else if (resources_[it->second.resource].options != options) {
        Fail(at, "the strings of block " + std::to_string(blockNumber) + " (ids " + std::to_string((blockNumber - 1) * 16) +
                     " to " + std::to_string((blockNumber - 1) * 16 + 15) + ") are given different memory options");
      }
      std::optional<StringSlot>& slot = it->second.slots[id % 16];
      if (slot) Fail(at, "string " + std::to_string(id) + " defined twice (first at " + slot->file + ":" + std::to_string(slot->line) + ")");
      slot = StringSlot{text, at.file, at.line};
    }
    ExpectEndWord();
  }

  void FinishStringBlocks() {
    for (auto& [number, block] : blocks_) {
      ByteWriter out;
      for (const std::optional<StringSlot>& slot : block.slots) {
        std::string text = slot ? slot->text : std::string();
        out.U8(static_cast<uint8_t>(text.size()));
        out.bytes().insert(out.bytes().end(), text.begin(), text.end());
      }
      resources_[block.resource].bytes = std::move(out.bytes());
    }
  }

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::vector<Resource> resources_;
  std::map<std::tuple<kernel::ResourceType, uint16_t, std::string>, size_t> index_;  // into resources_
  std::map<uint16_t, StringBlock> blocks_;
  int expressionDepth_ = 0;
};

// ---- output -----------------------------------------------------------------------

std::vector<uint8_t> BuildImage(const std::vector<Resource>& resources) {
  ByteWriter out;
  for (char c : {'T', 'V', 'R', 'S'}) out.U8(static_cast<uint8_t>(c));
  out.U16(static_cast<uint16_t>(resources.size()));
  size_t table = out.bytes().size();
  out.bytes().resize(table + 20 * resources.size(), 0);
  std::vector<uint32_t> nameOffsets, dataOffsets;
  for (const Resource& r : resources) {
    nameOffsets.push_back(r.number ? 0 : static_cast<uint32_t>(out.bytes().size()));
    out.bytes().insert(out.bytes().end(), r.name.begin(), r.name.end());
  }
  for (const Resource& r : resources) {
    // Offsets and sizes are 32 bits.
    if (out.bytes().size() > 0xFFFFFFFFu || r.bytes.size() > 0xFFFFFFFFu - out.bytes().size()) {
      throw InputError(r.file, r.line, "the resources do not fit in an image of 4 GiB");
    }
    dataOffsets.push_back(static_cast<uint32_t>(out.bytes().size()));
    out.bytes().insert(out.bytes().end(), r.bytes.begin(), r.bytes.end());
  }
  ByteWriter entries;
  for (size_t i = 0; i < resources.size(); ++i) {
    const Resource& r = resources[i];
    entries.U16(static_cast<uint16_t>(r.type));
    entries.U16(r.number);
    entries.U16(r.options);
    entries.U16(static_cast<uint16_t>(r.name.size()));
    entries.U32(nameOffsets[i]);
    entries.U32(dataOffsets[i]);
    entries.U32(static_cast<uint32_t>(r.bytes.size()));
  }
  std::copy(entries.bytes().begin(), entries.bytes().end(), out.bytes().begin() + static_cast<std::ptrdiff_t>(table));
  return std::move(out.bytes());
}

std::string GenerateSource(const std::vector<uint8_t>& image, const std::vector<Resource>& resources,
                           const std::string& scriptName) {
  std::string s;
  s += "// Generated by tavrinel-rc from " + scriptName + ". Do not edit: change the resource script.\n//\n";
  s += "// type         name or number   memory options   bytes\n";
  for (const Resource& r : resources) {
    char line[128];
    std::string name = r.number ? std::to_string(r.number) : r.name;
    std::snprintf(line, sizeof line, "//   %-12s %-16s 0x%04X           %zu\n", TypeName(r.type), name.c_str(), r.options,
                  r.bytes.size());
    s += line;
  }
  s += "#include \"platform/kernel/resource.h\"\n\nnamespace kernel {\n\nconst unsigned char kResourceImage[] = {\n";
  for (size_t i = 0; i < image.size(); i += 16) {
    s += "   ";
    for (size_t j = i; j < std::min(image.size(), i + 16); ++j) {
      char byte[8];
      std::snprintf(byte, sizeof byte, " 0x%02x,", image[j]);
      s += byte;
    }
    s += "\n";
  }
  s += "};\nconst unsigned kResourceImageSize = sizeof kResourceImage;\n\n}  // namespace kernel\n";
  return s;
}

int Usage() {
  std::fprintf(stderr, "usage: tavrinel-rc -o image.cpp [--image image.bin] script.rc\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, imageOutput;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if ((arg == "-o" || arg == "--image") && i + 1 < argc) {
      (arg == "-o" ? output : imageOutput) = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();

  std::string error;
  try {
    std::vector<Resource> resources = Parser(Preprocessor().Run(input)).Parse();
    std::vector<uint8_t> image = BuildImage(resources);
    std::string source = GenerateSource(image, resources, tools::BaseName(input));
    if ((imageOutput.empty() ||
         tools::WriteFileAtomically(imageOutput, std::string(image.begin(), image.end()), error)) &&
        tools::WriteFileAtomically(output, source, error)) {
      return 0;
    }
    error = "tavrinel-rc: " + error;
  } catch (const InputError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = std::string("tavrinel-rc: ") + e.what();
  }
  std::fprintf(stderr, "%s\n", error.c_str());
  tools::RemoveOutput(output);
  if (!imageOutput.empty()) tools::RemoveOutput(imageOutput);
  return 1;
}
