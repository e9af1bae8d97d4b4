#include "controls/FMX.QUVBitmap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/fmx/Canvas.h"
#include "platform/rtl/ClassRegistry.h"

using namespace fmx;

namespace {

const bool GClassRegistered = [] {
  rtl::RegisterClass<TQUVFMXBitmap>();
  return true;
}();

}  // namespace

TQUVFMXCustomBitmap::TQUVFMXCustomBitmap(rtl::TComponent* AOwner)
    : TQUVFMXBaseShape(AOwner), FBitmap(std::make_unique<TBitmap>()) {
  FBitmap->OnChange = [this] { BitmapChanged(); };
  SetClipChildren(true);
}

TQUVFMXCustomBitmap::~TQUVFMXCustomBitmap() {
  FBitmap->OnChange = nullptr;
  SetLinkedImage(nullptr);
  SetBitmapContainer(nullptr);
}

std::string TQUVFMXCustomBitmap::Version() const {
  return TQUVFMXComponentHelper::GetVersionNumber(1, 5, 1, 0);
}

std::shared_ptr<const TBitmap> TQUVFMXCustomBitmap::GetBitmap() const {
  // The linked and the own bitmap live as long as their holders: shared without ownership.
  if (FLinkedImage && !FLinkedImage->Bitmap().IsEmpty())
    return std::shared_ptr<const TBitmap>(std::shared_ptr<void>(), &FLinkedImage->Bitmap());
  if (!FBitmap->IsEmpty()) return std::shared_ptr<const TBitmap>(std::shared_ptr<void>(), FBitmap.get());
  if (FBitmapContainer && !FBitmapName.empty()) return FBitmapContainer->FindBitmap(FBitmapName);
  return nullptr;
}

void AspectFitSize(float ow, float oh, float nw, float nh, bool AStretch, float& w, float& h) {
  if (ow <= 0 || oh <= 0 || nw <= 0 || nh <= 0) {
    w = 0;
    h = 0;
  } else if (ow < nw && oh < nh && !AStretch) {
    w = ow;
    h = oh;
  } else if (nw / nh > ow / oh) {
    h = nh;
    w = nh * ow / oh;
  } else {
    w = nw;
    h = nw * oh / ow;
  }
}

void TQUVFMXCustomBitmap::GetAspectSize(float& x, float& y, float& w, float& h, float ow,
                                        float oh, float nw, float nh) const {
  (void)x;
  (void)y;
  if (FAspectRatio) {
    AspectFitSize(ow, oh, nw, nh, FStretch, w, h);
    return;
  }
  if (FStretch) {
    w = nw;
    h = nh;
    return;
  }
  w = ow;
  h = oh;
  if (!FCropping) return;
  const float cw = Width(), ch = Height();
  if (oh <= ow && ow > 0) {
    h = cw * oh / ow;
    w = cw;
  } else if (oh > 0) {
    w = ch * ow / oh;
    h = ch;
  }
  const float r = h == 0 ? 1 : w / h;
  const float c = ch == 0 ? 1 : cw / ch;
  // A picture 0 wide would be cropped to an infinite height.
  if (r == 0 || !std::isfinite(r)) {
    w = 0;
    h = 0;
  } else if (r < 1 || r < c) {
    w = cw;
    h = cw / r;
  } else {
    w = r * ch;
    h = ch;
  }
}

TRectF TQUVFMXCustomBitmap::DestinationRect(const TBitmap& APicture) const {
  float x = 0, y = 0, w = 0, h = 0;
  GetAspectSize(x, y, w, h, float(APicture.Width()), float(APicture.Height()), Width(), Height());
  if (FCenter || FCropping) {
    x = (Width() - w) / 2;
    y = (Height() - h) / 2;
  }
  return {x, y, x + w, y + h};
}

TRectF TQUVFMXCustomBitmap::GetPaintRectangle() const {
  auto picture = GetBitmap();
  return picture ? DestinationRect(*picture) : TRectF();
}

void TQUVFMXCustomBitmap::Paint() {
  auto picture = GetBitmap();
  if (!picture) return;
  TRectF r = DestinationRect(*picture);
  const float x = std::nearbyint(r.Left), y = std::nearbyint(r.Top);
  Canvas()->DrawBitmap(*picture, picture->BoundsF(), TRectF(x, y, x + r.Width(), y + r.Height()),
                       AbsoluteOpacity(), FHighSpeed);
}

