#pragma once
// TTimer: calls OnTimer every Interval milliseconds on the main thread while Enabled, as long
// as the application handles events.
#include <cstdint>
#include <memory>

#include "platform/fmx/Controls.h"
#include "platform/fmx/FmxObject.h"

namespace fmx {

class TTimer : public TFmxObject {
  QUV_CLASS(TTimer, TFmxObject)
 public:
  explicit TTimer(rtl::TComponent* AOwner);
  ~TTimer() override;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  uint32_t Interval() const { return FInterval; }
  // 0 stops the timer until another interval is set.
  void SetInterval(uint32_t AValue);
  TNotifyEvent OnTimer;

 protected:
  virtual void DoOnTimer();
  void Loaded() override;

 private:
  void Update();
  struct TImpl;
  std::unique_ptr<TImpl> F;
  bool FEnabled = true;
  uint32_t FInterval = 1000;
};

}  // namespace fmx
