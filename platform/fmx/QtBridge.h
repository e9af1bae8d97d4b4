#pragma once
// Internal to platform/fmx: conversions between the framework's value types and Qt's.
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <string>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/Types.h"

namespace fmx {

// Brings up the Qt application when it is not up yet (main thread only).
void EnsureQtApplication();

struct TBitmapAccess {
  static QImage& Image(TBitmap& ABitmap);
  static const QImage& Image(const TBitmap& ABitmap);
};

// Every image the framework paints on has this resolution, so that a font size in logical
// pixels gives the same glyphs on a bitmap and in a window.
constexpr int kDotsPerMeter = 3780;  // 96 dpi
constexpr double kPointsPerPixel = 72.0 / 96.0;
QImage NewImage(int AWidth, int AHeight);
// A 1 x 1 image of the framework's resolution that text is measured against.
QPaintDevice* MeasureDevice();

inline QColor ToQColor(TAlphaColor C) {
  return QColor(RedOf(C), GreenOf(C), BlueOf(C), AlphaOf(C));
}
inline TAlphaColor FromQColor(const QColor& C) {
  return MakeColor(uint8_t(C.red()), uint8_t(C.green()), uint8_t(C.blue()), uint8_t(C.alpha()));
}
inline QRectF ToQRectF(const TRectF& R) { return QRectF(R.Left, R.Top, R.Width(), R.Height()); }
inline QPointF ToQPointF(TPointF P) { return QPointF(P.X, P.Y); }
inline QTransform ToQTransform(const TMatrix& M) {
  return QTransform(M.m11, M.m12, M.m13, M.m21, M.m22, M.m23, M.m31, M.m32, M.m33);
}
inline QString ToQString(const std::string& S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }
inline std::string FromQString(const QString& S) { return S.toUtf8().toStdString(); }

QFont ToQFont(const TFont& AFont);
// A brush for filling ARect: gradients are laid over it, a bitmap tiles from its top-left
// corner (the canvas draws the other wrap modes itself).
QBrush ToQBrush(const TBrush& ABrush, const QRectF& ARect);
QPen ToQPen(const TStrokeBrush& AStroke, const QRectF& ARect);
QPainterPath ToQPainterPath(const TPathData& APath);

}  // namespace fmx
