#pragma once
// The saturators of the two bands and the rounding to 32-bit float between the stages. The
// editions differ in the polynomial's order and in where values are rounded, so every expression
// keeps its operation order; -ffp-contract=off keeps the compiler from fusing them.
#include <cmath>

namespace tarnwick {

inline double roundToFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

inline constexpr double c0 = 1.0397137987815832;
inline constexpr double c1 = 0.5495375817049513;
inline constexpr double c2 = 2.1318413910407057;
inline constexpr double c3 = -1.4606006922712824;
inline constexpr double c4 = 0.9199635834677016;

// Editions 0 and 1.
inline double saturate(double x) {
  const double a = std::fabs(x);
  const double b = (((c0 * a + c1) * a + c2) * a + c3) * a + c4;
  return x * b / (b * a + 1);
}

// Edition 2: the coefficients in reverse order and a rounded result.
inline double saturateLegacy(double x) {
  const double a = std::fabs(x);
  const double b = (((c4 * a + c3) * a + c2) * a + c1) * a + c0;
  return roundToFloat(x * b / (1 + b * a));
}

}  // namespace tarnwick
