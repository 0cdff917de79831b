#include <cstring>

#include "framework/text/text.h"
#include "tools/render/vst3/bundle.h"

namespace nuvrel::render {

namespace sb = Steinberg;

namespace {

std::string field(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }

}  // namespace

Result<std::string> vst3Bundle::Describe() const {
  auto info = Module().FactoryInfo();
  if (!info) return errors::Fail(errors::Wrap("render: factory information", info.error()));
  std::string out = text::Sprintf("factory: vendor %s, url %s, email %s, flags 0x%x\n",
                                  text::Quote(field(info->vendor, sizeof(info->vendor))).c_str(),
                                  text::Quote(field(info->url, sizeof(info->url))).c_str(),
                                  text::Quote(field(info->email, sizeof(info->email))).c_str(),
                                  static_cast<unsigned>(info->flags));
  auto* factory = Module().Factory();
  auto factory2 = refhost::QueryInterface<sb::IPluginFactory2>(factory);
  for (const auto& c : Module().Classes()) {
    std::string extra;
    sb::PClassInfo2 info2{};
    if (factory2 && factory2->getClassInfo2(c.index, &info2) == sb::kResultOk) {
      extra = text::Sprintf(", %s, version %s", field(info2.subCategories, sizeof(info2.subCategories)).c_str(),
                            field(info2.version, sizeof(info2.version)).c_str());
    }
    out += text::Sprintf("class %d: %s, class ID %s, %s%s\n", c.index, text::Quote(c.name).c_str(),
                         refhost::FormatTUID(reinterpret_cast<const sb::int8*>(c.cid.data())).c_str(),
                         c.category.c_str(), extra.c_str());
  }
  return out;
}

}  // namespace nuvrel::render
