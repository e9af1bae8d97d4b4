// The line layout of long single-line texts: x values as the whole text's layout gives them,
// edits measured again in place as a fresh layout would, pieces that keep graphemes whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/fmx/LineLayout.h"
#include "platform/rtl/Strings.h"

namespace fmx {
namespace {

TFont TestFont() {
  TFont font;
  font.SetFamily("DejaVu Sans");
  font.SetSize(13);
  return font;
}

std::u16string Words(int AUnits) {
  std::u16string s;
  for (int i = 0; int(s.size()) < AUnits; ++i) s += i % 9 == 8 ? u' ' : char16_t(u'a' + i * 7 % 26);
  return s;
}

TLineLayout LineOf(const std::u16string& AUnits) {
  TLineLayout l;
  l.SetFont(TestFont());
  l.SetText(AUnits);
  return l;
}

// The x of every position as the whole text laid out at once gives it.
void ExpectXAsTheWholeLayout(const TLineLayout& ALine, float ATolerance) {
  TTextLayout whole;
  whole.SetFont(TestFont());
  whole.SetText(rtl::Utf16ToUtf8(ALine.Units()));
  for (int p = 0; p <= ALine.Length(); p = p < ALine.Length() ? whole.NextGrapheme(p) : p + 1)
    ASSERT_NEAR(ALine.PositionX(p), whole.PositionX(p), ATolerance) << p;
}

TEST(LineLayoutTest, XIsTheWholeLayoutsX) {
  ExpectXAsTheWholeLayout(LineOf(u""), 0);
  ExpectXAsTheWholeLayout(LineOf(u"fi ffl AV To"), 0);  // one piece: the same layout
  ExpectXAsTheWholeLayout(LineOf(Words(1000)), 0.01f);  // pieces ending after spaces
  // Long runs without a space: pieces end on grapheme boundaries, never inside a pair or
  // between a letter and its mark.
  std::u16string runs;
  for (int i = 0; i < 150; ++i) runs += u"e\u0301";
  for (int i = 0; i < 100; ++i) runs += u"\U0001F600";
  ExpectXAsTheWholeLayout(LineOf(runs), 0.5f);
  // Control characters take no room.
  const TLineLayout breaks = LineOf(u"ab\r\ncd\x01" "e");
  EXPECT_FLOAT_EQ(breaks.PositionX(4), breaks.PositionX(2));
  EXPECT_FLOAT_EQ(breaks.PositionX(7), breaks.PositionX(6));
}

TEST(LineLayoutTest, EditsMeasureAsAFreshLayout) {
  struct TEdit {
    int Pos, Remove;
    std::u16string Insert;
  } edits[] = {
      {0, 0, u"x"},           {500, 0, u"y"},       {1000, 0, u"z"},         {200, 1, u""},
      {100, 300, u""},        {64, 0, Words(400)},  {129, 0, u"\u0301"},     {300, 0, u"\U0001F600"},
      {0, 1400, u"short"},    {5, 0, Words(900)},   {0, 905, u""},           {0, 0, Words(300)},
  };
  std::u16string text = Words(1000);
  TLineLayout line = LineOf(text);
  for (const TEdit& e : edits) {
    const size_t pos = std::min(size_t(e.Pos), text.size());
    text.replace(pos, std::min(size_t(e.Remove), text.size() - pos), e.Insert);
    line.SetText(text);
    const TLineLayout fresh = LineOf(text);
    ASSERT_EQ(line.Length(), int(text.size()));
    for (int p = 0; p <= line.Length(); ++p)
      ASSERT_NEAR(line.PositionX(p), fresh.PositionX(p), 0.01f) << "edit at " << e.Pos << ", position " << p;
  }
  // A new font measures everything again.
  TFont big = TestFont();
  big.SetSize(26);
  const float before = line.PositionX(line.Length());
  line.SetFont(big);
  EXPECT_NEAR(line.PositionX(line.Length()), 2 * before, before / 20);
}

TEST(LineLayoutTest, PositionAtXIsTheFirstPositionAtOrRightOfX) {
  const TLineLayout line = LineOf(Words(700));
  EXPECT_EQ(line.PositionAtX(-10), 0);
  EXPECT_EQ(line.PositionAtX(line.PositionX(700) + 1), 700);
  for (int p = 1; p <= 700; p += 37) {
    EXPECT_EQ(line.PositionAtX(line.PositionX(p)), p) << p;
    EXPECT_EQ(line.PositionAtX(line.PositionX(p) - 0.01f), p) << p;
    EXPECT_EQ(line.PositionAtX(line.PositionX(p) + 0.01f), p + 1) << p;
  }
  EXPECT_EQ(LineOf(u"").PositionAtX(5), 0);
}

TEST(LineLayoutTest, BoundariesFollowTheTextAfterEdits) {
  TLineLayout line = LineOf(u"ab cd");
  EXPECT_EQ(line.NextWordStart(0), 3);
  line.SetText(u"a\U0001F600 cd e\u0301");
  EXPECT_EQ(line.SnapToGrapheme(2), 1);
  EXPECT_EQ(line.NextGrapheme(1), 3);
  EXPECT_EQ(line.PreviousGrapheme(9), 7);
  EXPECT_EQ(line.WordAt(5), (TTextRange{4, 2}));
  EXPECT_EQ(line.PreviousWordStart(7), 4);
}

}  // namespace
}  // namespace fmx
