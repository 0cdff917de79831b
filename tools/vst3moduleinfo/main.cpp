// moduleinfo BUNDLE: writes BUNDLE/Contents/Resources/moduleinfo.json from what the bundle's
// module answers and the snapshots the bundle carries.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "framework/text/text.h"
#include "tools/vst3moduleinfo/moduleinfo.h"

namespace {

using namespace nuvrel;

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return 1;
}

// Written beside the target and renamed over it, so a failed run leaves no half a file.
errors::Error writeFile(const std::filesystem::path& path, const std::string& body) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  const std::filesystem::path partial = path.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << body;
    if (!out.flush()) return errors::New(text::Sprintf("moduleinfo: cannot write %s", partial.c_str()));
  }
  std::filesystem::rename(partial, path, ec);
  if (ec) return errors::New(text::Sprintf("moduleinfo: %s: %s", path.c_str(), ec.message().c_str()));
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: moduleinfo BUNDLE\n"
                 "Writes BUNDLE/%s, which hosts read to list the bundle\n"
                 "without loading it, from the answers of the bundle's module and the snapshots in\n"
                 "BUNDLE/%s.\n",
                 moduleinfo::infoPath, moduleinfo::snapshotsPath);
    return 2;
  }
  const std::string bundle = argv[1];
  auto m = moduleinfo::Ask(bundle);
  if (!m) return fail(m.error().Text());
  if (auto err = moduleinfo::AddSnapshots(*m, bundle)) return fail(err.Text());
  const std::filesystem::path path = std::filesystem::path(bundle) / moduleinfo::infoPath;
  if (auto err = writeFile(path, moduleinfo::JSON(*m))) return fail(err.Text());
  size_t snapshots = 0;
  for (const auto& c : m->classes) snapshots += c.snapshots.size();
  std::printf("%s: %zu classes, %zu snapshots\n", path.c_str(), m->classes.size(), snapshots);
  return 0;
}