std::unique_ptr<TBitmap> TQUVFMXCustomBitmap::GetPaintBitmap() {
  const float w = std::nearbyint(Width()), h = std::nearbyint(Height());
  if (!(w >= 1 && h >= 1 && w <= TBitmap::MaxDimension && h <= TBitmap::MaxDimension &&
        double(w) * h <= double(TBitmap::MaxPixels)))
    return nullptr;
  return MakeScreenshot();
}

void TQUVFMXCustomBitmap::Clear() { FBitmap->SetSize(0, 0); }

TPolygon TQUVFMXCustomBitmap::MagicWand(float X, float Y, float Tolerance, float DensityValue,
                                        float DensityMax) {
  std::unique_ptr<TBitmap> painted = GetPaintBitmap();
  if (!painted) return {};
  return GetMagicWandPolygon(*painted, X, Y, Tolerance, DensityValue, DensityMax);
}

void TQUVFMXCustomBitmap::SetBitmapContainer(TQUVFMXBitmapContainer* AValue) {
  if (FBitmapContainer && FBitmapContainer != AValue) FBitmapContainer->RemoveFreeNotification(this);
  FBitmapContainer = AValue;
  if (AValue) AValue->FreeNotification(this);
  Repaint();
}

void TQUVFMXCustomBitmap::SetLinkedImage(TImage* AValue) {
  if (FLinkedImage && FLinkedImage != AValue) FLinkedImage->RemoveFreeNotification(this);
  FLinkedImage = AValue;
  if (AValue) AValue->FreeNotification(this);
  Repaint();
}

void TQUVFMXCustomBitmap::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TQUVFMXBaseShape::Notification(AComponent, AOperation);
  if (AOperation != rtl::opRemove) return;
  if (AComponent == FBitmapContainer) {
    FBitmapContainer = nullptr;
    Repaint();
  }
  if (AComponent == FLinkedImage) {
    FLinkedImage = nullptr;
    Repaint();
  }
}

void TQUVFMXCustomBitmap::SetBitmapName(const std::string& AValue) {
  FBitmapName = AValue;
  Repaint();
}

void TQUVFMXCustomBitmap::SetStretch(bool AValue) {
  FStretch = AValue;
  Repaint();
}

void TQUVFMXCustomBitmap::SetBitmap(const TBitmap& AValue) { *FBitmap = AValue; }

void TQUVFMXCustomBitmap::SetCropping(bool AValue) {
  FCropping = AValue;
  Repaint();
}

void TQUVFMXCustomBitmap::SetCenter(bool AValue) {
  FCenter = AValue;
  Repaint();
}

void TQUVFMXCustomBitmap::SetAutoSize(bool AValue) {
  FAutoSize = AValue;
  if (FAutoSize)
    if (auto picture = GetBitmap(); picture && !picture->IsEmpty())
      SetSize(float(picture->Width()), float(picture->Height()));
  Repaint();
}

void TQUVFMXCustomBitmap::SetAspectRatio(bool AValue) {
  FAspectRatio = AValue;
  Repaint();
}

void TQUVFMXCustomBitmap::SetHighSpeed(bool AValue) {
  FHighSpeed = AValue;
  Repaint();
}

void TQUVFMXCustomBitmap::BitmapChanged() {
  if (OnBitmapChanged) OnBitmapChanged(this);
  Repaint();
}

void TQUVFMXCustomBitmap::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  struct TReset {
    TShiftState& S;
    ~TReset() { S = {}; }
  } reset{FShiftState};
  FShiftState = Shift;
  TQUVFMXBaseShape::MouseUp(Button, Shift, X, Y);
}

// ---- Magic wand

namespace {

// One bit a pixel, each row in whole 64-bit words (2 MiB at 4096²), all clear at first, in
// words that its user keeps.
class TPixelMask {
 public:
  TPixelMask(std::vector<uint64_t>& AWords, int AWidth, int AHeight)
      : FWidth(AWidth), FHeight(AHeight), FWords((AWidth + 63) / 64), FBits(AWords) {
    FBits.assign(size_t(FWords) * size_t(AHeight), 0);
  }

