// Keeps the layers one-way. Every header is visible to every target (the tree's root is on the
// include path), so nothing in the build stops a library from including a folder it does not
// link. This reads the targets the build describes (cmake/layers.cmake) and every
// `#include "..."` of their folders, and fails when
//   - a file includes a folder outside what its target links, directly or through others, or
//   - the folders of the shipped code (tests and benchmarks left out) include each other in a
//     cycle, or
//   - anything but a test links code from tests/: tools and the module use tools, never tests, or
//   - a file uses a plug-in format's interface (a header of a folder named for the format, or the
//     format's published headers) outside a folder named for that format, or
//   - a library of the engine's layers (the framework, the DSP, a plug-in's engine) reaches a UI
//     or format library, or a UI library reaches a format library.
// A folder is named for a format when one of its path's parts starts with the format's name.
//
// usage: layercheck MANIFEST SOURCE_ROOT
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct target {
  std::string folder;
  bool test = false;
  std::vector<std::string> sources;
  std::vector<std::string> deps;
};

std::map<std::string, target> readManifest(const std::string& path) {
  std::map<std::string, target> targets;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string kind, name, a, b;
    words >> kind >> name >> a >> b;
    if (kind == "target") {
      targets[name].folder = a;
      targets[name].test = b == "test";
    } else if (kind == "source") {
      targets[name].sources.push_back(a);
    } else if (kind == "dep") {
      targets[name].deps.push_back(a);
    }
  }
  return targets;
}

// The folders of the target and of everything it links, directly or not.
std::set<std::string> reach(const std::map<std::string, target>& targets, const std::string& name) {
  std::set<std::string> seen, folders;
  std::function<void(const std::string&)> visit = [&](const std::string& n) {
    if (!seen.insert(n).second) return;
    auto it = targets.find(n);
    if (it == targets.end()) return;
    folders.insert(it->second.folder);
    for (const std::string& d : it->second.deps) visit(d);
  };
  visit(name);
  return folders;
}

// The folders a file includes from: root-relative quoted includes of files in the tree.
std::set<std::string> includedFolders(const fs::path& root, const std::string& file) {
  std::set<std::string> folders;
  std::ifstream in(root / file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 10, "#include \"") != 0) continue;
    const size_t open = start + 10;
    const size_t close = line.find('"', open);
    if (close == std::string::npos) continue;
    const fs::path included = line.substr(open, close - open);
    if (!fs::exists(root / included)) continue;  // outside the tree: a system or platform header
    folders.insert(included.parent_path().generic_string());
  }
  return folders;
}

// The plug-in formats and the published headers of each, which live outside the tree.
struct format {
  const char* name;
  const char* publishedRoot;  // first part of the published headers' include paths
};
constexpr format formats[] = {{"vst3", "pluginterfaces"}, {"lv2", "lv2"}};

// The formats a folder (or an include path's folder) is named for.
std::set<std::string> formatsOf(const fs::path& folder) {
  std::set<std::string> found;
  for (const fs::path& part : folder) {
    for (const format& f : formats)
      if (part.string().starts_with(f.name)) found.insert(f.name);
  }
  return found;
}

// The formats whose interface a file includes: in-tree headers of folders named for a format, and
// the published headers of a format, quoted or not.
std::set<std::string> formatsIncluded(const fs::path& root, const std::string& file) {
  std::set<std::string> used;
  std::ifstream in(root / file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 8, "#include") != 0) continue;
    const size_t open = line.find_first_of("\"<", start + 8);
    if (open == std::string::npos) continue;
    const size_t close = line.find_first_of("\">", open + 1);
    if (close == std::string::npos) continue;
    const fs::path included = line.substr(open + 1, close - open - 1);
    if (fs::exists(root / included)) {
      const auto named = formatsOf(included.parent_path());
      used.insert(named.begin(), named.end());
      continue;
    }
    const std::string first = included.begin() == included.end() ? "" : included.begin()->string();
    for (const format& f : formats)
      if (first == f.publishedRoot) used.insert(f.name);
  }
  return used;
}

// Libraries of a layer must not reach libraries of the layers above: `from` and `forbidden` are
// folder prefixes, "*" stands for one path part, and "format" for any folder named for a format.
struct reachRule {
  const char* from;
  std::vector<const char*> forbidden;
  const char* what;
};
const reachRule reachRules[] = {
    {"framework/", {"ui/", "format"}, "the framework"},
    {"dsp/", {"ui/", "format"}, "the DSP"},
    {"plugins/*/engine", {"ui/", "format"}, "an engine"},
    {"ui/", {"format"}, "the UI"},
};

bool underPrefix(const std::string& folder, const std::string& prefix) {
  fs::path f(folder), p(prefix);
  auto fi = f.begin();
  for (auto pi = p.begin(); pi != p.end(); ++pi, ++fi) {
    if (pi->empty()) continue;  // the trailing slash
    if (fi == f.end()) return false;
    if (pi->string() != "*" && *pi != *fi) return false;
  }
  return true;
}

