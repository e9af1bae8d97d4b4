#pragma once
// TTextSettingsInfo: a text control's text settings: the defaults its look gives, the
// user's, and the resulting ones (the defaults where StyledSettings leave a setting to the
// look, the user's otherwise; "Other" covers alignment, wrapping and trimming). A change to
// the defaults, the user's settings or StyledSettings works the result out again, with a
// hook before and after.
#include "platform/fmx/Shapes.h"

namespace fmx {

class TTextSettingsInfo {
 public:
  explicit TTextSettingsInfo(rtl::TObject* AOwner);
  virtual ~TTextSettingsInfo() = default;
  TTextSettingsInfo(const TTextSettingsInfo&) = delete;
  TTextSettingsInfo& operator=(const TTextSettingsInfo&) = delete;

  rtl::TObject* Owner() const { return FOwner; }
  TTextSettings& DefaultTextSettings() { return FDefault; }
  TTextSettings& TextSettings() { return FUser; }
  const TTextSettings& ResultingTextSettings() const { return FResulting; }
  TStyledSettings StyledSettings() const { return FStyled; }
  void SetStyledSettings(TStyledSettings AValue);
  void RecalculateResulting();

 protected:
  virtual void DoBeforeCalculate() {}
  virtual void DoCalculatedTextSettings() {}

 private:
  rtl::TObject* FOwner;
  TTextSettings FDefault, FUser, FResulting;
  TStyledSettings FStyled = AllStyledSettings;
};

}  // namespace fmx
