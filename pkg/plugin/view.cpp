#include "pkg/plugin/forward.h"

namespace nuvrel::plugin {

abi::IPlugView* EditControllerCreateView(uint64_t, abi::FUnknown*, abi::FIDString) { return nullptr; }

}  // namespace nuvrel::plugin
