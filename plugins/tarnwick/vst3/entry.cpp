// The module's one product.
#include <memory>

#include "framework/product/product.h"
#include "plugins/tarnwick/editor/classes.h"

namespace nuvrel::bridge {

// One class per edition, in the editions' order.
void registerModule() {
  product::Product p{
      .Name = "Tarnwick",
      .Factory = {.Vendor = "Quillfen", .URL = "https://quillfen.example", .Email = ""},
  };
  for (const tarnwick::edition& e : tarnwick::editions) p.Classes.push_back(std::make_shared<tarnwick::editorClass>(e));
  p.MustRegister();
}

}  // namespace nuvrel::bridge
