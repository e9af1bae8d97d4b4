/*
 * Tests TRectF containment, intersection and union, and TMatrix composition, inversion, rotation
 * and rectangle transforms.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/fmx/Types.h"

namespace fmx {
namespace {

// The left and top edges count as inside and the right and bottom edges do not, so (3, 2) is
// outside while (2.999, 2.999) is inside.
TEST(GeometryTest, PointInRectIsHalfOpen) {
  const TRectF r(1, 1, 3, 3);
  struct TCase {
    TPointF P;
    bool Inside;
  };
  const TCase cases[] = {{{1, 1}, true},       {{2.999f, 2.999f}, true}, {{3, 2}, false},
                         {{2, 3}, false},      {{0.999f, 2}, false},     {{1, 2.5f}, true}};
  for (const TCase& c : cases) EXPECT_EQ(r.Contains(c.P), c.Inside) << c.P.X << "," << c.P.Y;
}

TEST(GeometryTest, IntersectAndUnion) {
  EXPECT_EQ(TRectF::Intersect({0, 0, 10, 10}, {5, 5, 20, 20}), TRectF(5, 5, 10, 10));
  // Rectangles that only touch have nothing in common: the result is all zero.
  EXPECT_EQ(TRectF::Intersect({0, 0, 10, 10}, {10, 0, 20, 10}), TRectF());
  EXPECT_EQ(TRectF::Union({0, 0, 1, 1}, {5, 5, 6, 7}), TRectF(0, 0, 6, 7));
  // An all-zero rectangle adds nothing to a union.
  EXPECT_EQ(TRectF::Union({}, {5, 5, 6, 7}), TRectF(5, 5, 6, 7));
}

TEST(GeometryTest, MatrixComposesInApplicationOrder) {
  // Scale first, then translate: (1, 1) -> (2, 3) -> (12, 23).
  TMatrix m = TMatrix::CreateScaling(2, 3) * TMatrix::CreateTranslation(10, 20);
  EXPECT_EQ(m.Transform({1, 1}), TPointF(12, 23));
  TPointF back = m.Inverse().Transform({12, 23});
  EXPECT_FLOAT_EQ(back.X, 1);
  EXPECT_FLOAT_EQ(back.Y, 1);
  TMatrix rot = TMatrix::CreateRotation(float(M_PI / 2));
  TPointF p = rot.Transform({1, 0});
  // A quarter turn maps (1, 0) to (0, 1); the tolerance absorbs float error in the sine and
  // cosine.
  EXPECT_NEAR(p.X, 0, 1e-6);
  EXPECT_NEAR(p.Y, 1, 1e-6);
  // The corners (0, 0) and (2, 1) map to (10, 20) and (14, 23) under m, giving the bounding
  // rectangle.
  EXPECT_EQ(TransformRect({0, 0, 2, 1}, m), TRectF(10, 20, 14, 23));
}

TEST(GeometryTest, SingularMatrixInvertsToIdentity) {
  // A zero scale has no inverse; Inverse then returns the identity.
  EXPECT_EQ(TMatrix::CreateScaling(0, 1).Inverse(), TMatrix::Identity());
}

}  // namespace
}  // namespace fmx
