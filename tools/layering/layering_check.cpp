/*
 * Derives a ranking of libraries from one line of the root CMake list, then holds the READMEs and
 * the include lines of the sources against it. The order of the passes matters: ranks come first,
 * the permitted sets built from the READMEs need them, and the walk over src and bench needs both
 * sets and OS header places. Sources are read as plain text, line by line, so an include in a
 * disabled #if branch counts too. Broken rules do not stop the run; they collect in one vector,
 * README findings before those of the sources.
 */
#include "layering_check.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace layering {
namespace {

// Matched by the whole name as written between the angle brackets; kOsPrefixes covers entire
// folders such as sys/.
const std::set<std::string> kOsHeaders = {
    "unistd.h", "fcntl.h",  "pthread.h", "poll.h",    "signal.h",  "dlfcn.h",   "dirent.h",
    "netdb.h",  "ifaddrs.h", "pwd.h",    "grp.h",     "execinfo.h", "sched.h",  "semaphore.h",
    "termios.h", "spawn.h", "syslog.h",  "malloc.h",  "fnmatch.h", "glob.h",    "link.h",
    "libgen.h", "ucontext.h", "mqueue.h", "aio.h",    "wordexp.h", "utime.h",   "elf.h",
    "net/if.h", "net/if_arp.h", "net/ethernet.h", "net/route.h"};
const char* const kOsPrefixes[] = {"sys/", "netinet/", "arpa/", "linux/", "asm/", "bits/"};
// Libraries whose sources may include OS headers without an entry in the places file.
const std::set<std::string> kOsFreeLibs = {"platform", "base"};

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// The dot is a separator as well, so a May use line may end like a sentence: "base, platform."
// gives base and platform. Runs of separators yield no empty names.
std::vector<std::string> SplitNames(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == ',' || c == ' ' || c == '\t' || c == '.') {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

bool IsOsHeader(const std::string& name) {
  if (kOsHeaders.count(name)) return true;
  for (const char* p : kOsPrefixes)
    if (name.rfind(p, 0) == 0) return true;
  return false;
}

// Reads the link order from the root CMakeLists.txt: the first "foreach(lib ...)" line.
std::vector<std::string> ReadLinkOrder(const fs::path& root, std::vector<Violation>& out) {
  std::ifstream in(root / "CMakeLists.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.rfind("foreach(lib ", 0) == 0 && t.back() == ')') {
      // 12 is the length of "foreach(lib " and 13 adds the closing bracket: "foreach(lib platform
      // base)" has 26 characters, so the 13 from position 12 on are "platform base".
      auto names = SplitNames(t.substr(12, t.size() - 13));
      return names;
    }
  }
  // The empty list returned next leaves no library known, so files under src are skipped and only
  // the OS header rule still runs, on bench.
  out.push_back({"CMakeLists.txt", 0, "no \"foreach(lib ...)\" line gives the link order"});
  return {};
}

// The glob is matched against a path relative to the root, with forward slashes.
struct OsPlace {
  std::string glob;
  std::string reason;
};

std::vector<OsPlace> ReadOsPlaces(const fs::path& root, std::vector<Violation>& out) {
  std::vector<OsPlace> places;
  const std::string rel = "tools/layering/os_header_places.txt";
  std::ifstream in(root / rel);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    size_t sp = t.find_first_of(" \t");
    std::string reason = sp == std::string::npos ? "" : Trim(t.substr(sp));
    if (reason.empty()) {
      // The place is dropped as well as reported, so OS headers it was meant to cover are reported
      // too.
      out.push_back({rel, n, "a place needs its reason after the glob"});
      continue;
    }
    places.push_back({t.substr(0, sp), reason});
  }
  return places;
}

// Decides who may include test kits; it gives no exemption from the OS header rule or from the May
// use lists.
bool IsTestSource(const std::string& rel) {
  return rel.rfind("bench/", 0) == 0 || rel.find("/testing/") != std::string::npos ||
         (rel.size() > 9 && rel.compare(rel.size() - 9, 9, "_test.cpp") == 0);
}

// The library a file under src/ belongs to: the first folder, or qml/<module> for the QML modules.
std::string LibraryOf(const std::string& rel) {
  // 4 skips "src/". For src/qml/common/reg.cpp the first slash found is at 7 and the next at 14,
  // which gives qml/common; a file directly under src gives its own name, which is no library.
  size_t a = rel.find('/', 4);
  std::string lib = rel.substr(4, a - 4);
  if (lib == "qml" && a != std::string::npos) {
    size_t b = rel.find('/', a + 1);
    if (b != std::string::npos) lib = rel.substr(4, b - 4);
  }
  return lib;
}

// The library an include names: its first folder, qml/<module> for a QML module's headers.
std::string IncludePrefix(const std::string& inc) {
  size_t a = inc.find('/');
  std::string prefix = inc.substr(0, a);
  if (prefix == "qml") {
    size_t b = inc.find('/', a + 1);
    if (b != std::string::npos) prefix = inc.substr(0, b);
  }
  return prefix;
}

// A test kit's folder is the library's name with '/' as '_' (qml_common_testing for qml/common).
std::string KitLibrary(std::string name) {
  // Only the first underscore becomes a slash, so later ones stay part of the module's name.
  if (name.rfind("qml_", 0) == 0) name[3] = '/';
  return name;
}

bool IsSource(const fs::path& p) {
  auto ext = p.extension().string();
  return ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c";
}

}  // namespace

