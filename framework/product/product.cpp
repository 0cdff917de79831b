#include "framework/product/product.h"

namespace nuvrel::product {

errors::Error Product::Register() const {
  if (Classes.empty()) return {};
  if (!Factory.Vendor.empty() || !Factory.URL.empty() || !Factory.Email.empty()) plugin::SetFactoryInfo(Factory);
  return errors::Wrap(Name, plugin::RegisterClasses(Classes));
}

void Product::MustRegister() const {
  if (errors::Error err = Register()) errors::Panic(err);
}

}  // namespace nuvrel::product
