#pragma once
// Test helpers for the cuts built from biquad sections.
#include <array>
#include <vector>

namespace nuvrel::biquad::testing {

// Whether any section of the cut holds a nonzero state.
template <typename CutKind>
bool anyState(const CutKind& c) {
  for (const auto& s : c.Sections())
    if (s.State()[0] != 0 || s.State()[1] != 0) return true;
  return false;
}

// The section states of the cut, in section order.
template <typename CutKind>
std::vector<std::array<double, 2>> states(const CutKind& c) {
  std::vector<std::array<double, 2>> s;
  for (const auto& sec : c.Sections()) s.push_back(sec.State());
  return s;
}

}  // namespace nuvrel::biquad::testing