std::vector<Violation> CheckTree(const fs::path& root) {
  std::vector<Violation> out;
  std::vector<std::string> order = ReadLinkOrder(root, out);
  std::map<std::string, size_t> rank;
  // A library's position is its rank; a lower rank means further down, and only lower ones may be
  // used.
  for (size_t i = 0; i < order.size(); ++i) rank[order[i]] = i;

  // A library is a folder src/<lib> that the link order names.
  std::map<std::string, std::set<std::string>> may_use;
  for (const auto& lib : order) {
    fs::path dir = root / "src" / lib;
    // A name without a folder under src needs no README but keeps its rank, so others may still
    // list it.
    if (!fs::is_directory(dir)) continue;
    std::string readme = "src/" + lib + "/README.md";
    std::ifstream in(root / readme);
    std::string line;
    int n = 0;
    bool found = false;
    while (std::getline(in, line)) {
      ++n;
      std::string t = Trim(line);
      if (t.rfind("May use:", 0) != 0) continue;
      found = true;
      // Creates the entry even when the line names nothing, as for a library that uses no other. A
      // second May use line adds to the same set.
      auto& allowed = may_use[lib];
      for (const auto& name : SplitNames(t.substr(8))) {
        auto it = rank.find(name);
        if (it == rank.end()) {
          // Equal rank is refused too, so a library cannot list itself. Refused names stay out of
          // the set, and includes that rely on them are reported as well.
          out.push_back({readme, n, "\"" + name + "\" in the May use line is not a library of the link order"});
        } else if (it->second >= rank[lib]) {
          out.push_back({readme, n, lib + " may not use " + name + ": it is not below " + lib + " in the link order"});
        } else {
          allowed.insert(name);
        }
      }
    }
    if (!found) out.push_back({readme, 0, "no \"May use:\" line"});
  }

  std::vector<OsPlace> places = ReadOsPlaces(root, out);
  auto os_allowed = [&](const std::string& rel) {
    for (const auto& p : places)
      if (fnmatch(p.glob.c_str(), rel.c_str(), 0) == 0) return true;
    return false;
  };

  std::vector<fs::path> roots = {root / "src", root / "bench"};
  for (const auto& top : roots) {
    if (!fs::is_directory(top)) continue;
    std::vector<fs::path> files;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
      if (it->is_symlink() && it->is_directory()) it.disable_recursion_pending();
      if (it->is_regular_file() && IsSource(it->path())) files.push_back(it->path());
    }
    // Directory iteration has no defined order; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
      std::string rel = fs::relative(f, root).generic_string();
      std::string lib;  // empty for benchmarks, which link every library
      if (rel.rfind("src/", 0) == 0) {
        lib = LibraryOf(rel);
        if (!may_use.count(lib) && !rank.count(lib)) continue;  // not a library folder
      }
      const bool test = IsTestSource(rel);
      std::ifstream in(f);
      std::string line;
      int n = 0;
      while (std::getline(in, line)) {
        ++n;
        std::string t = Trim(line);
        if (t.empty() || t[0] != '#') continue;
        // Trimming after the # and again after the word accepts spaced forms such as "#  include
        // <x.h>".
        t = Trim(t.substr(1));
        if (t.rfind("include", 0) != 0) continue;
        t = Trim(t.substr(7));
        // An include that names a macro has neither delimiter and is passed over.
        if (t.size() < 2 || (t[0] != '"' && t[0] != '<')) continue;
        const char close = t[0] == '"' ? '"' : '>';
        size_t end = t.find(close, 1);
        if (end == std::string::npos) continue;
        const std::string inc = t.substr(1, end - 1);
        const std::string shown = t.substr(0, end + 1);

        // Only the angle form counts as an OS header: <net/if.h> is the system's, while "net/if.h"
        // in quotes falls through to the library rules as a header of net.
        if (t[0] == '<' && IsOsHeader(inc)) {
          // For benchmarks lib is empty and so never one of the free libraries; they need a listed
          // place like others.
          if (!kOsFreeLibs.count(lib) && !os_allowed(rel))
            out.push_back({rel, n, "includes " + shown +
                                       ": operating-system headers belong in platform or base, or in a place "
                                       "listed with its reason in tools/layering/os_header_places.txt"});
          continue;
        }
        size_t slash = inc.find('/');
        // A name without a folder cannot point at a library, and benchmarks have no May use list
        // to obey.
        if (slash == std::string::npos || lib.empty()) continue;
        std::string prefix = IncludePrefix(inc);
        bool kit = false;
        // 8 is the length of "_testing": base_testing leaves base, qml_common_testing leaves
        // qml_common and then qml/common. The folder counts as a kit only if the result is a known
        // library.
        if (prefix.size() > 8 && prefix.compare(prefix.size() - 8, 8, "_testing") == 0 &&
            rank.count(KitLibrary(prefix.substr(0, prefix.size() - 8)))) {
          prefix = KitLibrary(prefix.substr(0, prefix.size() - 8));
          kit = true;
        }
        // Folders outside the link order, such as openssl/, are ignored. A library's own headers
        // pass here, but its own kit goes on to the next check, because non-test code may not use
        // that either.
        if (!rank.count(prefix) || (prefix == lib && !kit)) continue;
        // Comes before the May use check and ends the line's handling, so a wrongly placed kit
        // gives one violation, not two.
        if (kit && !test) {
          out.push_back({rel, n, "includes " + shown + ": a test kit is for tests, test kits and benchmarks only"});
          continue;
        }
        if (prefix == lib) continue;
        // A library without a May use line gets an empty set here, so each include of another
        // library is reported on top of the missing line.
        if (!may_use[lib].count(prefix)) {
          std::string list;
          for (const auto& a : may_use[lib]) list += (list.empty() ? "" : ", ") + a;
          out.push_back({rel, n, "includes " + shown + ": " + lib + " may not use " + prefix + " (src/" + lib +
                                     "/README.md: May use: " + list + ")"});
        }
      }
    }
  }
  return out;
}

}  // namespace layering
