#pragma once
// The module's registered classes and factory information, fixed after start-up.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin/contract.h"

namespace nuvrel::plugin {

struct FactoryInfo {
  std::string Vendor;
  std::string URL;
  std::string Email;
};

struct factoryClass {
  std::shared_ptr<Plugin> plugin;
  std::array<uint8_t, 16> cid{};
  Info info;  // as the plug-in described itself at registration
};

using ClassList = std::vector<factoryClass>;

// Validates, derives the class IDs and publishes the list in one atomic store. A failure
// publishes nothing.
Error RegisterClasses(const std::vector<std::shared_ptr<Plugin>>& plugins);
// The published list, or none before the first successful registration. Lock-free.
const ClassList* Classes();

void SetFactoryInfo(FactoryInfo info);
const FactoryInfo& GetFactoryInfo();

}  // namespace nuvrel::plugin
