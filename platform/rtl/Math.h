#pragma once
// Comparison of floating values within a relative tolerance.

namespace rtl {

// The default tolerances: the resolution of Extended (80-bit) and of Double.
inline constexpr long double ExtendedResolution = 1e-19L;
inline constexpr double DoubleResolution = 1e-15;

// Whether A and B differ by no more than AEpsilon; an AEpsilon of 0 takes
// max(min(|A|, |B|) x resolution, resolution).
bool SameValue(long double A, long double B, long double AEpsilon = 0);
bool SameValue(double A, double B, double AEpsilon = 0);

}  // namespace rtl
