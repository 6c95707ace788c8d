// defc.cpp: tavrinel-defc, the module-definition compiler.
//
//   tavrinel-defc -o record.cpp module.def
//
// Reads a module definition and writes a C++ source defining kernel::kModuleRecord
// (platform/kernel/module.h). An error stops it with "file:line: message" on the
// standard error and exit status 1, and no output is left behind.
//
// The definition (keywords in any case, ';' starts a comment):
//   NAME modulename
//   DESCRIPTION 'text'
//   CODE [MOVEABLE|FIXED] [PRELOAD|LOADONCALL] [DISCARDABLE]
//   DATA [MOVEABLE|FIXED] [PRELOAD|LOADONCALL] [SINGLE|MULTIPLE|NONE]
//   HEAPSIZE bytes
//   STACKSIZE bytes
//   EXPORTS
//       PROCNAME @ordinal ...
// NAME is required, of at most 16 characters as the meeting place spells them (a
// letter, digit, '.' or '-' one, any other three); each statement appears at most
// once, and each attribute, with at most one of MOVEABLE and FIXED, of PRELOAD and
// LOADONCALL, and of SINGLE, MULTIPLE and NONE. Every export needs an
// ordinal; names and ordinals are unique. An export's name is declared as a C++
// procedure with C linkage: it is a C identifier, not a C++ keyword, not reserved
// (starting with '_' or holding "__") and not main. Texts hold no NUL character.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/tools/tool_support.h"

