// Text-settings info: the result takes each setting from the defaults while StyledSettings
// name it, from the user's settings otherwise, and is worked out again on every change.
#include <gtest/gtest.h>

#include "platform/fmx/TextSettingsInfo.h"

namespace fmx {
namespace {

// Counts the two calculation hooks. The check in DoCalculatedTextSettings requires each pass to
// open with exactly one unmatched DoBeforeCalculate.
class TCountingInfo : public TTextSettingsInfo {
 public:
  using TTextSettingsInfo::TTextSettingsInfo;
  int Before = 0, After = 0;

 protected:
  void DoBeforeCalculate() override { ++Before; }
  void DoCalculatedTextSettings() override {
    EXPECT_EQ(Before, After + 1);
    ++After;
  }
};

TEST(TextSettingsInfoTest, ResultTakesStyledSettingsFromTheDefaults) {
  TCountingInfo info(nullptr);
  info.DefaultTextSettings().Font().SetSize(20);
  info.DefaultTextSettings().SetFontColor(TAlphaColors::Red);
  info.DefaultTextSettings().SetHorzAlign(TTextAlign::Trailing);
  info.TextSettings().Font().SetSize(9);
  info.TextSettings().SetFontColor(TAlphaColors::Blue);
  info.TextSettings().SetHorzAlign(TTextAlign::Leading);
  // The setters above may each trigger a recalculation, so the count is taken here. Before equal
  // to After means no pass was left half done.
  const int changes = info.After;
  EXPECT_EQ(info.Before, changes);
  // The third case takes the size and the alignment from the defaults (20, Trailing) and the
  // colour from the user settings (Blue).
  struct TCase {
    TStyledSettings Styled;
    float Size;
    TAlphaColor Color;
    TTextAlign Align;
  } cases[] = {
      {AllStyledSettings, 20, TAlphaColors::Red, TTextAlign::Trailing},
      {{}, 9, TAlphaColors::Blue, TTextAlign::Leading},
      {{TStyledSetting::Size, TStyledSetting::Other}, 20, TAlphaColors::Blue, TTextAlign::Trailing},
  };
  for (const TCase& c : cases) {
    info.SetStyledSettings(c.Styled);
    EXPECT_EQ(info.ResultingTextSettings().Font().Size(), c.Size);
    EXPECT_EQ(info.ResultingTextSettings().FontColor(), c.Color);
    EXPECT_EQ(info.ResultingTextSettings().HorzAlign(), c.Align);
  }
  // Each of the three SetStyledSettings calls recalculates exactly once; the reads of
  // ResultingTextSettings add none.
  EXPECT_EQ(info.After, changes + 3);
}

}  // namespace
}  // namespace fmx
