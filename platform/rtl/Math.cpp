/*
 * Compares two values against the caller's tolerance, or against one derived from the smaller
 * magnitude.
 */
#include "platform/rtl/Math.h"

#include <algorithm>
#include <cmath>

namespace rtl {

namespace {

template <class F>
bool SameWithin(F A, F B, F AEpsilon, F AResolution) {
  // For example, for doubles of about 1000, 1000 × 1e-15 = 1e-12 is above the 1e-15 floor.
  if (AEpsilon == 0) AEpsilon = std::max(std::min(std::fabs(A), std::fabs(B)) * AResolution, AResolution);
  return A > B ? A - B <= AEpsilon : B - A <= AEpsilon;
}

}  // namespace

bool SameValue(long double A, long double B, long double AEpsilon) {
  return SameWithin(A, B, AEpsilon, ExtendedResolution);
}

bool SameValue(double A, double B, double AEpsilon) { return SameWithin(A, B, AEpsilon, DoubleResolution); }

}  // namespace rtl
