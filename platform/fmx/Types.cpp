/*
 * Implements the matrix operations that are not constexpr (rotation, product, determinant and
 * cofactor inverse) and the bounding box of a transformed rectangle.
 */
#include "platform/fmx/Types.h"

#include <algorithm>
#include <cmath>

namespace fmx {

// With row vectors, (1, 0) maps to (cos, sin), so a positive angle turns +x toward +y; pi/2 sends
// (1, 0) to about (0, 1).
TMatrix TMatrix::CreateRotation(float AAngleRad) {
  TMatrix m;
  float c = std::cos(AAngleRad), s = std::sin(AAngleRad);
  m.m11 = c;
  m.m12 = s;
  m.m21 = -s;
  m.m22 = c;
  return m;
}

TMatrix TMatrix::operator*(const TMatrix& B) const {
  TMatrix r;
  r.m11 = m11 * B.m11 + m12 * B.m21 + m13 * B.m31;
  r.m12 = m11 * B.m12 + m12 * B.m22 + m13 * B.m32;
  r.m13 = m11 * B.m13 + m12 * B.m23 + m13 * B.m33;
  r.m21 = m21 * B.m11 + m22 * B.m21 + m23 * B.m31;
  r.m22 = m21 * B.m12 + m22 * B.m22 + m23 * B.m32;
  r.m23 = m21 * B.m13 + m22 * B.m23 + m23 * B.m33;
  r.m31 = m31 * B.m11 + m32 * B.m21 + m33 * B.m31;
  r.m32 = m31 * B.m12 + m32 * B.m22 + m33 * B.m32;
  r.m33 = m31 * B.m13 + m32 * B.m23 + m33 * B.m33;
  return r;
}

float TMatrix::Determinant() const {
  return m11 * (m22 * m33 - m23 * m32) - m12 * (m21 * m33 - m23 * m31) +
         m13 * (m21 * m32 - m22 * m31);
}

TMatrix TMatrix::Inverse() const {
  float d = Determinant();
  // A determinant below 1e-12 in magnitude counts as singular and returns the identity instead of
  // dividing by it.
  if (std::fabs(d) < 1e-12f) return {};
  TMatrix r;
  // Each entry is the adjugate's entry divided by d; for scaling by 2 and 4, d = 8 and m11 = 4 / 8
  // = 0.5.
  r.m11 = (m22 * m33 - m23 * m32) / d;
  r.m12 = (m13 * m32 - m12 * m33) / d;
  r.m13 = (m12 * m23 - m13 * m22) / d;
  r.m21 = (m23 * m31 - m21 * m33) / d;
  r.m22 = (m11 * m33 - m13 * m31) / d;
  r.m23 = (m13 * m21 - m11 * m23) / d;
  r.m31 = (m21 * m32 - m22 * m31) / d;
  r.m32 = (m12 * m31 - m11 * m32) / d;
  r.m33 = (m11 * m22 - m12 * m21) / d;
  return r;
}

TRectF TransformRect(const TRectF& R, const TMatrix& M) {
  TPointF p[4] = {M.Transform({R.Left, R.Top}), M.Transform({R.Right, R.Top}),
                  M.Transform({R.Left, R.Bottom}), M.Transform({R.Right, R.Bottom})};
  // Starts from the first corner rather than an empty rectangle, so min and max hold for any
  // signs; rotating (0, 0, 1, 1) by 45 degrees gives a wider box.
  TRectF b{p[0].X, p[0].Y, p[0].X, p[0].Y};
  for (const TPointF& q : p) {
    b.Left = std::min(b.Left, q.X);
    b.Top = std::min(b.Top, q.Y);
    b.Right = std::max(b.Right, q.X);
    b.Bottom = std::max(b.Bottom, q.Y);
  }
  return b;
}

}  // namespace fmx
