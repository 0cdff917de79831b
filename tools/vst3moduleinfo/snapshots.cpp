// The snapshots a bundle carries, found by their file names as hosts find them.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "framework/text/text.h"
#include "tools/vst3moduleinfo/moduleinfo.h"

namespace nuvrel::moduleinfo {

std::optional<SnapshotName> ParseSnapshotName(std::string_view file) {
  constexpr std::string_view tag = "_snapshot", png = ".png";
  if (file.size() < 32 + tag.size() + png.size() || !file.ends_with(png)) return std::nullopt;
  const std::string_view cid = file.substr(0, 32);
  if (!std::all_of(cid.begin(), cid.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); })) {
    return std::nullopt;
  }
  std::string_view rest = file.substr(32, file.size() - 32 - png.size());
  if (!rest.starts_with(tag)) return std::nullopt;
  rest.remove_prefix(tag.size());
  SnapshotName out{std::string(cid), 1};
  if (rest.empty()) return out;
  // "_<S>x": S a plain decimal number above 0.
  if (rest.size() < 3 || rest.front() != '_' || rest.back() != 'x') return std::nullopt;
  const std::string number(rest.substr(1, rest.size() - 2));
  if (!std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(c) || c == '.'; })) {
    return std::nullopt;
  }
  char* end = nullptr;
  out.scale = std::strtod(number.c_str(), &end);
  if (end != number.c_str() + number.size() || !(out.scale > 0)) return std::nullopt;
  return out;
}

Error AddSnapshots(Module& m, const std::string& bundle) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(bundle) / snapshotsPath;
  std::error_code ec;
  if (!fs::exists(dir, ec)) return {};
  std::vector<std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) files.push_back(e.path().filename());
  if (ec) return errors::New(text::Sprintf("moduleinfo: %s: %s", dir.c_str(), ec.message().c_str()));
  std::sort(files.begin(), files.end());
  for (const std::string& file : files) {
    const auto name = ParseSnapshotName(file);
    const auto owner = std::find_if(m.classes.begin(), m.classes.end(),
                                    [&](const Class& c) { return name && c.cid == name->cid; });
    if (owner == m.classes.end()) {
      return errors::New(text::Sprintf("moduleinfo: %s/%s: %s", dir.c_str(), file.c_str(),
                                       name ? "a snapshot of no class of the module"
                                            : "not a snapshot (<CID>_snapshot.png or <CID>_snapshot_<S>x.png)"));
    }
    owner->snapshots.push_back({name->scale, std::string(snapshotsPath) + "/" + file});
  }
  for (Class& c : m.classes) {
    std::stable_sort(c.snapshots.begin(), c.snapshots.end(),
                     [](const Snapshot& a, const Snapshot& b) { return a.scale < b.scale; });
  }
  return {};
}

}  // namespace nuvrel::moduleinfo
