// The parts of the bundle's self-description that no product bundle exercises: snapshot names
// hosts would misread, stray files in the snapshots folder, and texts JSON must escape. The file
// as a whole is checked against the factory's answers in tests/vst3/bundle_test.cpp.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tools/vst3moduleinfo/moduleinfo.h"

namespace nuvrel::moduleinfo {
namespace {

constexpr const char* cid = "A5FEC8F026EE4B3197A34A51E5B8AC84";

TEST(SnapshotName, ScaleFromTheSuffixAndNothingElse) {
  const std::string id = cid;
  const struct {
    std::string file;
    std::optional<double> scale;
  } cases[] = {
      {id + "_snapshot.png", 1},
      {id + "_snapshot_2.0x.png", 2},
      {id + "_snapshot_1.5x.png", 1.5},
      {id + "_snapshot_3x.png", 3},
      {id + "_snapshot_0x.png", {}},
      {id + "_snapshot_x.png", {}},
      {id + "_snapshot_2.0.png", {}},
      {id + "_snapshot_-2x.png", {}},
      {id + "_snapshot.PNG", {}},
      {id + "_shot.png", {}},
      {"a5fec8f026ee4b3197a34a51e5b8ac84_snapshot.png", {}},  // hosts compare upper-case IDs
      {id.substr(1) + "_snapshot.png", {}},
      {"_snapshot.png", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto name = ParseSnapshotName(c.file);
    ASSERT_EQ(name.has_value(), c.scale.has_value());
    if (!name) continue;
    EXPECT_EQ(name->cid, cid);
    EXPECT_EQ(name->scale, *c.scale);
  }
}

class Snapshots : public testing::Test {
 protected:
  void SetUp() override {
    // A folder of each test's own: CTest runs the tests of this fixture side by side.
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    bundle = std::filesystem::path(testing::TempDir()) / ("moduleinfo_test_" + test) / "Snap.vst3";
    std::filesystem::remove_all(bundle);
    std::filesystem::create_directories(bundle / snapshotsPath);
  }
  void add(const std::string& file) { std::ofstream(bundle / snapshotsPath / file) << "png"; }

  std::filesystem::path bundle;
  Module m{.classes = {{.cid = cid}, {.cid = "0ED684D6885D40B48A3610D36C367ECC"}}};
};

TEST_F(Snapshots, FiledUnderTheirClassByScale) {
  add(std::string(cid) + "_snapshot_2.0x.png");
  add(std::string(cid) + "_snapshot.png");
  ASSERT_FALSE(AddSnapshots(m, bundle));
  ASSERT_EQ(m.classes[0].snapshots.size(), 2u);
  EXPECT_EQ(m.classes[0].snapshots[0].scale, 1);
  EXPECT_EQ(m.classes[0].snapshots[0].path, std::string("Contents/Resources/Snapshots/") + cid + "_snapshot.png");
  EXPECT_EQ(m.classes[0].snapshots[1].scale, 2);
  EXPECT_TRUE(m.classes[1].snapshots.empty());
}

TEST_F(Snapshots, AStaleOrStrayFileIsAnError) {
  for (const char* file : {"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF_snapshot.png", "notes.txt"}) {
    SCOPED_TRACE(file);
    SetUp();
    add(file);
    const Error err = AddSnapshots(m, bundle);
    ASSERT_TRUE(err);
    EXPECT_NE(err.Text().find(file), std::string::npos) << err.Text();
  }
}

TEST(JSON, TextsAreEscapedAndStayUTF8) {
  const Module m{.name = "Q\"uote\\d", .vendor = "tab\there\nline\x01 Grün \xff"};
  const std::string json = JSON(m);
  EXPECT_NE(json.find(R"("Name": "Q\"uote\\d")"), std::string::npos) << json;
  EXPECT_NE(json.find("\"Vendor\": \"tab\\there\\nline\\u0001 Grün \xEF\xBF\xBD\""), std::string::npos) << json;
  EXPECT_NE(json.find(R"("Classes": [])"), std::string::npos) << json;
}

}  // namespace
}  // namespace nuvrel::moduleinfo
