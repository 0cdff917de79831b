// The module's one product.
#include "internal/product/product.h"
#include "plugins/distortion/tarnwick/tarnwick.h"

namespace nuvrel::bridge {

void registerModule() {
  product::Product{
      .Name = "Tarnwick",
      .Factory = {.Vendor = "Quillfen", .URL = "https://quillfen.example", .Email = ""},
      .Classes = {tarnwick::NewPlugin(0), tarnwick::NewPlugin(1), tarnwick::NewPlugin(2)},
  }.MustRegister();
}

}  // namespace nuvrel::bridge
