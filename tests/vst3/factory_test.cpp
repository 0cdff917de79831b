// The installed product as a host first meets it: exports, factory information, classes and
// their IDs, instance creation.
#include <algorithm>
#include <cstring>

#include "framework/plugin/info.h"
#include "tests/vst3/host_fixture.h"

namespace nuvrel::hosttest {
namespace {

class FactoryTest : public BundleTest<productBundle> {};

TEST_F(FactoryTest, FactoryInformation) {
  auto info = module->FactoryInfo();
  ASSERT_TRUE(info.has_value());
  EXPECT_STREQ(info->vendor, "Quillfen");
  EXPECT_STREQ(info->email, "");
  EXPECT_GT(std::strlen(info->url), 0u);
  EXPECT_EQ(info->flags, sb::PFactoryInfo::kUnicode);
  EXPECT_EQ(module->Factory()->getFactoryInfo(nullptr), sb::kInvalidArgument);
}

TEST_F(FactoryTest, ThreeClassesWithDerivedIDs) {
  const struct {
    const char* name;
    const char* id;
  } want[] = {{"Tarnwick", "com.quillfen.tarnwick"},
              {"Tarnwick (Host Controls)", "com.quillfen.tarnwick-host-controls"},
              {"Feldspan", "com.quillfen.feldspan"}};
  const auto classes = module->Classes();
  ASSERT_EQ(classes.size(), 3u);
  ASSERT_EQ(module->Factory()->countClasses(), 3);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(classes[i].name, want[i].name);
    EXPECT_EQ(classes[i].category, "Audio Module Class");
    EXPECT_EQ(classes[i].cardinality, sb::PClassInfo::kManyInstances);
    const auto uid = framework::generateDeterministicUID(want[i].id);
    EXPECT_EQ(std::memcmp(classes[i].cid.data(), uid.data(), 16), 0) << want[i].name;
  }
}

// Hosts file classes by the extended answers: without them every class lands in no folder.
TEST_F(FactoryTest, ExtendedFactoriesFileEveryClass) {
  auto f2 = rh::QueryInterface<sb::IPluginFactory2>(module->Factory());
  auto f3 = rh::QueryInterface<sb::IPluginFactory3>(module->Factory());
  ASSERT_TRUE(f2);
  ASSERT_TRUE(f3);
  EXPECT_EQ(f3->setHostContext(module->Factory()), sb::kResultOk);
  EXPECT_EQ(f3->setHostContext(nullptr), sb::kResultOk);
  const auto classes = module->Classes();
  ASSERT_EQ(classes.size(), 3u);
  for (const auto& c : classes) {
    sb::PClassInfo2 info2;
    ASSERT_EQ(f2->getClassInfo2(c.index, &info2), sb::kResultOk) << c.name;
    EXPECT_EQ(std::memcmp(info2.cid, c.cid.data(), 16), 0) << c.name;
    EXPECT_EQ(info2.cardinality, sb::PClassInfo::kManyInstances);
    EXPECT_STREQ(info2.category, "Audio Module Class");
    EXPECT_EQ(info2.name, c.name);
    EXPECT_EQ(info2.classFlags, 0u);
    EXPECT_STREQ(info2.subCategories, "Fx|Distortion");
    EXPECT_STREQ(info2.vendor, "Quillfen");
    EXPECT_STREQ(info2.version, "1.0.0");
    EXPECT_STREQ(info2.sdkVersion, kVstVersionString);

    sb::PClassInfoW infoW;
    ASSERT_EQ(f3->getClassInfoUnicode(c.index, &infoW), sb::kResultOk) << c.name;
    EXPECT_EQ(std::memcmp(infoW.cid, c.cid.data(), 16), 0) << c.name;
    EXPECT_STREQ(infoW.category, "Audio Module Class");
    EXPECT_EQ(rh::FromString128(infoW.name, 64), c.name);
    EXPECT_EQ(infoW.classFlags, 0u);
    EXPECT_STREQ(infoW.subCategories, "Fx|Distortion");
    EXPECT_EQ(rh::FromString128(infoW.vendor, 64), "Quillfen");
    EXPECT_EQ(rh::FromString128(infoW.version, 64), "1.0.0");
    EXPECT_EQ(rh::FromString128(infoW.sdkVersion, 64), kVstVersionString);
  }
  for (int index : {3, -1}) {
    sb::PClassInfo2 info2;
    std::memset(static_cast<void*>(&info2), 0xAB, sizeof info2);
    EXPECT_EQ(f2->getClassInfo2(index, &info2), sb::kResultFalse);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info2);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof info2, [](uint8_t b) { return b == 0; })) << index;
    sb::PClassInfoW infoW;
    EXPECT_EQ(f3->getClassInfoUnicode(index, &infoW), sb::kResultFalse);
  }
  EXPECT_EQ(f2->getClassInfo2(0, nullptr), sb::kInvalidArgument);
  EXPECT_EQ(f3->getClassInfoUnicode(0, nullptr), sb::kInvalidArgument);
}

TEST_F(FactoryTest, ClassInfoOutOfRangeIsZeroed) {
  for (int index : {3, -1}) {
    sb::PClassInfo info;
    std::memset(static_cast<void*>(&info), 0xAB, sizeof info);
    EXPECT_EQ(module->Factory()->getClassInfo(index, &info), sb::kResultFalse);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&info);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof info, [](uint8_t b) { return b == 0; })) << index;
  }
  EXPECT_EQ(module->Factory()->getClassInfo(0, nullptr), sb::kInvalidArgument);
}

TEST_F(FactoryTest, CreateInstance) {
  auto* f = module->Factory();
  void* out = reinterpret_cast<void*>(1);
  rh::ClassID unknown{};
  EXPECT_EQ(f->createInstance(unknown.data(), sv::IComponent::iid.toTUID(), &out), sb::kNoInterface);
  EXPECT_EQ(out, nullptr);
  const auto cid = module->Classes()[0].cid;
  EXPECT_EQ(f->createInstance(cid.data(), sv::IComponent::iid.toTUID(), nullptr), sb::kInvalidArgument);
  EXPECT_EQ(f->createInstance(nullptr, sv::IComponent::iid.toTUID(), &out), sb::kInvalidArgument);
  out = reinterpret_cast<void*>(1);
  EXPECT_EQ(f->createInstance(cid.data(), sb::IPlugView::iid.toTUID(), &out), sb::kNoInterface);
  EXPECT_EQ(out, nullptr);
  for (const auto& c : module->Classes()) {
    auto component = module->Create<sv::IComponent>(c.cid);
    EXPECT_TRUE(component.has_value()) << c.name;
    auto controller = module->Create<sv::IEditController>(c.cid);
    EXPECT_TRUE(controller.has_value()) << c.name;
  }
}

// Without the fixture: nothing else in the process may hold the factory.
TEST(FactoryLifecycle, SharedUntilTheLastRelease) {
  void* lib = dlopen(rh::BundleBinary(NUVREL_BUNDLE).c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  auto get = reinterpret_cast<sb::IPluginFactory* (*)()>(dlsym(lib, "GetPluginFactory"));
  ASSERT_NE(get, nullptr);
  sb::IPluginFactory* a = get();
  sb::IPluginFactory* b = get();
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->addRef(), 3u);
  EXPECT_EQ(a->release(), 2u);
  EXPECT_EQ(a->release(), 1u);
  EXPECT_EQ(b->release(), 0u);
  sb::IPluginFactory* c = get();
  EXPECT_EQ(c->addRef(), 2u) << "a new object with count 1";
  c->release();
  c->release();
  dlclose(lib);
}

}  // namespace
}  // namespace nuvrel::hosttest
