/*
 * Declares the value types shared by layout and drawing: ARGB colours packed into 32 bits with
 * byte accessors, points, sizes, edge-based rectangles and an affine matrix. It also declares
 * small enums and sets for corners, sides and text layout.
 */
#pragma once
// Geometry and colour types of the UI layer. Coordinates are Single (float) as the framework's,
// so sums and comparisons round the way its users expect; a pixel (x, y) covers [x, x + 1).
#include <cstdint>

#include "platform/rtl/Set.h"

namespace fmx {

using TAlphaColor = uint32_t;  // $AARRGGBB

namespace TAlphaColors {
constexpr TAlphaColor Null = 0x00000000;
constexpr TAlphaColor Black = 0xFF000000;
constexpr TAlphaColor White = 0xFFFFFFFF;
constexpr TAlphaColor Red = 0xFFFF0000;
constexpr TAlphaColor Lime = 0xFF00FF00;
constexpr TAlphaColor Blue = 0xFF0000FF;
constexpr TAlphaColor Gray = 0xFF808080;
constexpr TAlphaColor Silver = 0xFFC0C0C0;
constexpr TAlphaColor Darkgray = 0xFFA9A9A9;
}  // namespace TAlphaColors

// Each channel is one byte of the packed value, with alpha highest; 0xFF808080 gives alpha 255 and
// red, green and blue 128.
constexpr uint8_t AlphaOf(TAlphaColor C) { return uint8_t(C >> 24); }
constexpr uint8_t RedOf(TAlphaColor C) { return uint8_t(C >> 16); }
constexpr uint8_t GreenOf(TAlphaColor C) { return uint8_t(C >> 8); }
constexpr uint8_t BlueOf(TAlphaColor C) { return uint8_t(C); }
// Alpha defaults to opaque, so MakeColor(255, 0, 0) equals TAlphaColors::Red.
constexpr TAlphaColor MakeColor(uint8_t R, uint8_t G, uint8_t B, uint8_t A = 0xFF) {
  return (TAlphaColor(A) << 24) | (TAlphaColor(R) << 16) | (TAlphaColor(G) << 8) | B;
}

struct TPointF {
  float X = 0, Y = 0;
  constexpr TPointF() = default;
  constexpr TPointF(float AX, float AY) : X(AX), Y(AY) {}
  constexpr bool operator==(const TPointF&) const = default;
  constexpr TPointF operator+(TPointF P) const { return {X + P.X, Y + P.Y}; }
  constexpr TPointF operator-(TPointF P) const { return {X - P.X, Y - P.Y}; }
};

struct TSizeF {
  float Width = 0, Height = 0;
  constexpr TSizeF() = default;
  constexpr TSizeF(float W, float H) : Width(W), Height(H) {}
  constexpr bool operator==(const TSizeF&) const = default;
};

struct TRectF {
  // Stored by its edges, so Width and Height go negative when an edge crosses its opposite, and
  // IsEmpty then reports the rectangle as empty.
  float Left = 0, Top = 0, Right = 0, Bottom = 0;
  constexpr TRectF() = default;
  constexpr TRectF(float L, float T, float R, float B) : Left(L), Top(T), Right(R), Bottom(B) {}
  // ({1, 2}, 3, 4) gives edges 1, 2, 4, 6.
  constexpr TRectF(TPointF ATopLeft, float W, float H)
      : Left(ATopLeft.X), Top(ATopLeft.Y), Right(ATopLeft.X + W), Bottom(ATopLeft.Y + H) {}
  constexpr bool operator==(const TRectF&) const = default;

