/*
 * Builds the resulting settings by starting from a copy of the user's settings and overwriting
 * each group that the styled-settings set marks with its default value. It then stores the copy
 * and calls the after hook.
 */
#include "platform/fmx/TextSettingsInfo.h"

namespace fmx {

TTextSettingsInfo::TTextSettingsInfo(rtl::TObject* AOwner) : FOwner(AOwner) {
  // A change to either source recomputes the result, so FResulting always follows the latest
  // defaults and user settings.
  FDefault.OnChanged = [this] { RecalculateResulting(); };
  FUser.OnChanged = [this] { RecalculateResulting(); };
}

void TTextSettingsInfo::SetStyledSettings(TStyledSettings AValue) {
  FStyled = AValue;
  RecalculateResulting();
}

void TTextSettingsInfo::RecalculateResulting() {
  DoBeforeCalculate();
  TTextSettings r = FUser;
  // Family, size and style are edited on a copy of the font, which is then assigned into r in one
  // step.
  TFont f = FUser.Font();
  if (FStyled.Contains(TStyledSetting::Family)) f.SetFamily(FDefault.Font().Family());
  if (FStyled.Contains(TStyledSetting::Size)) f.SetSize(FDefault.Font().Size());
  if (FStyled.Contains(TStyledSetting::Style)) f.SetStyle(FDefault.Font().Style());
  r.Font() = f;
  if (FStyled.Contains(TStyledSetting::FontColor)) r.SetFontColor(FDefault.FontColor());
  if (FStyled.Contains(TStyledSetting::Other)) {
    r.SetHorzAlign(FDefault.HorzAlign());
    r.SetVertAlign(FDefault.VertAlign());
    r.SetWordWrap(FDefault.WordWrap());
    r.SetTrimming(FDefault.Trimming());
  }
  FResulting = r;
  DoCalculatedTextSettings();
}

}  // namespace fmx
