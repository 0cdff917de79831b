#pragma once
// One product of the module: its factory information and the classes it publishes.
#include <memory>
#include <string>
#include <vector>

#include "framework/plugin/classes.h"

namespace nuvrel::product {

struct Product {
  std::string Name;
  plugin::FactoryInfo Factory;
  std::vector<std::shared_ptr<plugin::Plugin>> Classes;

  errors::Error Register() const;
  // A failure is a fault: the module cannot start without its classes.
  void MustRegister() const;
};

}  // namespace nuvrel::product
