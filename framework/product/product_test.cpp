#include "framework/product/product.h"

#include <gtest/gtest.h>

namespace nuvrel::product {
namespace {

struct fakePlugin : plugin::Plugin {
  explicit fakePlugin(std::string id, std::string name = "Fake") : info{.ID = std::move(id), .Name = std::move(name)} {}
  std::unique_ptr<plugin::Processor> CreateProcessor() override { return nullptr; }
  plugin::Info GetInfo() override { return info; }
  plugin::Info info;
};

std::shared_ptr<plugin::Plugin> fake(std::string id, std::string name = "Fake") {
  return std::make_shared<fakePlugin>(std::move(id), std::move(name));
}

// Registration is process-wide; each case leaves a known list behind for the next.
TEST(Registration, FailuresLeaveTheEarlierListInForce) {
  ASSERT_FALSE(plugin::RegisterClasses({fake("a.one", "One"), fake("a.two", "Two")}));
  const auto* before = plugin::Classes();
  ASSERT_NE(before, nullptr);

  struct {
    std::vector<std::shared_ptr<plugin::Plugin>> plugins;
    std::string want;
  } cases[] = {
      {{}, "register classes: at least one plugin is required"},
      {{fake("x"), nullptr}, "register class 1: plugin is nil"},
      {{fake("")}, "register class 0: plugin ID cannot be empty"},
      {{fake("same"), fake("same")}, "register class 1: duplicate class ID for \"same\""},
  };
  for (const auto& c : cases) {
    const auto err = plugin::RegisterClasses(c.plugins);
    EXPECT_EQ(err.Text(), c.want);
    EXPECT_EQ(plugin::Classes(), before);
  }
  EXPECT_TRUE(errors::Is(plugin::RegisterClasses({fake("")}), framework::ErrEmptyPluginID));

  ASSERT_EQ(before->size(), 2u);
  EXPECT_EQ((*before)[1].info.Name, "Two");
  EXPECT_EQ((*before)[1].cid, framework::generateDeterministicUID("a.two"));
}

TEST(Registration, ProductReplacesFactoryInfoOnlyWhenGiven) {
  const auto defaults = plugin::GetFactoryInfo();
  EXPECT_EQ(defaults.Vendor, "Nuvrel");

  EXPECT_FALSE((Product{.Name = "Empty"}.Register()));
  EXPECT_FALSE((Product{.Name = "P", .Classes = {fake("p.one")}}.Register()));
  EXPECT_EQ(plugin::GetFactoryInfo().Vendor, defaults.Vendor);
  EXPECT_EQ(plugin::GetFactoryInfo().Email, defaults.Email);

  EXPECT_FALSE((Product{.Name = "P", .Factory = {.URL = "https://example.org"}, .Classes = {fake("p.one")}}.Register()));
  EXPECT_EQ(plugin::GetFactoryInfo().Vendor, "");
  EXPECT_EQ(plugin::GetFactoryInfo().Email, "");
  EXPECT_EQ(plugin::GetFactoryInfo().URL, "https://example.org");

  const Product broken{.Name = "Broken", .Classes = {fake("")}};
  EXPECT_EQ(broken.Register().Text(), "Broken: register class 0: plugin ID cannot be empty");
  EXPECT_THROW(broken.MustRegister(), errors::Fault);
}

}  // namespace
}  // namespace nuvrel::product