  // A row's words, pixel x at bit x % 64 of word x / 64.
  const uint64_t* Row(int Y) const { return FBits.data() + size_t(Y) * size_t(FWords); }
  uint64_t* Row(int Y) { return FBits.data() + size_t(Y) * size_t(FWords); }
  // Only for a pixel inside the mask.
  bool At(int X, int Y) const { return Row(Y)[X >> 6] >> (X & 63) & 1; }
  // False outside the mask.
  bool Test(int X, int Y) const { return X >= 0 && Y >= 0 && X < FWidth && Y < FHeight && At(X, Y); }

  // Sets pixels AFrom to ATo (both included) of row Y.
  void SetSpan(int Y, int AFrom, int ATo) {
    uint64_t* row = Row(Y);
    const int first = AFrom >> 6, last = ATo >> 6;
    const uint64_t head = ~uint64_t(0) << (AFrom & 63), tail = ~uint64_t(0) >> (63 - (ATo & 63));
    if (first == last) {
      row[first] |= head & tail;
      return;
    }
    row[first] |= head;
    for (int k = first + 1; k < last; ++k) row[k] = ~uint64_t(0);
    row[last] |= tail;
  }

  // The run of marked pixels of row Y around the marked pixel X: AFrom to ATo, both included.
  void RunAround(int X, int Y, int& AFrom, int& ATo) const {
    const uint64_t* row = Row(Y);
    int k = X >> 6;
    uint64_t gaps = ~row[k] & ((uint64_t(1) << (X & 63)) - 1);
    while (!gaps && k > 0) gaps = ~row[--k];
    AFrom = gaps ? k * 64 + 64 - std::countl_zero(gaps) : 0;
    k = X >> 6;
    gaps = ~row[k] & (~uint64_t(0) << (X & 63));
    while (!gaps && k + 1 < FWords) gaps = ~row[++k];
    ATo = std::min(gaps ? k * 64 + std::countr_zero(gaps) - 1 : FWords * 64 - 1, FWidth - 1);
  }

  // Calls AOnStart(x) for the first pixel of each run of pixels of row Y, AFrom to ATo (both
  // included), that are marked here and not in AExcept.
  template <typename F>
  void ForEachRunStart(int Y, int AFrom, int ATo, const TPixelMask& AExcept, F AOnStart) const {
    const uint64_t* row = Row(Y);
    const uint64_t* except = AExcept.Row(Y);
    uint64_t previous = 0;
    for (int k = AFrom >> 6; k <= ATo >> 6; ++k) {
      uint64_t open = row[k] & ~except[k];
      if (k == AFrom >> 6) open &= ~uint64_t(0) << (AFrom & 63);
      if (k == ATo >> 6) open &= ~uint64_t(0) >> (63 - (ATo & 63));
      for (uint64_t starts = open & ~(open << 1 | previous >> 63); starts; starts &= starts - 1)
        AOnStart(k * 64 + std::countr_zero(starts));
      previous = open;
    }
  }

  // Marks the four neighbours inside the mask of every marked pixel, row by row in place.
  void Grow() {
    std::vector<uint64_t> above(size_t(FWords), 0), current(size_t(FWords), 0);
    for (int y = 0; y < FHeight; ++y) {
      uint64_t* row = Row(y);
      std::copy(row, row + FWords, current.begin());
      const uint64_t* below = y + 1 < FHeight ? Row(y + 1) : nullptr;
      for (int k = 0; k < FWords; ++k) {
        const uint64_t c = current[size_t(k)];
        const uint64_t fromLeft = c << 1 | (k > 0 ? current[size_t(k) - 1] >> 63 : 0);
        const uint64_t fromRight = c >> 1 | (k + 1 < FWords ? current[size_t(k) + 1] << 63 : 0);
        row[k] = c | fromLeft | fromRight | above[size_t(k)] | (below ? below[k] : 0);
      }
      if (FWidth & 63) row[FWords - 1] &= ~uint64_t(0) >> (64 - (FWidth & 63));
      above.swap(current);
    }
  }

