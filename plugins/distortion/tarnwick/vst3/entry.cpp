// The module's one product.
#include <memory>

#include "internal/product/product.h"
#include "plugins/distortion/tarnwick/tarnwick.h"

namespace nuvrel::bridge {

// One class per edition, in the editions' order.
void registerModule() {
  product::Product p{
      .Name = "Tarnwick",
      .Factory = {.Vendor = "Quillfen", .URL = "https://quillfen.example", .Email = ""},
  };
  for (const tarnwick::edition& e : tarnwick::editions) p.Classes.push_back(std::make_shared<tarnwick::tarnwick>(e));
  p.MustRegister();
}

}  // namespace nuvrel::bridge
