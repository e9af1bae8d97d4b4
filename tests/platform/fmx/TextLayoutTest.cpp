// Caret work on the text layout: UTF-16 positions over UTF-8 text, graphemes kept whole,
// hit testing, caret boxes, range regions and word boundaries.
#include <gtest/gtest.h>

#include <vector>

#include "platform/fmx/TextLayout.h"

namespace fmx {
namespace {

// "a", U+1F600 (a surrogate pair), "e" with a combining acute, "b".
const std::string kMixed = "a\xF0\x9F\x98\x80" "e\xCC\x81" "b";

TTextLayout LayoutOf(const std::string& AText) {
  TTextLayout l;
  l.SetText(AText);
  l.Font().SetSize(20);
  return l;
}

TEST(TextLayoutTest, TextWidthsMeasureAsTheLayout) {
  TFont font;
  font.SetFamily("DejaVu Sans");
  font.SetSize(13);
  const TTextWidths widths(font);
  for (const char* text : {"", "apricot", "WWW iii", "a\tb", "a\x01b", "two\nlines, the second longer",
                           "\xD0\x96\xD0\xB8\xD0\xB2", "fi ffl AV To"}) {
    TTextLayout l;
    l.SetFont(font);
    l.SetText(text);
    EXPECT_FLOAT_EQ(widths.Width(text), l.TextWidth()) << text;
  }
}

TEST(TextLayoutTest, LengthCountsUtf16Units) {
  struct TCase {
    std::string Text;
    int Length;
  } cases[] = {{"", 0}, {"abc", 3}, {"\xC3\xA9", 1}, {kMixed, 6}, {"a\xFF" "b", 3}, {"x\r\ny", 4}};
  for (const TCase& c : cases) EXPECT_EQ(LayoutOf(c.Text).Length(), c.Length) << c.Text;
}

TEST(TextLayoutTest, GraphemeStepsNeverSplitPairsOrMarks) {
  TTextLayout l = LayoutOf(kMixed);
  std::vector<int> forward;
  for (int p = 0; p < l.Length(); p = l.NextGrapheme(p)) forward.push_back(p);
  EXPECT_EQ(forward, (std::vector<int>{0, 1, 3, 5}));
  EXPECT_EQ(l.NextGrapheme(5), 6);
  EXPECT_EQ(l.PreviousGrapheme(5), 3);
  EXPECT_EQ(l.PreviousGrapheme(3), 1);
  EXPECT_EQ(l.SnapToGrapheme(2), 1);  // inside the pair
  EXPECT_EQ(l.SnapToGrapheme(4), 3);  // between the base and its mark
  EXPECT_EQ(l.SnapToGrapheme(99), 6);
  EXPECT_EQ(l.SnapToGrapheme(-3), 0);
}

TEST(TextLayoutTest, HitTestingLandsOnGraphemeBoundariesOnly) {
  TTextLayout l = LayoutOf(kMixed);
  l.SetTopLeft({10, 5});
  const float mid = l.CaretRect(0).CenterPoint().Y;
  float lastX = -1;
  for (int p : {0, 1, 3, 5, 6}) {
    const float x = l.PositionX(p);
    EXPECT_GT(x, lastX) << p;
    lastX = x;
    EXPECT_EQ(l.PositionAtPoint({x, mid}), p);
  }
  EXPECT_FLOAT_EQ(l.PositionX(0), 10);
  // Every point across the line maps to a boundary, never into the pair or the mark.
  for (float x = 0; x < l.PositionX(6) + 20; x += 0.5f) {
    const int p = l.PositionAtPoint({x, mid});
    EXPECT_TRUE(p == 0 || p == 1 || p == 3 || p == 5 || p == 6) << x << " gave " << p;
  }
  // A range that starts or ends inside a grapheme covers all of it.
  std::vector<TRectF> boxes = l.RegionForRange({2, 1});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_FLOAT_EQ(boxes[0].Left, l.PositionX(1));
  EXPECT_FLOAT_EQ(boxes[0].Right, l.PositionX(3));
}

TEST(TextLayoutTest, LinesStackAndRangesGiveOneBoxPerLine) {
  TTextLayout l = LayoutOf("ab\r\ncd\nef");
  const TRectF first = l.CaretRect(0);
  const float h = first.Height();
  ASSERT_GT(h, 10);
  EXPECT_FLOAT_EQ(l.CaretRect(4).Top, first.Top + h);      // "c" after CR LF
  EXPECT_FLOAT_EQ(l.CaretRect(4).Left, first.Left);
  EXPECT_FLOAT_EQ(l.CaretRect(7).Top, first.Top + 2 * h);  // "e"
  EXPECT_EQ(l.PositionAtPoint({-5, h * 1.5f}), 4);           // line start
  EXPECT_EQ(l.PositionAtPoint({500, h * 1.5f}), 6);          // line end, before the break
  EXPECT_EQ(l.PositionAtPoint({500, -50}), 2);               // above: the first line
  EXPECT_EQ(l.PositionAtPoint({500, 500}), 9);               // below: the last line
  std::vector<TRectF> boxes = l.RegionForRange({1, 7});
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_FLOAT_EQ(boxes[0].Left, l.PositionX(1));
  EXPECT_FLOAT_EQ(boxes[1].Top, first.Top + h);
  EXPECT_FLOAT_EQ(boxes[2].Right, l.PositionX(8));
}

TEST(TextLayoutTest, CentredTextShiftsItsCaretPlaces) {
  TTextLayout leading = LayoutOf("abc");
  TTextLayout centred = LayoutOf("abc");
  centred.SetMaxSize({200, 40});
  centred.SetHorizontalAlign(TTextAlign::Center);
  centred.SetVerticalAlign(TTextAlign::Center);
  const float width = leading.PositionX(3);
  EXPECT_NEAR(centred.PositionX(0), (200 - width) / 2, 0.01);
  EXPECT_NEAR(centred.CaretRect(0).CenterPoint().Y, 20, 0.01);
  EXPECT_EQ(centred.PositionAtPoint({centred.PositionX(2), 20}), 2);
}

TEST(TextLayoutTest, WordBoundaries) {
  TTextLayout l = LayoutOf("hello, big world");
  EXPECT_EQ(l.NextWordStart(0), 7);
  EXPECT_EQ(l.NextWordStart(7), 11);
  EXPECT_EQ(l.NextWordStart(11), -1);
  EXPECT_EQ(l.PreviousWordStart(16), 11);
  EXPECT_EQ(l.PreviousWordStart(11), 7);
  EXPECT_EQ(l.PreviousWordStart(3), 0);
  EXPECT_EQ(l.PreviousWordStart(0), -1);
  EXPECT_EQ(l.WordAt(8), (TTextRange{7, 3}));
  EXPECT_EQ(l.WordAt(10), (TTextRange{7, 3}));  // at its end
  EXPECT_EQ(l.WordAt(0), (TTextRange{0, 5}));
  EXPECT_EQ(l.WordAt(6), (TTextRange{6, 0}));   // on the blank
}

}  // namespace
}  // namespace fmx