  // The first marked pixel scanning rows from the top, each row from the left.
  bool FindFirst(int& X, int& Y) const {
    for (int y = 0; y < FHeight; ++y)
      for (int k = 0; k < FWords; ++k)
        if (const uint64_t word = Row(y)[k]) {
          X = k * 64 + std::countr_zero(word);
          Y = y;
          return true;
        }
    return false;
  }

 private:
  int FWidth, FHeight, FWords;
  std::vector<uint64_t>& FBits;
};

// Whether a pixel's blue, green and red each differ from the reference colour's by at most
// the limit (alpha is not compared).
class TSimilarity {
 public:
  TSimilarity(TAlphaColor ARef, int ALimit) : FRef(ARef), FLimit(ALimit) {}

  bool Pixel(TAlphaColor C) const {
    return Near(BlueOf(C), BlueOf(FRef)) & Near(GreenOf(C), GreenOf(FRef)) & Near(RedOf(C), RedOf(FRef));
  }

  // 64 pixels from APixels, the first at bit 0.
  uint64_t Word(const TAlphaColor* APixels) const {
    uint64_t bits = 0;
#if defined(__SSE2__)
    // Four pixels a step: byte differences saturate, so each is within the limit when
    // subtracting the limit leaves zero.
    const __m128i ref = _mm_set1_epi32(int(FRef)), limit = _mm_set1_epi8(char(FLimit));
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF), zero = _mm_setzero_si128();
    for (int i = 0; i < 64; i += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(APixels + i));
      const __m128i difference = _mm_or_si128(_mm_subs_epu8(p, ref), _mm_subs_epu8(ref, p));
      const __m128i over = _mm_and_si128(_mm_subs_epu8(difference, limit), colour);
      const int within = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(over, zero)));
      bits |= uint64_t(within) << i;
    }
#else
    for (int i = 0; i < 64; ++i) bits |= uint64_t(Pixel(APixels[i])) << i;
#endif
    return bits;
  }

 private:
  bool Near(int A, int B) const { return unsigned(A - B + FLimit) <= unsigned(2 * FLimit); }

  TAlphaColor FRef;
  int FLimit;  // 0 to 255
};

// Marks the similar pixels of row Y in AMask.
void MarkSimilarRow(const TBitmapData& AData, const TSimilarity& ASimilarity, int Y, TPixelMask& AMask) {
  const int whole = AData.Width / 64 * 64;
  const TAlphaColor* pixels = AData.Row(Y);
  uint64_t* words = AMask.Row(Y);
  for (int x = 0; x < whole; x += 64) words[x / 64] = ASimilarity.Word(pixels + x);
  for (int x = whole; x < AData.Width; ++x)
    words[x / 64] |= uint64_t(ASimilarity.Pixel(pixels[x])) << (x % 64);
}

// The 4-connected region of similar pixels around the start pixel, filled run by run with a
// growable stack, a word of pixels at a time. A row's similar pixels are worked out when the
// fill first reaches it, while the fill's rows are in cache. The start pixel joins only
// through a similar neighbour, so without one the region is empty.
void GrowRegion(const TBitmapData& AData, int X, int Y, float ALimit, TPixelMask& ARegion,
                TPixelMask& ASimilar) {
  if (!(ALimit >= 0)) return;
  // Channel differences are whole numbers: the limit's whole part makes the same test.
  const TSimilarity similarity(AData.GetPixel(X, Y), ALimit >= 255 ? 255 : int(ALimit));
  std::vector<uint8_t> marked(size_t(AData.Height), 0);
  auto reach = [&](int AY) {
    if (AY < 0 || AY >= AData.Height || marked[size_t(AY)]) return;
    MarkSimilarRow(AData, similarity, AY, ASimilar);
    marked[size_t(AY)] = 1;
  };
  for (int y = Y - 1; y <= Y + 1; ++y) reach(y);
  const TPixelMask& similar = ASimilar;
  if (!similar.Test(X + 1, Y) && !similar.Test(X - 1, Y) && !similar.Test(X, Y + 1) && !similar.Test(X, Y - 1))
    return;
  struct TSeed {
    int X, Y;
  };
  std::vector<TSeed> seeds{{X, Y}};
  while (!seeds.empty()) {
    const TSeed seed = seeds.back();
    seeds.pop_back();
    // A run of similar pixels is filled whole, so a marked seed lies in a filled run.
    if (ARegion.At(seed.X, seed.Y)) continue;
    int from = 0, to = 0;
    similar.RunAround(seed.X, seed.Y, from, to);
    ARegion.SetSpan(seed.Y, from, to);
    for (const int y : {seed.Y - 1, seed.Y + 1})
      if (y >= 0 && y < AData.Height) {
        reach(y);
        similar.ForEachRunStart(y, from, to, ARegion, [&](int AX) { seeds.push_back({AX, y}); });
      }
  }
}

