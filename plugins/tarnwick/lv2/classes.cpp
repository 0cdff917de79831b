#include "plugins/tarnwick/lv2/classes.h"

#include "plugins/tarnwick/engine/tarnwick.h"

namespace tarnwick {

std::vector<nuvrel::lv2::Class> LV2Classes() {
  std::vector<nuvrel::lv2::Class> list;
  for (const edition& e : editions) {
    nuvrel::lv2::Class c{
        .uri = lv2URIs[size_t(e.number)],
        .plugin = NewPlugin(e.number),
        .inputs = {{"in_l", "Left In"}, {"in_r", "Right In"}},
        .outputs = {{"out_l", "Left Out"}, {"out_r", "Right Out"}},
        .controls = {},
    };
    for (uint32_t id = 0; id < controlCount; ++id) c.controls.push_back({id, lv2Symbols[id]});
    list.push_back(std::move(c));
  }
  return list;
}

}  // namespace tarnwick
