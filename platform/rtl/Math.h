#pragma once
// Comparison of floating values within a relative tolerance.
#include <algorithm>
#include <cmath>

namespace rtl {

// The default tolerances: the resolution of Extended (80-bit) and of Double.
inline constexpr long double ExtendedResolution = 1e-19L;
inline constexpr double DoubleResolution = 1e-15;

namespace detail {

template <class F>
bool SameWithin(F A, F B, F AEpsilon, F AResolution) {
  if (AEpsilon == 0) AEpsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * AResolution, AResolution);
  return A > B ? A - B <= AEpsilon : B - A <= AEpsilon;
}

}  // namespace detail

// Whether A and B differ by no more than AEpsilon; an AEpsilon of 0 takes
// max(min(|A|, |B|) x resolution, resolution). Inline: range validations ask it per entry.
inline bool SameValue(long double A, long double B, long double AEpsilon = 0) {
  return detail::SameWithin(A, B, AEpsilon, ExtendedResolution);
}
inline bool SameValue(double A, double B, double AEpsilon = 0) {
  return detail::SameWithin(A, B, AEpsilon, DoubleResolution);
}

}  // namespace rtl
