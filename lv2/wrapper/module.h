#pragma once
// The LV2 face of a module: one descriptor per class, whose entries translate the host's calls
// into an instance's (lv2/wrapper/instance.h) under the fault guard, so that nothing thrown
// reaches the host.
#include <lv2/core/lv2.h>

#include <cstdint>
#include <vector>

#include "lv2/wrapper/classes.h"

namespace nuvrel::lv2 {

class Module {
 public:
  explicit Module(std::vector<Class> classes);
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  // [discovery] The descriptor of class index, none past the last.
  const LV2_Descriptor* Descriptor(uint32_t index) const;

 private:
  // The host holds the descriptor, which leads back to its class.
  struct entry {
    LV2_Descriptor lv2;
    const Class* cls;
  };
  std::vector<Class> classes;
  std::vector<entry> entries;
};

}  // namespace nuvrel::lv2
