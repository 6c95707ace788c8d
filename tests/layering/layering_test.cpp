// layering_test SOURCE_DIR RULES: reads every #include of the tree's sources and fails on
// each one that the rules (include_rules.txt, the layering of platform/README.md as a
// table) do not allow, printing FILE:LINE and the include. Run by ctest.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The folders the tree's sources are in, and the files in them that can include.
constexpr const char* kRoots[] = {"app", "bench", "dialogs", "fuzz", "mainwnd", "measure",
                                  "platform", "programs", "resources", "tests"};
constexpr const char* kSourceExtensions[] = {".h", ".cpp", ".c", ".rc"};

struct Rule {
  std::string from;
  std::vector<std::string> allowed;
  int line = 0;
};

// `dir/` is the folder and all below it, `dir/*` the files directly in it, anything
// else one file.
bool Matches(const std::string& pattern, const std::string& path) {
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, "/*") == 0) {
    const std::string dir = pattern.substr(0, pattern.size() - 1);
    return path.compare(0, dir.size(), dir) == 0 && path.find('/', dir.size()) == std::string::npos;
  }
  if (!pattern.empty() && pattern.back() == '/') return path.compare(0, pattern.size(), pattern) == 0;
  return path == pattern;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A line `FROM: WHAT ...`, continued on lines that start with blanks; `#` starts a comment.
bool ReadRules(const std::string& file, std::vector<Rule>& rules) {
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    const bool continued = !line.empty() && (line[0] == ' ' || line[0] == '\t');
    std::istringstream words(line);
    std::string word;
    if (!continued) {
      if (!(words >> word)) continue;
      if (word.back() != ':') {
        std::fprintf(stderr, "%s:%d: a rule starts with FROM:\n", file.c_str(), number);
        return false;
      }
      word.pop_back();
      rules.push_back(Rule{word, {}, number});
    } else if (rules.empty()) {
      std::fprintf(stderr, "%s:%d: a continued line without a rule\n", file.c_str(), number);
      return false;
    }
    while (words >> word) rules.back().allowed.push_back(word);
  }
  return true;
}

// What an include names in the tree: a path from the top (the build's include path), or
// a file beside the includer. Empty for what the tree does not hold.
std::string Resolve(const fs::path& top, const std::string& includer, const std::string& name) {
  if (name.find('/') != std::string::npos) {
    const std::string first = name.substr(0, name.find('/'));
    const bool ours = std::any_of(std::begin(kRoots), std::end(kRoots), [&](const char* r) { return first == r; });
    return ours ? name : std::string();
  }
  const std::string beside = FolderOf(includer) + name;
  return fs::exists(top / beside) ? beside : std::string();
}

bool IsSource(const fs::path& p) {
  const std::string ext = p.extension().string();
  return std::any_of(std::begin(kSourceExtensions), std::end(kSourceExtensions),
                     [&](const char* e) { return ext == e; });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: layering_test SOURCE_DIR RULES\n");
    return 2;
  }
  const fs::path top = argv[1];
  std::vector<Rule> rules;
  if (!ReadRules(argv[2], rules)) return 2;

  std::vector<std::string> files;
  for (const char* root : kRoots) {
    if (!fs::is_directory(top / root)) continue;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(top / root))
      if (e.is_regular_file() && IsSource(e.path())) files.push_back(fs::relative(e.path(), top).generic_string());
  }
  std::sort(files.begin(), files.end());

  const std::regex include(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
  int offences = 0;
  for (const std::string& file : files) {
    std::vector<const Rule*> own;
    for (const Rule& r : rules)
      if (Matches(r.from, file)) own.push_back(&r);
    if (own.empty()) {
      std::printf("%s: no rule in include_rules.txt says what it may include\n", file.c_str());
      ++offences;
      continue;
    }
    std::ifstream in(top / file);
    std::string line;
    std::smatch m;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.find("include") == std::string::npos || !std::regex_search(line, m, include)) continue;
      const std::string target = Resolve(top, file, m[1].str());
      if (target.empty() || FolderOf(target) == FolderOf(file)) continue;
      const bool allowed = std::any_of(own.begin(), own.end(), [&](const Rule* r) {
        return std::any_of(r->allowed.begin(), r->allowed.end(), [&](const std::string& a) { return Matches(a, target); });
      });
      if (!allowed) {
        std::printf("%s:%d: #include \"%s\" is an edge the layering does not allow\n", file.c_str(), number,
                    m[1].str().c_str());
        ++offences;
      }
    }
  }
  if (offences) {
    std::printf("%d include(s) against tests/layering/include_rules.txt (see platform/README.md)\n", offences);
    return 1;
  }
  std::printf("%zu files, every include as the layering allows\n", files.size());
  return 0;
}
