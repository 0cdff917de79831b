#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/errors/errors.h"

namespace nuvrel::framework {

extern const errors::Error ErrEmptyPluginID;  // "plugin ID cannot be empty"

// A plug-in class's description as hosts file it: ID becomes the class ID; Category is the
// host's sub-category text ("Fx|Distortion").
struct Info {
  std::string ID;
  std::string Name;
  std::string Version;
  std::string Vendor;
  std::string Category;

  errors::Error ValidateUID() const;
  std::array<uint8_t, 16> UID() const;
};

std::array<uint8_t, 16> md5(std::string_view data);
// MD5 of the ID text with the version-4 and variant bits set, in digest order.
std::array<uint8_t, 16> generateDeterministicUID(std::string_view id);

}  // namespace nuvrel::framework
