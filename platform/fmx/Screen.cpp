/*
 * Reports the primary screen's scale and size through Qt, making sure the Qt application exists
 * first. A positive scale override set by tests makes GetScreenScale return that value without
 * touching Qt; 0 or less falls back to the screen.
 */
#include "platform/fmx/Screen.h"

#include <QGuiApplication>
#include <QScreen>

#include "platform/fmx/QtBridge.h"

namespace fmx {

namespace {
float GScaleOverride = 0;
}

void TScreenService::SetScreenScaleOverride(float AScale) { GScaleOverride = AScale; }

float TScreenService::GetScreenScale() {
  if (GScaleOverride > 0) return GScaleOverride;
  EnsureQtApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? float(s->devicePixelRatio()) : 1.0f;
}

TSizeF TScreenService::GetScreenSize() {
  EnsureQtApplication();
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? TSizeF(float(s->size().width()), float(s->size().height())) : TSizeF();
}

}  // namespace fmx