  constexpr float Width() const { return Right - Left; }
  constexpr float Height() const { return Bottom - Top; }
  constexpr TSizeF Size() const { return {Width(), Height()}; }
  constexpr TPointF TopLeft() const { return {Left, Top}; }
  constexpr TPointF BottomRight() const { return {Right, Bottom}; }
  constexpr TPointF CenterPoint() const { return {(Left + Right) / 2, (Top + Bottom) / 2}; }
  // Zero width or height counts as empty, and such a rectangle contains no point.
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Half-open, as the framework's point-in-rectangle test.
  constexpr bool Contains(TPointF P) const {
    return P.X >= Left && P.X < Right && P.Y >= Top && P.Y < Bottom;
  }
  // The comparisons are strict, so (0, 0, 1, 1) and (1, 0, 2, 1), which only share an edge, do not
  // intersect.
  constexpr bool IntersectsWith(const TRectF& R) const {
    return Left < R.Right && R.Left < Right && Top < R.Bottom && R.Top < Bottom;
  }
  constexpr void Offset(float DX, float DY) { Left += DX; Right += DX; Top += DY; Bottom += DY; }
  // Moves each side outward, so the width grows by 2 * DX; negative values shrink the rectangle
  // and can make it empty.
  constexpr void Inflate(float DX, float DY) { Left -= DX; Right += DX; Top -= DY; Bottom += DY; }
  constexpr void SetWidth(float W) { Right = Left + W; }
  constexpr void SetHeight(float H) { Bottom = Top + H; }
  // The common part, or the empty rectangle (0, 0, 0, 0) when they do not meet.
  static constexpr TRectF Intersect(const TRectF& A, const TRectF& B) {
    // Checked first so disjoint rectangles give the zero rectangle rather than one with crossed
    // edges.
    if (!A.IntersectsWith(B)) return {};
    return {A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top,
            A.Right < B.Right ? A.Right : B.Right, A.Bottom < B.Bottom ? A.Bottom : B.Bottom};
  }
  static constexpr TRectF Union(const TRectF& A, const TRectF& B) {
    // An empty rectangle adds nothing to the box; when both are empty, B is returned.
    if (A.IsEmpty()) return B;
    if (B.IsEmpty()) return A;
    return {A.Left < B.Left ? A.Left : B.Left, A.Top < B.Top ? A.Top : B.Top,
            A.Right > B.Right ? A.Right : B.Right, A.Bottom > B.Bottom ? A.Bottom : B.Bottom};
  }
};

// 3 x 3 affine matrix for row vectors: (x, y, 1) * M; A * B applies A first, then B.
struct TMatrix {
  // Defaults to the identity, so TMatrix{} equals Identity(); translation sits in m31 and m32
  // because points are row vectors.
  float m11 = 1, m12 = 0, m13 = 0;
  float m21 = 0, m22 = 1, m23 = 0;
  float m31 = 0, m32 = 0, m33 = 1;

  static constexpr TMatrix Identity() { return {}; }
  // CreateTranslation(5, 0) moves (1, 1) to (6, 1).
  static constexpr TMatrix CreateTranslation(float DX, float DY) {
    TMatrix m;
    m.m31 = DX;
    m.m32 = DY;
    return m;
  }
  static constexpr TMatrix CreateScaling(float SX, float SY) {
    TMatrix m;
    m.m11 = SX;
    m.m22 = SY;
    return m;
  }
  static TMatrix CreateRotation(float AAngleRad);
  TMatrix operator*(const TMatrix& B) const;
  bool operator==(const TMatrix&) const = default;
  // The third column is never read, so no perspective division takes place.
  TPointF Transform(TPointF P) const {
    return {P.X * m11 + P.Y * m21 + m31, P.X * m12 + P.Y * m22 + m32};
  }
  float Determinant() const;
  TMatrix Inverse() const;  // identity when singular
};

// Bounding box of a rectangle's four transformed corners.
TRectF TransformRect(const TRectF& R, const TMatrix& M);

enum class TCorner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };
using TCorners = rtl::TSet<TCorner>;
constexpr TCorners AllCorners{TCorner::TopLeft, TCorner::TopRight, TCorner::BottomLeft,
                              TCorner::BottomRight};
enum class TCornerType : uint8_t { Round, Bevel, InnerRound, InnerLine };
enum class TSide : uint8_t { Top, Left, Bottom, Right };
using TSides = rtl::TSet<TSide>;
constexpr TSides AllSides{TSide::Top, TSide::Left, TSide::Bottom, TSide::Right};

enum class TTextAlign : uint8_t { Center, Leading, Trailing };
enum class TTextTrimming : uint8_t { None, Character, Word };
enum class TFillTextFlag : uint8_t { RightToLeft };
using TFillTextFlags = rtl::TSet<TFillTextFlag>;

}  // namespace fmx
