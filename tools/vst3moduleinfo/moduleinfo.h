#pragma once
// What a VST3 host reads from a bundle's Contents/Resources/moduleinfo.json to list the bundle
// without loading it: the module's name and version, the factory's information, each class's
// record and the snapshots the bundle carries of each class's editor. Everything but the
// snapshots is what the module's own factory answers, asked through the records of vst3/abi,
// so the file cannot tell a host anything the factory would not.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/errors/errors.h"

namespace nuvrel::moduleinfo {

using errors::Error;
using errors::Result;

// Where the file lives in a bundle, and where the snapshots do.
inline constexpr const char* infoPath = "Contents/Resources/moduleinfo.json";
inline constexpr const char* snapshotsPath = "Contents/Resources/Snapshots";

struct Snapshot {
  double scale = 1;
  std::string path;  // relative to the bundle: Contents/Resources/Snapshots/<file>
};

struct Class {
  std::string cid;  // the class ID as 32 upper-case hexadecimal digits, byte by byte
  std::string category;
  std::string name;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
  std::vector<std::string> subCategories;  // the factory's "Fx|Distortion", split at '|'
  uint32_t classFlags = 0;
  int32_t cardinality = 0;
  std::vector<Snapshot> snapshots;  // by scale
};

struct Module {
  std::string name;     // the bundle's file name without ".vst3"
  std::string version;  // the one version all classes report
  std::string vendor, url, email;
  int32_t flags = 0;  // the factory information's flags
  std::vector<Class> classes;
};

// [main thread] Loads the bundle's module (Contents/x86_64-linux/<name>.so), asks its factory and
// unloads it. The class records come from IPluginFactory3 where the factory offers it, else from
// IPluginFactory2, else from IPluginFactory, which leaves vendor, versions, sub-categories and
// flags empty. Classes that report different versions are an error: the module has one.
Result<Module> Ask(const std::string& bundle);

// A snapshot's file name: <CID>_snapshot.png at scale 1, <CID>_snapshot_<S>x.png at scale S
// ("_2.0x" is 2); the CID in upper-case hexadecimal. Anything else is none.
struct SnapshotName {
  std::string cid;
  double scale = 1;
};
std::optional<SnapshotName> ParseSnapshotName(std::string_view file);

// Lists the bundle's snapshots under the classes they show, each class's by scale. A file there
// that is no snapshot, or a snapshot of a class the module does not have, is an error: hosts
// would show a stale or foreign picture.
Error AddSnapshots(Module& m, const std::string& bundle);

// The file's text: JSON (which JSON5 readers read too), in the field order of the published
// format, with "Compatibility" empty.
std::string JSON(const Module& m);

}  // namespace nuvrel::moduleinfo
