// The module's answers, asked as a host asks them: dlopen, ModuleEntry, GetPluginFactory.
#include <dlfcn.h>

#include <cstring>
#include <iterator>
#include <type_traits>

#include "framework/text/text.h"
#include "tools/vst3moduleinfo/moduleinfo.h"
#include "vst3/abi/factory.h"

namespace nuvrel::moduleinfo {

namespace {

// The loaded module and the factory interfaces it answers, released in reverse.
struct loadedModule {
  void* handle = nullptr;
  bool entered = false;
  abi::IPluginFactory* factory = nullptr;
  abi::IPluginFactory2* factory2 = nullptr;
  abi::IPluginFactory3* factory3 = nullptr;

  loadedModule() = default;
  loadedModule(const loadedModule&) = delete;
  loadedModule& operator=(const loadedModule&) = delete;
  ~loadedModule() {
    if (factory3) factory3->lpVtbl->release(factory3);
    if (factory2) factory2->lpVtbl->release(factory2);
    if (factory) factory->lpVtbl->release(factory);
    if (entered) {
      if (auto exit = reinterpret_cast<abi::ModuleExitFunc>(dlsym(handle, "ModuleExit"))) exit();
    }
    if (handle) dlclose(handle);
  }
};

template <class I>
I* query(abi::IPluginFactory* f, const abi::InterfaceID& iid) {
  void* out = nullptr;
  if (f->lpVtbl->queryInterface(f, iid.data(), &out) != abi::kResultOk) return nullptr;
  return static_cast<I*>(out);
}

std::string field(const char* s, size_t n) { return std::string(s, strnlen(s, n)); }
std::string field(const char16_t* s, size_t n) { return text::takeUTF16(s, n); }

std::string hex(const abi::TUID id) { return text::UpperHex({reinterpret_cast<const uint8_t*>(id), 16}); }

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  size_t from = 0;
  while (!s.empty()) {
    const size_t bar = s.find('|', from);
    out.push_back(s.substr(from, bar - from));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return out;
}

template <class Record>
Class classOf(const Record& r) {
  Class c{.cid = hex(r.cid),
          .category = field(r.category, sizeof r.category),
          .name = field(r.name, std::size(r.name)),
          .cardinality = r.cardinality};
  if constexpr (!std::is_same_v<Record, abi::PClassInfo>) {
    c.vendor = field(r.vendor, std::size(r.vendor));
    c.version = field(r.version, std::size(r.version));
    c.sdkVersion = field(r.sdkVersion, std::size(r.sdkVersion));
    c.subCategories = split(field(r.subCategories, sizeof r.subCategories));
    c.classFlags = r.classFlags;
  }
  return c;
}

// The richest record the factory offers for class i.
Result<Class> askClass(const loadedModule& m, int32_t i) {
  abi::tresult r;
  Class c;
  if (m.factory3) {
    abi::PClassInfoW info{};
    r = m.factory3->lpVtbl->getClassInfoUnicode(m.factory3, i, &info);
    c = classOf(info);
  } else if (m.factory2) {
    abi::PClassInfo2 info{};
    r = m.factory2->lpVtbl->getClassInfo2(m.factory2, i, &info);
    c = classOf(info);
  } else {
    abi::PClassInfo info{};
    r = m.factory->lpVtbl->getClassInfo(m.factory, i, &info);
    c = classOf(info);
  }
  if (r != abi::kResultOk) return errors::Fail(errors::New(text::Sprintf("class %d: the factory answers %d", i, r)));
  return c;
}

// The bundle's name, without a trailing slash and without ".vst3"; empty if it has no such name.
std::string bundleName(std::string_view bundle) {
  while (bundle.size() > 1 && bundle.back() == '/') bundle.remove_suffix(1);
  const size_t slash = bundle.rfind('/');
  std::string_view name = slash == std::string_view::npos ? bundle : bundle.substr(slash + 1);
  if (!name.ends_with(".vst3") || name.size() == 5) return "";
  return std::string(name.substr(0, name.size() - 5));
}

}  // namespace

Result<Module> Ask(const std::string& bundle) {
  const auto fail = [&](const std::string& why) {
    return errors::Fail(errors::New(text::Sprintf("moduleinfo: %s: %s", bundle.c_str(), why.c_str())));
  };
  Module info{.name = bundleName(bundle)};
  if (info.name.empty()) return fail("not a bundle (a folder named NAME.vst3)");
  const std::string binary = bundle + "/Contents/x86_64-linux/" + info.name + ".so";

  loadedModule m;
  m.handle = dlopen(binary.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m.handle) return fail(dlerror());
  auto entry = reinterpret_cast<abi::ModuleEntryFunc>(dlsym(m.handle, "ModuleEntry"));
  auto getFactory = reinterpret_cast<abi::GetFactoryProc>(dlsym(m.handle, "GetPluginFactory"));
  if (!entry || !getFactory) return fail("the module lacks ModuleEntry or GetPluginFactory");
  if (!entry(m.handle)) return fail("ModuleEntry refuses");
  m.entered = true;
  m.factory = getFactory();
  if (!m.factory) return fail("GetPluginFactory gives no factory");
  m.factory2 = query<abi::IPluginFactory2>(m.factory, abi::IPluginFactory2IID);
  m.factory3 = query<abi::IPluginFactory3>(m.factory, abi::IPluginFactory3IID);

  abi::PFactoryInfo fi{};
  if (const abi::tresult r = m.factory->lpVtbl->getFactoryInfo(m.factory, &fi); r != abi::kResultOk) {
    return fail(text::Sprintf("the factory information: the factory answers %d", r));
  }
  info.vendor = field(fi.vendor, sizeof fi.vendor);
  info.url = field(fi.url, sizeof fi.url);
  info.email = field(fi.email, sizeof fi.email);
  info.flags = fi.flags;

  const int32_t n = m.factory->lpVtbl->countClasses(m.factory);
  for (int32_t i = 0; i < n; ++i) {
    auto c = askClass(m, i);
    if (!c) return fail(c.error().Text());
    if (i > 0 && c->version != info.version) {
      return fail(text::Sprintf("the classes report the versions %s and %s; a module has one",
                                text::Quote(info.version).c_str(), text::Quote(c->version).c_str()));
    }
    info.version = c->version;
    info.classes.push_back(std::move(*c));
  }
  return info;
}

}  // namespace nuvrel::moduleinfo
