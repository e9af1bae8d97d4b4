#include "controls/FMX.QUVBitmap.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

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

// The region of similar colour, grown breadth first over flat masks with a queue that is
// compacted as it is read, so memory stays in proportion to the frontier.
class TRegionGrower {
 public:
  TRegionGrower(const TBitmapData& AData, int AStride) : FData(AData), FStride(AStride) {}

  void Grow(int X, int Y, float ALimit, std::vector<uint8_t>& AMask) {
    const TAlphaColor ref = FData.GetPixel(X, Y);
    const int rb = BlueOf(ref), rg = GreenOf(ref), rr = RedOf(ref);
    const int w = FData.Width, h = FData.Height;
    auto similar = [&](int AX, int AY) {
      const TAlphaColor c = FData.GetPixel(AX, AY);
      return float(std::abs(BlueOf(c) - rb)) <= ALimit && float(std::abs(GreenOf(c) - rg)) <= ALimit &&
             float(std::abs(RedOf(c) - rr)) <= ALimit;
    };
    std::vector<int32_t> queue;
    queue.reserve(4096);
    size_t head = 0;
    queue.push_back(Y * w + X);
    auto visit = [&](int AX, int AY) {
      uint8_t& m = AMask[size_t(AY) * FStride + AX];
      if (m || !similar(AX, AY)) return;
      m = 1;
      queue.push_back(AY * w + AX);
    };
    while (head < queue.size()) {
      const int p = queue[head++];
      const int px = p % w, py = p / w;
      if (px + 1 < w) visit(px + 1, py);
      if (px > 0) visit(px - 1, py);
      if (py + 1 < h) visit(px, py + 1);
      if (py > 0) visit(px, py - 1);
      if (head > 65536 && head * 2 > queue.size()) {
        queue.erase(queue.begin(), queue.begin() + ptrdiff_t(head));
        head = 0;
      }
    }
  }

 private:
  const TBitmapData& FData;
  int FStride;
};

struct TVertex {
  TPointF Point;
  bool Removable;
};

constexpr int kDX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kDY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

std::vector<TVertex> TraceOutline(const std::vector<uint8_t>& AGrown, int AStride, int W, int H) {
  std::vector<TVertex> result;
  int sx = -1, sy = -1;
  for (int y = 0; y < H && sx < 0; ++y)
    for (int x = 0; x < W; ++x)
      if (AGrown[size_t(y) * AStride + x]) {
        sx = x;
        sy = y;
        break;
      }
  if (sx < 0) return result;
  int x = sx, y = sy, search = 0, previous = -1;
  for (int steps = 0; steps < 1000001; ++steps) {
    int found = -1;
    for (int k = 0; k < 8; ++k) {
      const int d = (search + k) % 8;
      const int nx = x + kDX[d], ny = y + kDY[d];
      if (nx >= 0 && ny >= 0 && nx < W && ny < H && AGrown[size_t(ny) * AStride + nx]) {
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
  const int w = data.Width, h = data.Height, stride = w + 5;
  std::vector<uint8_t> region(size_t(stride) * (h + 5), 0);
  TRegionGrower(data, stride).Grow(int(rx), int(ry), Tolerance * 150, region);
  data = {};

  std::vector<uint8_t> grown(region.size(), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!region[size_t(y) * stride + x]) continue;
      const size_t i = size_t(y) * stride + x;
      grown[i] = grown[i + 1] = grown[i + stride] = 1;
      if (x > 0) grown[i - 1] = 1;
      if (y > 0) grown[i - stride] = 1;
    }
  region = {};

  std::vector<TVertex> vertices = TraceOutline(grown, stride, w, h);
  const float threshold = (DensityMax - DensityValue + 5) / DensityMax * 3;
  // A threshold that divides by zero or is no number leaves the outline as traced.
  if (DensityMax > 0 && std::isfinite(threshold)) Simplify(vertices, threshold);
  TPolygon result;
  result.reserve(vertices.size());
  for (const TVertex& v : vertices) result.push_back(v.Point);
  return result;
}