struct TVertex {
  TPointF Point;
  bool Removable;
};

constexpr int kDX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

std::vector<TVertex> TraceOutline(const TPixelMask& AGrown) {
  std::vector<TVertex> result;
  int sx = 0, sy = 0;
  if (!AGrown.FindFirst(sx, sy)) return result;
  int x = sx, y = sy, search = 0, previous = -1;
  for (int steps = 0; steps < 1000001; ++steps) {
    int found = -1;
    for (int k = 0; k < 8; ++k) {
      const int d = (search + k) % 8;
      if (AGrown.Test(x + kDX[d], y + kDY[d])) {
        found = d;
        break;
      }
    }
    if (found < 0) break;
    if (found != previous) result.push_back({{float(x), float(y)}, true});
    if ((found - previous + 8) % 8 > 1 && !result.empty()) result.back().Removable = false;
    x += kDX[found];
    y += kDY[found];
    previous = found;
    search = (found + 5) % 8 + 1;
    if (x == sx && y == sy) break;
  }
  return result;
}

void Simplify(std::vector<TVertex>& AVertices, float AThreshold) {
  std::vector<uint8_t> kept;
  for (bool removed = true; removed;) {
    removed = false;
    const size_t n = AVertices.size();
    kept.assign(n, 1);
    for (size_t i = 0; i + 2 < n; ++i) {
      if (!kept[i] || !AVertices[i + 1].Removable) continue;
      const TPointF a = AVertices[i].Point, b = AVertices[i + 1].Point, c = AVertices[i + 2].Point;
      bool near;
      if (std::fabs(c.X - a.X) < 0.0000001f) {
        near = std::fabs(b.X - a.X) < AThreshold;
      } else {
        const float m = -(c.Y - a.Y) / (c.X - a.X);
        const float k = -a.Y - m * a.X;
        near = std::fabs(m * b.X + b.Y + k) / std::sqrt(m * m + 1) < AThreshold;
      }
      if (near) {
        kept[i + 1] = 0;
        removed = true;
      }
    }
    size_t out = 0;
    for (size_t i = 0; i < n; ++i)
      if (kept[i]) AVertices[out++] = AVertices[i];
    AVertices.resize(out);
  }
}

}  // namespace

TPolygon GetMagicWandPolygon(const TBitmap& ABitmap, float X, float Y, float Tolerance,
                             float DensityValue, float DensityMax) {
  // The start point is checked as a float, before it becomes an int.
  if (!std::isfinite(X) || !std::isfinite(Y)) return {};
  const float rx = std::nearbyint(X), ry = std::nearbyint(Y);
  if (rx < 0 || ry < 0 || rx >= float(ABitmap.Width()) || ry >= float(ABitmap.Height())) return {};
  TBitmapData data;
  if (!ABitmap.MapRead(data)) return {};
  // The masks' words stay with the thread from call to call: fresh pages cost more than the
  // wand's own work.
  thread_local std::vector<uint64_t> regionWords, similarWords;
  TPixelMask region(regionWords, data.Width, data.Height), similar(similarWords, data.Width, data.Height);
  GrowRegion(data, int(rx), int(ry), Tolerance * 150, region, similar);
  data = {};
  region.Grow();
  std::vector<TVertex> vertices = TraceOutline(region);
  const float threshold = (DensityMax - DensityValue + 5) / DensityMax * 3;
  // A threshold that divides by zero or is no number leaves the outline as traced.
  if (DensityMax > 0 && std::isfinite(threshold)) Simplify(vertices, threshold);
  TPolygon result;
  result.reserve(vertices.size());
  for (const TVertex& v : vertices) result.push_back(v.Point);
  return result;
}