namespace {

using tools::InputError;
using tools::Upper;

// The module's name is part of the name of the place where its running instances meet
// (kernel/rendezvous.h: a directory "NAME@DISPLAY" in the runtime directory, a file
// name in which a letter, digit, '.' or '-' stands for itself and any other byte takes
// three). With at most 16, every socket path there fits a socket address (108 bytes)
// under /run/user/UID for every usual display, a Wayland socket path included.
constexpr size_t kMaxNameLength = 16;

size_t PlaceLength(const std::string& name) {
  size_t n = 0;
  for (unsigned char c : name)
    n += (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ? 1 : 3;
  return n;
}

struct Token {
  enum Kind { kEnd, kWord, kString, kAt } kind = kEnd;
  std::string text;
  int line = 0;
};

bool IsWordChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '$' || c == '?';
}

std::vector<Token> Lex(const std::string& file, const std::string& src) {
  std::vector<Token> tokens;
  int line = 1;
  size_t pos = 0;
  while (pos < src.size()) {
    char c = src[pos];
    if (c == '\n') {
      ++line;
      ++pos;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++pos;
    } else if (c == ';') {
      while (pos < src.size() && src[pos] != '\n') ++pos;
    } else if (c == '@') {
      tokens.push_back(Token{Token::kAt, "@", line});
      ++pos;
    } else if (c == '\'' || c == '"') {
      std::string text;
      ++pos;
      for (;;) {
        if (pos >= src.size() || src[pos] == '\n') throw InputError(file, line, "unterminated string");
        // The texts become zero-terminated strings of the record.
        if (src[pos] == '\0') throw InputError(file, line, "NUL character in string");
        if (src[pos] == c) {
          if (pos + 1 < src.size() && src[pos + 1] == c) {  // a doubled quote stands for itself
            text += c;
            pos += 2;
            continue;
          }
          ++pos;
          break;
        }
        text += src[pos++];
      }
      tokens.push_back(Token{Token::kString, text, line});
    } else if (IsWordChar(c)) {
      size_t start = pos;
      while (pos < src.size() && IsWordChar(src[pos])) ++pos;
      tokens.push_back(Token{Token::kWord, src.substr(start, pos - start), line});
    } else {
      throw InputError(file, line, "unexpected character " + tools::CharName(c));
    }
  }
  // The end is placed on the file's last line.
  int lastLine = (!src.empty() && src.back() == '\n' && line > 1) ? line - 1 : line;
  tokens.push_back(Token{Token::kEnd, "", lastLine});
  return tokens;
}

bool IsStatement(const Token& t) {
  if (t.kind != Token::kWord) return false;
  std::string w = Upper(t.text);
  for (const char* s : {"NAME", "DESCRIPTION", "CODE", "DATA", "HEAPSIZE", "STACKSIZE", "EXPORTS"}) {
    if (w == s) return true;
  }
  return false;
}

bool IsCIdentifier(const std::string& s) {
  if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
  for (char c : s) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

// The C++ keywords, with the alternative spellings of operators: none can name a
// procedure.
const std::set<std::string> kCppKeywords = {
    "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break", "case", "catch",
    "char", "char8_t", "char16_t", "char32_t", "class", "co_await", "co_return", "co_yield", "compl", "concept",
    "const", "const_cast", "consteval", "constexpr", "constinit", "continue", "decltype", "default", "delete", "do",
    "double", "dynamic_cast", "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend",
    "goto", "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq", "nullptr",
    "operator", "or", "or_eq", "private", "protected", "public", "register", "reinterpret_cast", "requires",
    "return", "short", "signed", "sizeof", "static", "static_assert", "static_cast", "struct", "switch",
    "template", "this", "thread_local", "throw", "true", "try", "typedef", "typeid", "typename", "union",
    "unsigned", "using", "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq"};

// Why `name` cannot name an exported procedure, or "" when it can. The procedure is
// declared with C linkage in the program's global namespace, where a name that starts
// with '_' or holds "__" is reserved for the compiler and its library.
std::string ExportNameProblem(const std::string& name) {
  if (!IsCIdentifier(name)) return "is not a C identifier";
  if (kCppKeywords.count(name) != 0) return "is a C++ keyword";
  if (name[0] == '_' || name.find("__") != std::string::npos) {
    return "is reserved (a name that starts with '_' or holds \"__\")";
  }
  if (name == "main") return "is the program's entry point";
  return "";
}

struct Export {
  uint16_t ordinal;
  std::string name;
  int line;
};

struct Definition {
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<uint16_t> codeFlags, dataFlags, heapSize, stackSize;
  bool exportsSeen = false;
  std::vector<Export> exports;
};

class Parser {
 public:
  Parser(std::string file, std::vector<Token> tokens) : file_(std::move(file)), tokens_(std::move(tokens)) {}

  Definition Parse() {
    while (Peek().kind != Token::kEnd) Statement();
    if (!def_.name) throw InputError(file_, Peek().line, "missing NAME statement");
    return std::move(def_);
  }

 private:
  const Token& Peek() const { return tokens_[pos_]; }
  Token Next() {
    Token t = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  [[noreturn]] void Fail(const Token& at, const std::string& message) { throw InputError(file_, at.line, message); }
  static std::string Describe(const Token& t) {
    switch (t.kind) {
      case Token::kEnd: return "end of file";
      case Token::kWord: return t.text;
      case Token::kString: return "'" + t.text + "'";
      case Token::kAt: return "'@'";
    }
    return "?";
  }

  uint16_t Number(const char* what, uint32_t min) {
    Token t = Next();
    char* end = nullptr;
    unsigned long v = 0;
    bool ok = t.kind == Token::kWord && !t.text.empty() && t.text[0] >= '0' && t.text[0] <= '9';
    if (ok) {
      errno = 0;
      v = std::strtoul(t.text.c_str(), &end, 0);
      ok = errno == 0 && *end == '\0';
    }
    if (!ok) Fail(t, std::string("expected ") + what + " (a number), found " + Describe(t));
    if (v < min || v > 65535) Fail(t, std::string(what) + " " + t.text + " is out of range (" + std::to_string(min) + " to 65535)");
    return static_cast<uint16_t>(v);
  }

  // Each attribute at most once, and at most one of each group of alternatives.
  uint16_t SegmentFlags(bool data) {
    static const std::vector<std::vector<std::string>> kGroups = {
        {"MOVEABLE", "FIXED"}, {"PRELOAD", "LOADONCALL"}, {"SINGLE", "MULTIPLE", "NONE"}, {"DISCARDABLE"}};
    const char* statement = data ? "DATA" : "CODE";
    std::map<size_t, std::string> given;  // group: the attribute given of it
    uint16_t flags = 0;
    while (Peek().kind == Token::kWord && !IsStatement(Peek())) {
      Token t = Next();
      std::string w = Upper(t.text);
      for (size_t g = 0; g < kGroups.size(); ++g)
        for (const std::string& a : kGroups[g])
          if (a == w && (data ? a != "DISCARDABLE" : g != 2)) {
            auto [at, fresh] = given.emplace(g, w);
            if (!fresh && at->second == w) Fail(t, std::string(statement) + " attribute " + w + " given twice");
            if (!fresh) Fail(t, std::string(statement) + " attributes " + at->second + " and " + w + " contradict each other");
          }
      if (w == "MOVEABLE") flags |= kernel::kSegmentMoveable;
      else if (w == "FIXED") flags &= static_cast<uint16_t>(~kernel::kSegmentMoveable);
      else if (w == "PRELOAD") flags |= kernel::kSegmentPreload;
      else if (w == "LOADONCALL") flags &= static_cast<uint16_t>(~kernel::kSegmentPreload);
      else if (!data && w == "DISCARDABLE") flags |= kernel::kSegmentDiscardable;
      else if (data && w == "SINGLE") flags = static_cast<uint16_t>((flags & ~kernel::kDataMultiple) | kernel::kDataSingle);
      else if (data && w == "MULTIPLE") flags = static_cast<uint16_t>((flags & ~kernel::kDataSingle) | kernel::kDataMultiple);
      else if (data && w == "NONE") flags &= static_cast<uint16_t>(~(kernel::kDataSingle | kernel::kDataMultiple));
      else Fail(t, std::string("unknown ") + (data ? "DATA" : "CODE") + " attribute " + t.text);
    }
    return flags;
  }

  template <typename T>
  void Once(const Token& at, const std::optional<T>& field) {
    if (field) Fail(at, Upper(at.text) + " given twice");
  }

  void Statement() {
    Token t = Next();
    if (!IsStatement(t)) Fail(t, "expected a statement (NAME, DESCRIPTION, CODE, DATA, HEAPSIZE, STACKSIZE or EXPORTS), found " + Describe(t));
    std::string w = Upper(t.text);
    if (w == "NAME") {
      Once(t, def_.name);
      Token name = Next();
      if (name.kind != Token::kWord || IsStatement(name)) Fail(name, "expected the module's name, found " + Describe(name));
      if (size_t spelt = PlaceLength(name.text); spelt > kMaxNameLength)
        Fail(name, "module name " + name.text + " is too long: " + std::to_string(spelt) +
                       " characters as the meeting place spells it, at most " + std::to_string(kMaxNameLength));
      def_.name = name.text;
    } else if (w == "DESCRIPTION") {
      Once(t, def_.description);
      Token text = Next();
      if (text.kind != Token::kString) Fail(text, "expected the description ('text'), found " + Describe(text));
      def_.description = text.text;
    } else if (w == "CODE") {
      Once(t, def_.codeFlags);
      def_.codeFlags = SegmentFlags(false);
    } else if (w == "DATA") {
      Once(t, def_.dataFlags);
      def_.dataFlags = SegmentFlags(true);
    } else if (w == "HEAPSIZE") {
      Once(t, def_.heapSize);
      def_.heapSize = Number("the heap size", 0);
    } else if (w == "STACKSIZE") {
      Once(t, def_.stackSize);
      def_.stackSize = Number("the stack size", 0);
    } else {  // EXPORTS
      if (def_.exportsSeen) Fail(t, "EXPORTS given twice");
      def_.exportsSeen = true;
      while (Peek().kind == Token::kWord && !IsStatement(Peek())) ExportEntry();
    }
  }

  void ExportEntry() {
    Token name = Next();
    std::string problem = ExportNameProblem(name.text);
    if (!problem.empty()) Fail(name, "export name " + name.text + " " + problem);
    if (def_.exports.size() == kMaxExports) Fail(name, "more than " + std::to_string(kMaxExports) + " exports");
    if (Peek().kind != Token::kAt) Fail(name, "export " + name.text + " needs an ordinal (@n)");
    Next();
    const Token& at = Peek();
    uint16_t ordinal = Number("the ordinal", 1);
    auto byName = exportNames_.find(name.text);
    if (byName != exportNames_.end()) {
      const Export& e = def_.exports[byName->second];
      Fail(name, "export " + name.text + " given twice (first on line " + std::to_string(e.line) + ")");
    }
    auto byOrdinal = exportOrdinals_.find(ordinal);
    if (byOrdinal != exportOrdinals_.end()) {
      const Export& e = def_.exports[byOrdinal->second];
      Fail(at, "ordinal @" + std::to_string(ordinal) + " given twice (first for " + e.name + ")");
    }
    exportNames_.emplace(name.text, def_.exports.size());
    exportOrdinals_.emplace(ordinal, def_.exports.size());
    def_.exports.push_back(Export{ordinal, name.text, name.line});
  }

  // The record's export count is 16 bits.
  static constexpr size_t kMaxExports = 0xFFFF;

  std::string file_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  Definition def_;
  std::map<std::string, size_t> exportNames_;   // into def_.exports
  std::map<uint16_t, size_t> exportOrdinals_;   // likewise
};

std::string FlagsComment(uint16_t flags, bool data) {
  std::string s = (flags & kernel::kSegmentMoveable) ? "MOVEABLE" : "FIXED";
  s += (flags & kernel::kSegmentPreload) ? " PRELOAD" : " LOADONCALL";
  if (!data && (flags & kernel::kSegmentDiscardable)) s += " DISCARDABLE";
  if (data) s += (flags & kernel::kDataMultiple) ? " MULTIPLE" : (flags & kernel::kDataSingle) ? " SINGLE" : " NONE";
  return s;
}

std::string Hex16(uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

std::string GenerateSource(const Definition& def, const std::string& defName) {
  uint16_t codeFlags = def.codeFlags.value_or(0);
  uint16_t dataFlags = def.dataFlags.value_or(0);
  std::string s;
  s += "// Generated by tavrinel-defc from " + defName + ". Do not edit: change the module definition.\n";
  s += "#include \"platform/kernel/module.h\"\n\n";
  if (!def.exports.empty()) {
    s += "// The exported procedures have C linkage and undecorated names. Each is declared here\n";
    s += "// only to take its address, as a procedure without parameters: the export table\n";
    s += "// stores addresses, and a caller casts one back to the procedure type it knows.\n";
    for (const Export& e : def.exports) s += "extern \"C\" void " + e.name + "();\n";
    s += "\n";
  }
  s += "namespace kernel {\n\n";
  if (!def.exports.empty()) {
    s += "namespace {\n\nconstinit const ExportEntry kExports[] = {\n";
    for (const Export& e : def.exports) {
      s += "    {" + std::to_string(e.ordinal) + ", \"" + tools::CppStringBody(e.name) + "\", &" + e.name + "},\n";
    }
    s += "};\n\n}  // namespace\n\n";
  }
  s += "constinit const ModuleRecord kModuleRecord = {\n";
  s += "    \"" + tools::CppStringBody(*def.name) + "\",\n";
  s += "    \"" + tools::CppStringBody(def.description.value_or("")) + "\",\n";
  s += "    " + Hex16(codeFlags) + ",  // CODE " + FlagsComment(codeFlags, false) + "\n";
  s += "    " + Hex16(dataFlags) + ",  // DATA " + FlagsComment(dataFlags, true) + "\n";
  s += "    " + std::to_string(def.heapSize.value_or(0)) + ",  // HEAPSIZE\n";
  s += "    " + std::to_string(def.stackSize.value_or(0)) + ",  // STACKSIZE\n";
  s += def.exports.empty() ? "    nullptr,\n" : "    kExports,\n";
  s += "    " + std::to_string(def.exports.size()) + ",\n};\n\n}  // namespace kernel\n";
  return s;
}

int Usage() {
  std::fprintf(stderr, "usage: tavrinel-defc -o record.cpp module.def\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-o" && i + 1 < argc) {
      output = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && input.empty()) {
      input = arg;
    } else {
      return Usage();
    }
  }
  if (input.empty() || output.empty()) return Usage();

  std::string error;
  try {
    std::string src;
    if (!tools::ReadFile(input, src, error)) throw std::runtime_error("cannot open " + input + ": " + error);
    Definition def = Parser(input, Lex(input, src)).Parse();
    if (tools::WriteFileAtomically(output, GenerateSource(def, tools::BaseName(input)), error)) return 0;
    error = "tavrinel-defc: " + error;
  } catch (const InputError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    error = std::string("tavrinel-defc: ") + e.what();
  }
  std::fprintf(stderr, "%s\n", error.c_str());
  tools::RemoveOutput(output);
  return 1;
}
