/*
 * Wraps a QTimer that is created the first time the timer should run. Update decides after each
 * change of Enabled, Interval or loading state whether the timer runs. Each timeout calls
 * DoOnTimer, and any exception it throws goes to the application's handler.
 */
#include "platform/fmx/Timer.h"

#include <QTimer>

#include "platform/fmx/Application.h"
#include "platform/fmx/QtBridge.h"

namespace fmx {

struct TTimer::TImpl {
  std::unique_ptr<QTimer> Timer;
};

TTimer::TTimer(rtl::TComponent* AOwner) : TFmxObject(AOwner), F(std::make_unique<TImpl>()) {
  Update();
}

TTimer::~TTimer() { F->Timer.reset(); }

void TTimer::SetEnabled(bool AValue) {
  if (FEnabled == AValue) return;
  FEnabled = AValue;
  Update();
}

void TTimer::SetInterval(uint32_t AValue) {
  if (FInterval == AValue) return;
  FInterval = AValue;
  Update();
}

void TTimer::Loaded() {
  TFmxObject::Loaded();
  Update();
}

void TTimer::Update() {
  // The timer stays stopped while the component is loading or designing, so streamed properties
  // cannot start it early; Loaded calls Update again to start it.
  bool run = FEnabled && FInterval > 0 && !ComponentState().Contains(rtl::csLoading) &&
             !ComponentState().Contains(rtl::csDesigning);
  if (!run) {
    if (F->Timer) F->Timer->stop();
    return;
  }
  if (!F->Timer) {
    EnsureQtApplication();
    F->Timer = std::make_unique<QTimer>();
    F->Timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(F->Timer.get(), &QTimer::timeout, [this] {
      try {
        DoOnTimer();
      } catch (...) {
        Application().HandleException(this);
      }
    });
  }
  F->Timer->start(int(FInterval));
}

void TTimer::DoOnTimer() {
  if (OnTimer) OnTimer(this);
}

}  // namespace fmx