bool forbids(const char* pattern, const std::string& folder) {
  if (std::string(pattern) == "format") return !formatsOf(folder).empty();
  return underPrefix(folder, pattern);
}

bool isTestFile(const std::string& file) {
  const std::string stem = fs::path(file).stem().string();
  return stem.ends_with("_test") || stem.ends_with("_benchmark") || stem.ends_with("_fuzzer");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: layercheck MANIFEST SOURCE_ROOT\n");
    return 2;
  }
  const auto targets = readManifest(argv[1]);
  const fs::path root = argv[2];
  if (targets.empty()) {
    std::fprintf(stderr, "layercheck: no targets in %s\n", argv[1]);
    return 2;
  }

  // What each file may include: its target's reach; a header, what the targets of its folder
  // reach (the library's alone for a header of the library; every target's for a test header).
  std::map<std::string, std::set<std::string>> allowed;
  std::map<std::string, bool> testFile;
  std::map<std::string, std::set<std::string>> libraryReach, anyReach;
  for (const auto& [name, t] : targets) {
    const auto r = reach(targets, name);
    anyReach[t.folder].insert(r.begin(), r.end());
    if (!t.test) libraryReach[t.folder].insert(r.begin(), r.end());
    for (const std::string& s : t.sources) {
      allowed[s].insert(r.begin(), r.end());
      testFile[s] = testFile.count(s) ? testFile[s] && t.test : t.test;
    }
  }
  for (const auto& [folder, r] : anyReach) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::directory_iterator(root / folder)) {
      if (entry.path().extension() != ".h") continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const bool test = isTestFile(file) || !libraryReach.count(folder);
      allowed[file] = test ? r : libraryReach[folder];
      testFile[file] = test;
    }
  }

  int problems = 0;
  for (const auto& [name, t] : targets) {
    if (t.test || t.folder.starts_with("tests/")) continue;
    for (const std::string& folder : reach(targets, name)) {
      if (!folder.starts_with("tests/")) continue;
      std::printf("%s (%s/) links test code in %s/\n", name.c_str(), t.folder.c_str(), folder.c_str());
      ++problems;
    }
  }

  for (const auto& [name, t] : targets) {
    if (t.test) continue;
    for (const reachRule& rule : reachRules) {
      if (!underPrefix(t.folder, rule.from)) continue;
      for (const std::string& folder : reach(targets, name)) {
        for (const char* pattern : rule.forbidden) {
          if (folder == t.folder || !forbids(pattern, folder)) continue;
          std::printf("%s (%s/) is %s and reaches %s/\n", name.c_str(), t.folder.c_str(), rule.what, folder.c_str());
          ++problems;
        }
      }
    }
  }

  for (const auto& [file, ok] : allowed) {
    const auto named = formatsOf(fs::path(file).parent_path());
    for (const std::string& f : formatsIncluded(root, file)) {
      if (named.count(f)) continue;
      std::printf("%s uses the %s interface outside a folder named for it\n", file.c_str(), f.c_str());
      ++problems;
    }
  }

  std::map<std::string, std::set<std::string>> graph;  // folder -> folders it includes
  for (const auto& [file, ok] : allowed) {
    const std::string folder = fs::path(file).parent_path().generic_string();
    for (const std::string& inc : includedFolders(root, file)) {
      if (inc == folder) continue;
      if (!ok.count(inc)) {
        std::printf("%s includes %s/, which its target does not link\n", file.c_str(), inc.c_str());
        ++problems;
      }
      if (!testFile[file]) graph[folder].insert(inc);
    }
  }

  // Cycles among the folders of the shipped code, each reported once from its smallest folder.
  std::set<std::string> reported;
  for (const auto& [start, _] : graph) {
    std::vector<std::string> path{start};
    std::set<std::string> onPath{start};
    std::function<void(const std::string&)> walk = [&](const std::string& at) {
      for (const std::string& next : graph[at]) {
        if (next == start) {
          std::string cycle;
          for (const std::string& f : path) cycle += f + "/ -> ";
          cycle += start + "/";
          const std::string smallest = *std::min_element(path.begin(), path.end());
          if (smallest == start && reported.insert(cycle).second) {
            std::printf("folders include each other: %s\n", cycle.c_str());
            ++problems;
          }
        } else if (next > start && !onPath.count(next) && graph.count(next)) {
          path.push_back(next);
          onPath.insert(next);
          walk(next);
          onPath.erase(next);
          path.pop_back();
        }
      }
    };
    walk(start);
  }

  if (problems) {
    std::printf("%d layer problem%s\n", problems, problems == 1 ? "" : "s");
    return 1;
  }
  std::printf(
      "layers: %zu files of %zu targets include only what they link, use formats only in folders named for "
      "them; no layer reaches above itself; no folder cycles\n",
      allowed.size(), targets.size());
  return 0;
}
