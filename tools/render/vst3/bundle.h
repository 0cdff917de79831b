#pragma once
// The render tools' bundle and plug-in for VST3, through the reference host: the bundle's module
// loaded through its entry points, each plug-in one instance driven as a host drives it. The
// format adds itself for ".vst3" bundles and bare ".so" modules.
#include <memory>
#include <string>
#include <vector>

#include "tools/render/render.h"
#include "tools/vst3host/refhost.h"

namespace nuvrel::render {

class vst3Bundle final : public Bundle, public std::enable_shared_from_this<vst3Bundle> {
 public:
  // path is the .vst3 bundle directory (its binary is Contents/x86_64-linux/<name>.so) or a bare
  // shared object, for modules built outside a bundle.
  static Result<std::shared_ptr<Bundle>> Open(const std::string& path);

  const std::string& Path() const override { return path_; }
  std::string_view FormatName() const override { return "VST3"; }
  std::vector<std::string> Classes() const override;
  Result<std::string> Describe() const override;

  refhost::Module& Module() const { return *module_; }

 private:
  vst3Bundle() = default;
  // The module's classes a render can play, in its order.
  std::vector<refhost::ClassInfo> effects() const;
  Result<std::unique_ptr<Plugin>> create(size_t index) const override;

  std::string path_;
  std::unique_ptr<refhost::Module> module_;
};

}  // namespace nuvrel::render
