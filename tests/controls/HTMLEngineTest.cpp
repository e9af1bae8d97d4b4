/*
 * Runs HTMLDrawEx against a canvas that records each paint call and measures text with fixed
 * metrics, so positions and sizes can be checked as exact numbers. THTMLCall holds one call's
 * inputs, with defaults, and receives its outputs. The fixture supplies the recording canvas,
 * whose fill colour is the default text colour, and a bitmap container holding three named
 * pictures. Parameterised suites cover measuring, picture boxes, run colours, paragraph alignment
 * and anchor hit-testing, and HTMLPixelTest draws into a real bitmap to check pixels. Tests that
 * draw more than once clear Ops between calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVHTMLEngine.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/rtl/Strings.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::Hex;

// What the engine asked a canvas to paint.
struct TOp {
  char Kind;  // 'T' text, 'R' filled rectangle, 'E' filled ellipse, 'L' line, 'B' bitmap
  TRectF Rect;
  std::string Text;
  TAlphaColor Color = 0;
  TBrushKind Brush = TBrushKind::Solid;
  // A copy of the canvas font at the time of the call, so tests can check each run's style, family
  // and size.
  TFont Font;
  TPointF P1, P2;
  // Set only for bitmaps: the part of the picture that was drawn, which lets tests compare it with
  // the destination box to check scaling.
  TRectF Source;
};

// Fixed metrics: a character is half the font size wide, a line is the font size high; every
// painting operation is recorded.
class TRecordingCanvas : public TCanvas {
 public:
  // Kept in call order, so an index such as Texts()[1] means the second run painted.
  std::vector<TOp> Ops;

  // Filters by kind and keeps the recorded order.
  std::vector<TOp> Of(char AKind) const {
    std::vector<TOp> r;
    for (const TOp& op : Ops)
      if (op.Kind == AKind) r.push_back(op);
    return r;
  }

  // Always succeeds, so a drawing call proceeds with no real device behind it.
  bool BeginScene() override { return true; }
  void EndScene() override {}
  float Width() const override { return 1000; }
  float Height() const override { return 1000; }
  void Clear(TAlphaColor) override {}
  void IntersectClipRect(const TRectF&) override {}
  // Records both the fill colour and the brush kind, which lets BodyBackgrounds tell a gradient
  // from a solid fill.
  void FillRect(const TRectF& ARect, float, float, TCorners, float, TCornerType) override {
    Ops.push_back({'R', ARect, "", Fill().Color(), Fill().Kind(), Font(), {}, {}, {}});
  }
  void DrawRect(const TRectF&, float, float, TCorners, float, TCornerType) override {}
  void DrawRectSides(const TRectF&, float, float, TCorners, float, TSides, TCornerType) override {}
  void DrawLine(TPointF APt1, TPointF APt2, float) override {
    // Lines take the stroke colour, which is how rule and zigzag colours are checked.
    Ops.push_back({'L', {}, "", Stroke().Color(), Stroke().Kind(), Font(), APt1, APt2, {}});
  }
  void FillEllipse(const TRectF& ARect, float) override {
    Ops.push_back({'E', ARect, "", Fill().Color(), Fill().Kind(), Font(), {}, {}, {}});
  }
  void DrawEllipse(const TRectF&, float) override {}
  void FillPath(const TPathData&, float) override {}
  void DrawPath(const TPathData&, float) override {}
  void DrawBitmap(const TBitmap&, const TRectF& ASrcRect, const TRectF& ADstRect, float,
                  bool) override {
    // The destination box goes into Rect and the source rectangle into Source; no colour is
    // recorded.
    Ops.push_back({'B', ADstRect, "", 0, TBrushKind::Bitmap, Font(), {}, {}, ASrcRect});
  }
  void FillText(const TRectF& ARect, const std::string& AText, bool, float, TFillTextFlags,
                TTextAlign, TTextAlign, TTextTrimming) override {
    Ops.push_back({'T', ARect, AText, Fill().Color(), Fill().Kind(), Font(), {}, {}, {}});
  }
  // Width is the character count times half the font size, and height is the font size. For
  // example, the three bytes of "‰" count as one character, which is 6 wide in the 12 font, so the
  // measured size is 6 + 2 = 8.
  void MeasureText(TRectF& ARect, const std::string& AText, bool, TFillTextFlags, TTextAlign,
                   TTextAlign) override {
    const float size = Font().Size();
    ARect = TRectF(ARect.Left, ARect.Top, ARect.Left + float(rtl::Utf8Length(AText)) * size / 2,
                   ARect.Top + size);
  }

 protected:
  void DoSaveState() override {}
  void DoRestoreState() override {}
};

// The fixture puts this colour on the canvas fill, so unstyled runs come out in it.
constexpr TAlphaColor kText = 0xFF112233;
// Passed as the link colour on every call.
constexpr TAlphaColor kURL = 0xFF0000FF;

// One call of the engine with readable defaults: drawing, word wrap, no point.
struct THTMLCall {
  std::string Text;
  TRectF Rect{0, 0, 100, 1000};
  // -1 for X and Y means no point to test; -1 for FocusLink and HoverLink selects no link. The
  // shadow offset of 2 is what ShadowIsDrawnFirstAtTheOffset expects.
  int32_t X = -1, Y = -1, FocusLink = -1, HoverLink = -1, ShadowOffset = 2;
  bool CheckAnchor = false, CheckOnly = false, HoverLinkOnly = false, Blink = false;
  bool KeepColors = false, WordWrap = true;
  TAlphaColor HoverColor = 0, HoverFontColor = 0, ShadowColor = 0xFF808080;
  int32_t LineSpacing = 0;
  TQUVFMXBitmapContainer* Container = nullptr;
  bool URLUnderline = true;

  std::string AnchorVal = "?", StripVal = "?", FocusAnchor = "?";
  float XSize = -1, YSize = -1;
  int32_t HyperLinks = -1, MouseLink = -2;
  TRectF HoverRect;
  bool Result = false;

  THTMLCall& On(TCanvas& ACanvas) {
    // Result receives the return value, which the hit tests read as whether an anchor lies under
    // the point.
    Result = HTMLDrawEx(ACanvas, Text, Rect, X, Y, FocusLink, HoverLink, ShadowOffset,
                        CheckAnchor, CheckOnly, HoverLinkOnly, Blink, KeepColors, WordWrap, kURL,
                        HoverColor, HoverFontColor, ShadowColor, AnchorVal, StripVal,
                        FocusAnchor, XSize, YSize, HyperLinks, MouseLink, HoverRect, LineSpacing,
                        Container, 1, URLUnderline);
    // Returning the call lets a test read outputs straight off On(...).
    return *this;
  }
};

class HTMLEngineTest : public ::testing::Test {
 protected:
  // Every test starts with "pic" at 16 x 8 red, "hover" at 4 x 4 lime, and "empty", a named item
  // with no pixels.
  HTMLEngineTest() {
    Canvas.Fill().SetColor(kText);
    AddPicture("pic", 16, 8, TAlphaColors::Red);
    AddPicture("hover", 4, 4, TAlphaColors::Lime);
    AddPicture("empty", 0, 0, 0);
  }
  void AddPicture(const std::string& AName, int AWidth, int AHeight, TAlphaColor AColor) {
    TQUVFMXBitmapItem* item = Pictures.Items().Add();
    item->SetName(AName);
    // A zero width leaves the bitmap unsized, which is what the "empty" cases rely on.
    if (AWidth > 0) {
      item->Bitmap().SetSize(AWidth, AHeight);
      item->Bitmap().Clear(AColor);
    }
  }
  // Measures with CheckOnly inside a rectangle only 10 high. The reported height still counts
  // lines below it, as MeasuringCoversLinesBelowTheRectangleDrawingSkipsThem shows.
  THTMLCall Measure(const std::string& AText, float AWidth = 100, bool AWordWrap = true) {
    THTMLCall call;
    call.Text = AText;
    call.Rect = TRectF(0, 0, AWidth, 10);
    call.CheckOnly = true;
    call.WordWrap = AWordWrap;
    call.Container = &Pictures;
    return call.On(Canvas);
  }
  // Draws into the default 100 x 1000 rectangle with the picture container attached.
  THTMLCall Draw(const std::string& AText) {
    THTMLCall call;
    call.Text = AText;
    call.Container = &Pictures;
    return call.On(Canvas);
  }
  std::vector<TOp> Texts() const { return Canvas.Of('T'); }

  TRecordingCanvas Canvas;
  TQUVFMXBitmapContainer Pictures{nullptr};
};

// ---- Measuring: sizes, wrapping, line breaks, entities, stripped text

struct TMeasureCase {
  const char* Name;
  std::string Text;
  float Width;
  bool WordWrap;
  float XSize, YSize;
  std::string Strip;
};

class HTMLMeasureTest : public HTMLEngineTest,
                        public ::testing::WithParamInterface<TMeasureCase> {};

TEST_P(HTMLMeasureTest, SizesAndStrippedText) {
  const TMeasureCase& c = GetParam();
  // With the 12 font, "abc" measures 3 x 6 = 18, and the 2 added gives the expected XSize of 20.
  THTMLCall r = Measure(c.Text, c.Width, c.WordWrap);
  EXPECT_FLOAT_EQ(r.XSize, c.XSize);
  EXPECT_FLOAT_EQ(r.YSize, c.YSize);
  EXPECT_EQ(r.StripVal, c.Strip);
  // A measuring call returns false.
  EXPECT_FALSE(r.Result);
}

// A character is 6 wide and a line 12 high in the 12-pixel font; sizes add 2 to the width.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLMeasureTest,
    ::testing::Values(
        TMeasureCase{"EmptyText", "", 100, true, 0, 12, ""},
        TMeasureCase{"PlainRun", "abc", 100, true, 20, 12, "abc"},
        TMeasureCase{"AmpEntity", "a&amp;b", 100, true, 20, 12, "a&b"},
        TMeasureCase{"EntityInCapitals", "&PERMIL;", 100, true, 8, 12, "\xE2\x80\xB0"},
        TMeasureCase{"EveryEntity", "&quot;&sect;&reg;&copy;&para;&trade;&euro;", 100, true, 44,
                     12, "\"\xC2\xA7\xC2\xAE\xC2\xA9\xC2\xB6\xE2\x84\xA2\xE2\x82\xAC"},
        TMeasureCase{"AmpOfAnEntityUnescapedTwice", "&amp;quot;&amp;amp;amp;", 100, true, 14, 12,
                     "\"&"},
        TMeasureCase{"LessAndGreaterInARun", "&lt;b&gt;", 100, true, 20, 12, "<b>"},
        // The blank of &nbsp; does not cut the run: "aa bb " stays whole on the first line.
        TMeasureCase{"NbspKeepsItsRun", "aa&nbsp;bb cc", 20, true, 32, 24, "aa bb cc"},
        TMeasureCase{"CrLfIsALineBreak", "ab\r\ncd", 100, true, 14, 24, "ab\rcd"},
        TMeasureCase{"LoneLineFeedDropped", "ab\ncd", 100, true, 26, 12, "abcd"},
        TMeasureCase{"NoWrapRunsPastTheRight", "aaaa bbbb cccc", 30, false, 86, 12,
                     "aaaa bbbb cccc"},
        TMeasureCase{"WrapBetweenWords", "aaaa bbbb cccc", 60, true, 56, 24, "aaaa bbbb cccc"},
        TMeasureCase{"LongWordAloneOnItsLine", "aa bbbbbbbbbb cc", 30, true, 62, 36,
                     "aa bbbbbbbbbb cc"},
        TMeasureCase{"TagsStripped", "<B>bold</B> <I>it</I>", 100, true, 44, 12, "bold it"},
        TMeasureCase{"HiddenTextTakesNoRoom", "<Z>hid</Z>den", 100, true, 20, 12, "hidden"},
        TMeasureCase{"BreakTag", "a<BR>b", 100, true, 8, 24, "a\rb"},
        TMeasureCase{"BreakTagInLowerCase", "a<br>b", 100, true, 8, 24, "a\rb"},
        TMeasureCase{"TrailingBreakAddsNoLine", "a<BR>  ", 100, true, 8, 12, "a\r"},
        TMeasureCase{"FontSizeStep", "<FONT SIZE=\"5\">x</FONT>", 100, true, 10, 16, "x"},
        TMeasureCase{"FontSizeInPixels", "<FONT SIZE=\"20\">x</FONT>y", 100, true, 18, 20, "xy"},
        TMeasureCase{"FontSizeClampedHigh", "<FONT SIZE=\"100000\">x</FONT>", 100, true, 74, 144,
                     "x"},
        TMeasureCase{"FontSizeBelowOneIgnored", "<FONT SIZE=\"-5\">xx</FONT>", 100, true, 14, 12,
                     "xx"},
        TMeasureCase{"FontSizeWithoutQuotesIgnored", "<FONT SIZE=3>xx</FONT>", 100, true, 14, 12,
                     "xx"},
        TMeasureCase{"SuperscriptRaisesTheLine", "x<SUP>2</SUP>", 100, true, 14, 15, "x2"},
        TMeasureCase{"SubscriptLowersTheLine", "x<SUB>2</SUB>", 100, true, 14, 15, "x2"},
        TMeasureCase{"RuleEndsTheLine", "a<HR>b", 100, true, 8, 24, "ab"},
        TMeasureCase{"SecondListItemStartsALine", "<LI>a<LI>b", 100, true, 8, 24, "ab"},
        TMeasureCase{"ListItemIndentedByDepth", "<UL><LI>a", 100, true, 20, 24, "a"},
        TMeasureCase{"ClosingItemEndsTheLine", "<LI>a</LI>b", 100, true, 8, 24, "ab"},
        TMeasureCase{"ClosingParagraphEndsTheLine", "<P>a</P>b", 100, true, 8, 24, "ab"},
        TMeasureCase{"OffsetCarriedToNextLines", "<OF x=\"20\">ab<BR>cd", 100, true, 34, 24,
                     "ab\rcd"},
        TMeasureCase{"OffsetEndedByClosingTag", "<OF x=\"20\">ab</OF><BR>cd", 100, true, 34,
                     24, "ab\rcd"},
        TMeasureCase{"OffsetClamped", "<OF x=\"2147483647\">a", 100, true, 16392, 12, "a"},
        TMeasureCase{"NegativeOffsetClamped", "<OF x=\"-50\">a", 100, true, 8, 12, "a"},
        TMeasureCase{"IndentTag", "a<IN x=\"30\">b", 100, true, 38, 12, "ab"},
        TMeasureCase{"IndentBehindTheTextIgnored", "abcdef<IN x=\"12\">b", 100, true, 44, 12,
                     "abcdefb"},
        TMeasureCase{"InvalidIndentIgnored", "a<IN x=\"3z\">b", 100, true, 14, 12, "ab"},
        TMeasureCase{"ParagraphIndent", "<P INDENT=\"10\">ab", 100, true, 24, 12, "ab"},
        TMeasureCase{"ParagraphIndentWrapsInsideTheRoom", "<P INDENT=\"10\">aaa bbb", 50, true,
                     30, 24, "aaa bbb"},
        TMeasureCase{"LoneLessThanDropped", "ab<", 100, true, 14, 12, "ab"},
        TMeasureCase{"UnknownTagsIgnored", "<Q>a</Q><R>b", 100, true, 14, 12, "ab"},
        TMeasureCase{"FieldTagKeepsItsName", "<#name>", 100, true, 32, 12, "#name"},
        TMeasureCase{"UnclosedTagTakesTheRest", "ab<B never closed", 100, true, 14, 12, "ab"},
        TMeasureCase{"BlanksAroundLinesTrimmed", "  a <BR>  b  ", 100, true, 8, 24, "a \rb"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// Measuring still numbers the anchors. With no point given, it writes -1 over the -2 sentinel of
// MouseLink and an empty anchor over "?".
TEST_F(HTMLEngineTest, CountsAnchorsWhileMeasuring) {
  THTMLCall r = Measure("<A href=\"x\">a</A> <A href=\"y\">b</A>");
  EXPECT_EQ(r.HyperLinks, 2);
  EXPECT_EQ(r.StripVal, "a b");
  EXPECT_EQ(r.MouseLink, -1);
  EXPECT_EQ(r.AnchorVal, "");
}

// Two lines of 12, each with 3 added, give 2 x 15 = 30.
TEST_F(HTMLEngineTest, LineSpacingAddsToEveryLine) {
  THTMLCall call;
  call.Text = "a<BR>b";
  call.CheckOnly = true;
  call.LineSpacing = 3;
  EXPECT_FLOAT_EQ(call.On(Canvas).YSize, 30);
}

// Measuring reports all three lines (3 x 12 = 36) and records no paint calls. Drawing into a box
// 24 high stops before the third line, so only two runs are painted and YSize stays at 24.
TEST_F(HTMLEngineTest, MeasuringCoversLinesBelowTheRectangleDrawingSkipsThem) {
  THTMLCall measure = Measure("a<BR>b<BR>c");  // the rectangle is 10 high
  EXPECT_FLOAT_EQ(measure.YSize, 36);
  EXPECT_TRUE(Canvas.Ops.empty());

  THTMLCall draw;
  draw.Text = "a<BR>b<BR>c";
  draw.Rect = TRectF(0, 0, 100, 24);  // the third line would start at 24
  draw.On(Canvas);
  EXPECT_FLOAT_EQ(draw.YSize, 24);
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[1].Text, "b");
}

TEST_F(HTMLEngineTest, TextMeasuredWideIsDrawnTheSameInItsMeasuredWidth) {
  // A blank that ends a line takes no room, so callers that draw into the measured box keep
  // the measured lines.
  const std::string text = "aaaa bbbb cccc dd";
  // At width 60, "aaaa bbbb" (54) fits on the first line, giving XSize 56. With its trailing blank
  // it would be 60, so redrawing in 56 keeps the same break only because the blank is not counted.
  THTMLCall measure = Measure(text, 60);
  THTMLCall draw;
  draw.Text = text;
  draw.Rect = TRectF(0, 0, measure.XSize, measure.YSize);
  draw.On(Canvas);
  EXPECT_FLOAT_EQ(draw.XSize, measure.XSize);
  EXPECT_FLOAT_EQ(draw.YSize, measure.YSize);
  EXPECT_EQ(draw.StripVal, text);
}

// Each case gives the content too little room. YSize counts one 12-high line per item placed; for
// example, three words at width 0 or below take 3 x 12 = 36.
TEST_F(HTMLEngineTest, EveryLineTakesSomething) {
  struct TCase {
    std::string Text;
    float Width;
    float YSize;
  };
  for (const TCase& c : {
           // Pictures that never fit beside a carried offset still take a line each.
           TCase{"<OF x=\"90\"><IMG src=\"pic\"><IMG src=\"pic\"><IMG src=\"pic\">", 100, 36},
           TCase{"aaa bbb ccc", 0, 36},
           TCase{"aaa bbb ccc", -50, 36},
           TCase{"<IN x=\"500\">aa bb", 100, 24},
           TCase{"<B><I>aaaaaaaaaa</I></B>", 10, 12},  // tags alone make no line of their own
           TCase{"<UL><LI><LI><LI>", 100, 48},
       }) {
    THTMLCall r = Measure(c.Text, c.Width);
    EXPECT_FLOAT_EQ(r.YSize, c.YSize) << c.Text << " in " << c.Width;
  }
}

TEST_F(HTMLEngineTest, AtMostFiveHundredLinesAreLaidOutTheRestIsCut) {
  // Builds ACount copies of APiece.
  auto times = [](const std::string& APiece, int ACount) {
    std::string text;
    for (int i = 0; i < ACount; ++i) text += APiece;
    return text;
  };
  struct TCase {
    std::string Text;
    float YSize;  // lines of 12
  };
  // 100000 breaks, paragraphs or list openings all stop at 500 lines of 12. 499 breaks followed by
  // "a" make exactly 500 lines, and 300 breaks with nothing after them make 300, because a
  // trailing break adds no line.
  for (const TCase& c : {TCase{times("a<BR>", 100000), 500 * 12}, TCase{times("<P>a</P>", 100000), 500 * 12},
                         TCase{times("<UL>", 100000) + "a", 500 * 12}, TCase{times("a<BR>", 499) + "a", 500 * 12},
                         TCase{times("a<BR>", 300), 300 * 12}}) {
    THTMLCall measure = Measure(c.Text);
    EXPECT_FLOAT_EQ(measure.YSize, c.YSize) << c.Text.substr(0, 8);
    // Cleared so that Texts() counts only the runs of this draw.
    Canvas.Ops.clear();
    THTMLCall draw;
    draw.Text = c.Text;
    // A rectangle this tall leaves the line cap, not the bottom edge, to end the drawing.
    draw.Rect = TRectF(0, 0, 100, 1e7f);
    draw.On(Canvas);
    EXPECT_FLOAT_EQ(draw.YSize, c.YSize) << c.Text.substr(0, 8);
    EXPECT_LE(Texts().size(), 500u);
  }
  // The stripped text is cut at the same 500 lines.
  EXPECT_EQ(Measure(times("a<BR>", 100000)).StripVal, times("a\r", 500));
}

// ---- Pictures from the bitmap container

struct TPictureCase {
  const char* Name;
  std::string Text;
  float Width;
  float XSize, YSize;
};

class HTMLPictureTest : public HTMLEngineTest,
                        public ::testing::WithParamInterface<TPictureCase> {};

TEST_P(HTMLPictureTest, BoxSizes) {
  const TPictureCase& c = GetParam();
  // Given sizes keep the 16 x 8 aspect. A width of 32 gives a height of 16 and XSize 34, and a
  // width of 99999999 is clamped to 16384, giving 8192 high and XSize 16386.
  THTMLCall r = Measure(c.Text, c.Width);
  EXPECT_FLOAT_EQ(r.XSize, c.XSize);
  EXPECT_FLOAT_EQ(r.YSize, c.YSize);
}

// "pic" is 16 x 8, "empty" has no pixels.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLPictureTest,
    ::testing::Values(
        TPictureCase{"NaturalSize", "<IMG src=\"pic\">", 100, 18, 12},
        TPictureCase{"NameIgnoresCase", "<IMG SRC=\"PIC\" height=\"20\">", 100, 42, 20},
        TPictureCase{"WidthOnlyKeepsTheAspect", "<IMG src=\"pic\" width=\"32\">", 100, 34, 16},
        TPictureCase{"HeightOnlyKeepsTheAspect", "<IMG src=\"pic\" height=\"16\">", 100, 34, 16},
        TPictureCase{"BothGiven", "<IMG src=\"pic\" width=\"4\" height=\"30\">", 100, 6, 30},
        TPictureCase{"MissingPictureTakesNoRoom", "a<IMG src=\"none\" width=\"50\">", 100, 8, 12},
        TPictureCase{"NameWithColonNotLookedUp", "<IMG src=\"x:pic\">", 100, 0, 12},
        TPictureCase{"EmptyPictureWidthOnly", "<IMG src=\"empty\" width=\"10\">", 100, 12, 12},
        TPictureCase{"EmptyPictureHeightOnly", "<IMG src=\"empty\" height=\"10\">", 100, 0, 12},
        TPictureCase{"HugeWidthClamped", "<IMG src=\"pic\" width=\"99999999\">", 100, 16386, 8192},
        TPictureCase{"NegativeSizeClamped", "<IMG src=\"pic\" width=\"-4\" height=\"-4\">", 100, 0,
                     12},
        TPictureCase{"PictureThatDoesNotFitWraps", "ab <IMG src=\"pic\">", 20, 18, 24},
        TPictureCase{"PictureWiderThanTheLineAlone", "<IMG src=\"pic\" width=\"50\">", 20, 52,
                     25},
        TPictureCase{"WrapKeepsTheTextHeight", "<IMG src=\"pic\" height=\"30\" wrap>", 100, 62,
                     12}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// With no container the picture cannot be found, so it takes no width.
TEST_F(HTMLEngineTest, WithoutAContainerPicturesTakeNoRoom) {
  THTMLCall call;
  call.Text = "<IMG src=\"pic\">";
  call.CheckOnly = true;
  call.On(Canvas);
  EXPECT_FLOAT_EQ(call.XSize, 0);
}

// The picture box starts at 6, right after "a". A width of 32 gives 32 x 16 by aspect, drawn from
// the whole 16 x 8 source.
TEST_F(HTMLEngineTest, DrawsThePictureScaledIntoItsBox) {
  Draw("a<IMG src=\"pic\" width=\"32\">");
  std::vector<TOp> bitmaps = Canvas.Of('B');
  ASSERT_EQ(bitmaps.size(), 1u);
  EXPECT_EQ(bitmaps[0].Rect, TRectF(6, 0, 38, 16));
  EXPECT_EQ(bitmaps[0].Source, TRectF(0, 0, 16, 8));
}

// ---- Drawing

TEST_F(HTMLEngineTest, RunsGoLeftToRightInTheirStyles) {
  // Each one-character run is 6 wide and 12 high from the rectangle's corner (10, 5), so run i
  // spans 10 + 6i to 16 + 6i and reaches down to 17. Runs 1 to 4 carry one style each; "a" and "f"
  // carry none.
  THTMLCall call;
  call.Text = "a<B>b</B><I>c</I><U>d</U><S>e</S>f";
  call.Rect = TRectF(10, 5, 200, 100);
  call.On(Canvas);
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), 6u);
  const TFontStyle styles[] = {TFontStyle::Bold, TFontStyle::Italic, TFontStyle::Underline,
                               TFontStyle::StrikeOut};
  for (size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].Rect, TRectF(10 + 6 * float(i), 5, 16 + 6 * float(i), 17)) << i;
    EXPECT_EQ(t[i].Color, kText) << i;
    TFontStyles expected;
    if (i >= 1 && i <= 4) expected.Include(styles[i - 1]);
    EXPECT_EQ(t[i].Font.Style(), expected) << t[i].Text;
  }
}

struct TColorCase {
  const char* Name;
  std::string Text;
  std::vector<TAlphaColor> Colors;  // of the runs, in order
};

class HTMLColorTest : public HTMLEngineTest, public ::testing::WithParamInterface<TColorCase> {};

TEST_P(HTMLColorTest, RunColors) {
  Draw(GetParam().Text);
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), GetParam().Colors.size());
  for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(Hex(t[i].Color), Hex(GetParam().Colors[i])) << i;
}

// A name without the "cla" prefix draws black. With Blink off, a blinking run keeps the colour it
// had before the font tag, which here is kText.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLColorTest,
    ::testing::Values(
        TColorCase{"HexLowerCase", "<FONT COLOR=\"#ff0000\">r</FONT>k", {0xFFFF0000, kText}},
        TColorCase{"HexUpperCase", "<FONT COLOR=\"#FF8000\">r</FONT>k", {0xFFFF8000, kText}},
        TColorCase{"KeywordWithoutPrefixIsBlack", "<FONT COLOR=\"red\">r</FONT>k",
                   {0xFF000000, kText}},
        TColorCase{"KeywordWithPrefix", "<FONT COLOR=\"claRed\">r</FONT>k", {0xFFFF0000, kText}},
        TColorCase{"EmptyColourLeavesTheText", "<FONT COLOR=\"\">r</FONT>", {kText}},
        TColorCase{"BackgroundColourIsNotTheTextColour", "<FONT BGCOLOR=\"#00ff00\">r</FONT>",
                   {kText}},
        TColorCase{"AnchorInTheURLColour", "<A href=\"x\">u</A>k", {kURL, kText}},
        TColorCase{"ClosingFontOnALaterLine", "<FONT COLOR=\"#ff0000\">r</FONT><BR>k",
                   {0xFFFF0000, kText}},
        TColorCase{"FontColourGoesOnAfterAWrap", "<FONT COLOR=\"#ff0000\">aaaaaaaa bbbbbbbb",
                   {0xFFFF0000, 0xFFFF0000}},
        TColorCase{"HighlightTextIsWhite", "<HI>one</HI>k", {0xFFFFFFFF, kText}},
        TColorCase{"BlinkShowsTheStartColour", "<FONT COLOR=\"#00ff00\"><BLINK>b</BLINK></FONT>",
                   {kText}}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// With Blink on, the run shows the font tag's colour.
TEST_F(HTMLEngineTest, BlinkingTextKeepsItsColourWhenBlinkIsOn) {
  THTMLCall call;
  call.Text = "<FONT COLOR=\"#00ff00\"><BLINK>b</BLINK></FONT>";
  call.Blink = true;
  call.On(Canvas);
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Hex(Texts()[0].Color), "FF00FF00");
}

// The "cla" prefix and the names ignore case, and unknown or empty names give black. A short hex
// string leaves the missing channels at 00, so "#12" gives red 12.
TEST_F(HTMLEngineTest, NamedColours) {
  EXPECT_EQ(Hex(Text2Color("claAliceBlue")), "FFF0F8FF");
  EXPECT_EQ(Hex(Text2Color("CLAYELLOWGREEN")), "FF9ACD32");
  EXPECT_EQ(Hex(Text2Color("clagrey")), "FF808080");
  EXPECT_EQ(Hex(Text2Color("red")), "FF000000");
  EXPECT_EQ(Hex(Text2Color("claNoSuchColour")), "FF000000");
  EXPECT_EQ(Hex(Text2Color("")), "FF000000");
  EXPECT_EQ(Hex(Hex2Color("#00ff7F")), "FF00FF7F");
  EXPECT_EQ(Hex(Hex2Color("#12")), "FF120000");
  EXPECT_EQ(HexVal("fF"), 255);
  EXPECT_EQ(HexVal("f"), 0);
  EXPECT_EQ(HexVal("g1"), 1);
}

// IPos ignores case and returns a zero-based offset. IStrToInt skips leading blanks, stops at the
// first non-digit and clamps at the int maximum. DBTagStrip opens only the first field tag.
// CRLFStrip turns CRLF and a lone CR into <BR> when asked, drops a lone LF, and drops all of them
// otherwise. TagReplaceString ignores case, replaces only the first match and returns false when
// nothing matched.
TEST_F(HTMLEngineTest, StringHelpers) {
  EXPECT_EQ(IPos("bC", "abcd"), 1u);
  EXPECT_EQ(IPos("x", "abcd"), std::string_view::npos);
  EXPECT_EQ(IStrToInt("  42px"), 42);
  EXPECT_EQ(IStrToInt("-7"), -7);
  EXPECT_EQ(IStrToInt("px"), 0);
  EXPECT_EQ(IStrToInt("99999999999"), 2147483647);
  EXPECT_EQ(DBTagStrip("a<#field>b<#two>"), "a#fieldb<#two>");
  EXPECT_EQ(CRLFStrip("a\r\nb\nc\r", true), "a<BR>bc<BR>");
  EXPECT_EQ(CRLFStrip("a\r\nb", false), "ab");
  std::string s = "x<b>y<B>";
  EXPECT_TRUE(TagReplaceString("<B>", "[", s));
  EXPECT_EQ(s, "x[y<B>");
  EXPECT_FALSE(TagReplaceString("<i>", "[", s));
}

// The single fill is 24 wide, four characters, so it covers "one" with its trailing blank and does
// not reach "two".
TEST_F(HTMLEngineTest, HighlightFillsOnlyTheFirstRunAfterIt) {
  Draw("<HI>one two</HI> three");
  std::vector<TOp> fills = Canvas.Of('R');
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].Rect, TRectF(0, 0, 24, 12));
  EXPECT_EQ(Hex(fills[0].Color), "FF0000FF");
}

// The background fills the 12-wide box of "ab" in the BGCOLOR colour.
TEST_F(HTMLEngineTest, FontBackgroundHighlightsTheNextRun) {
  Draw("<FONT BGCOLOR=\"#00ff00\">ab</FONT>");
  std::vector<TOp> fills = Canvas.Of('R');
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].Rect, TRectF(0, 0, 12, 12));
  EXPECT_EQ(Hex(fills[0].Color), "FF00FF00");
}

// The rule lies at y 13, one pixel below the 12-high line, and runs across the full 100 width. Its
// colour is read from either hex case, the stroke colour set beforehand comes back afterwards, and
// a rule with no colour draws black.
TEST_F(HTMLEngineTest, RuleColourInEitherDigitCase) {
  for (const char* text : {"a<HR color=\"#ff0000\">b", "a<HR COLOR=\"#FF0000\">b"}) {
    Canvas.Ops.clear();
    Canvas.Stroke().SetColor(0xFF445566);
    Draw(text);
    std::vector<TOp> lines = Canvas.Of('L');
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_EQ(Hex(lines[0].Color), "FFFF0000") << text;
    EXPECT_EQ(lines[0].P1, TPointF(0, 13)) << text;
    EXPECT_EQ(lines[0].P2, TPointF(100, 13)) << text;
    EXPECT_EQ(Hex(Canvas.Stroke().Color()), "FF445566") << text;
  }
  Canvas.Ops.clear();
  Draw("<HR>");
  ASSERT_EQ(Canvas.Of('L').size(), 1u);
  EXPECT_EQ(Hex(Canvas.Of('L')[0].Color), "FF000000");
}

// The shadow run is painted first, moved by ShadowOffset 2 and in ShadowColor; the real run
// follows at the original place.
TEST_F(HTMLEngineTest, ShadowIsDrawnFirstAtTheOffset) {
  Draw("<SHAD>s</SHAD>t");
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].Rect, TRectF(2, 2, 8, 14));
  EXPECT_EQ(Hex(t[0].Color), "FF808080");
  EXPECT_EQ(t[1].Rect, TRectF(0, 0, 6, 12));
  EXPECT_EQ(t[1].Color, kText);
  EXPECT_EQ(t[2].Text, "t");
}

// "abcd" spans 24 pixels, giving twelve 2-pixel segments that alternate between y 13 and y 11, all
// in red.
TEST_F(HTMLEngineTest, ErrorUnderlineIsARedZigzag) {
  Draw("<E>abcd</E>e");
  std::vector<TOp> lines = Canvas.Of('L');
  ASSERT_EQ(lines.size(), 12u);  // 24 pixels in steps of 2
  for (size_t i = 0; i < lines.size(); ++i) {
    const float x = 2 * float(i);
    const bool down = i % 2 == 0;  // starts at 0, a multiple of 4
    EXPECT_EQ(lines[i].P1, TPointF(x, down ? 13 : 11)) << i;
    EXPECT_EQ(lines[i].P2, TPointF(x + 2, down ? 11 : 13)) << i;
    EXPECT_EQ(Hex(lines[i].Color), "FFFF0000");
  }
}

// A 6000-wide word with no blank cannot wrap. The zigzag still stops near the 100-wide rectangle:
// at most 52 segments, ending by x 104.
TEST_F(HTMLEngineTest, ErrorUnderlineStaysOverTheRectangle) {
  THTMLCall call;
  call.Text = "<E>" + std::string(1000, 'w') + "</E>";  // 6000 wide, no wrap past a word
  call.Rect = TRectF(0, 0, 100, 100);
  call.On(Canvas);
  std::vector<TOp> lines = Canvas.Of('L');
  ASSERT_FALSE(lines.empty());
  EXPECT_LE(lines.size(), 52u);
  EXPECT_LE(lines.back().P2.X, 104);

  Canvas.Ops.clear();
  call.Text = "<E>abcd</E>";
  call.Rect = TRectF(11, 0, 100, 100);  // starts at 11: rounded start not a multiple of 4
  call.On(Canvas);
  lines = Canvas.Of('L');
  ASSERT_EQ(lines.size(), 12u);
  // Starting at 11 instead of a multiple of 4 reverses the phase, so the first segment rises from
  // 11 to 13.
  EXPECT_EQ(lines[0].P1, TPointF(11, 11));
  EXPECT_EQ(lines[0].P2, TPointF(13, 13));
}

TEST_F(HTMLEngineTest, SuperscriptAndSubscriptBoxes) {
  Draw("x<SUP>2</SUP>");
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].Rect, TRectF(0, 0, 6, 15));
  EXPECT_EQ(t[1].Rect, TRectF(6, 0, 12, 12));

  Canvas.Ops.clear();
  Draw("x<SUB>2</SUB>");
  t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].Rect, TRectF(0, 0, 6, 12));
  EXPECT_EQ(t[1].Rect, TRectF(6, 0, 12, 15));
}

// A square bullet is an 8 x 8 fill in its own colour, with the text moved to 12. A circle is an
// ellipse in the text colour. With no type, the first level paints "·" in Symbol at 0 and the
// second level paints "o" one level further in, at 12. An unknown type draws no bullet.
TEST_F(HTMLEngineTest, ListBullets) {
  Draw("<UL><LI type=\"square\" color=\"#00ff00\">a");
  ASSERT_EQ(Canvas.Of('R').size(), 1u);
  EXPECT_EQ(Canvas.Of('R')[0].Rect, TRectF(0, 14, 8, 22));
  EXPECT_EQ(Hex(Canvas.Of('R')[0].Color), "FF00FF00");
  ASSERT_EQ(Texts().size(), 1u);
  EXPECT_EQ(Texts()[0].Rect.Left, 12);

  Canvas.Ops.clear();
  Draw("<UL><LI type=\"circle\">a");
  ASSERT_EQ(Canvas.Of('E').size(), 1u);
  EXPECT_EQ(Canvas.Of('E')[0].Rect, TRectF(0, 14, 8, 22));
  EXPECT_EQ(Canvas.Of('E')[0].Color, kText);

  Canvas.Ops.clear();
  Draw("<UL><LI>a");
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[0].Text, "\xC2\xB7");
  EXPECT_EQ(Texts()[0].Font.Family(), "Symbol");
  EXPECT_EQ(Texts()[0].Rect.Left, 0);
  EXPECT_NE(Texts()[1].Font.Family(), "Symbol");

  Canvas.Ops.clear();
  Draw("<UL><UL><LI>a");
  ASSERT_EQ(Texts().size(), 2u);
  EXPECT_EQ(Texts()[0].Text, "o");
  EXPECT_EQ(Texts()[0].Rect, TRectF(12, 24, 24, 36));
  EXPECT_EQ(Texts()[1].Rect.Left, 24);

  Canvas.Ops.clear();
  Draw("<UL><LI type=\"other\">a");
  EXPECT_EQ(Texts().size(), 1u);
  EXPECT_TRUE(Canvas.Of('R').empty());
}

struct TAlignCase {
  const char* Name;
  std::string Text;
  float Left;
};

class HTMLAlignTest : public HTMLEngineTest, public ::testing::WithParamInterface<TAlignCase> {};

TEST_P(HTMLAlignTest, ParagraphPlacesTheLine) {
  Draw(GetParam().Text);
  ASSERT_FALSE(Texts().empty());
  EXPECT_FLOAT_EQ(Texts()[0].Rect.Left, GetParam().Left);
}

// Right alignment puts "ab" (12 wide) at 100 - 12 = 88, and centring at 88 / 2 = 44. The
// later-lines case checks "a" at 100 - 6 = 94. An indent of 10 centres in the remaining 90: 10 +
// (90 - 12) / 2 = 49.
INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLAlignTest,
    ::testing::Values(TAlignCase{"Left", "<P align=\"left\">ab", 0},
                      TAlignCase{"Right", "<P align=\"right\">ab", 88},
                      TAlignCase{"Center", "<P align=\"center\">ab", 44},
                      TAlignCase{"LastMatchWins", "<P align=\"right center\">ab", 44},
                      TAlignCase{"StaysForLaterLines", "<P align=\"right\">a</P>bc", 94},
                      TAlignCase{"IndentedCenter", "<P align=\"center\" indent=\"10\">ab", 49},
                      TAlignCase{"CarriedOffset", "<OF x=\"20\">a<BR>b", 20}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// One band per line across the full 100 width, each 12 high, stopping at </P>, so "c" gets no
// band.
TEST_F(HTMLEngineTest, ParagraphBackgroundBandsUntilItCloses) {
  Draw("<P bgcolor=\"#0000ff\">a<BR>b</P>c");
  std::vector<TOp> fills = Canvas.Of('R');
  ASSERT_EQ(fills.size(), 2u);
  EXPECT_EQ(fills[0].Rect, TRectF(0, 0, 100, 12));
  EXPECT_EQ(fills[1].Rect, TRectF(0, 12, 100, 24));
  EXPECT_EQ(Hex(fills[1].Color), "FF0000FF");
}

// Adding bgcolorto turns the single fill into a gradient, and KeepColors drops the body fill.
// Corner pictures sit at the rectangle's top corners, the right one at 110 - 16 = 94; the "IDX:"
// prefix still finds "pic", while "x:pic" does not.
TEST_F(HTMLEngineTest, BodyBackgrounds) {
  THTMLCall call;
  call.Text = "<BODY bgcolor=\"#00ff00\">a";
  call.Rect = TRectF(10, 10, 110, 60);
  call.On(Canvas);
  ASSERT_EQ(Canvas.Of('R').size(), 1u);
  EXPECT_EQ(Canvas.Of('R')[0].Rect, TRectF(8, 10, 110, 60));
  EXPECT_EQ(Hex(Canvas.Of('R')[0].Color), "FF00FF00");

  Canvas.Ops.clear();
  call.Text = "<BODY bgcolor=\"#00ff00\" bgcolorto=\"#0000ff\">a";
  call.On(Canvas);
  ASSERT_EQ(Canvas.Of('R').size(), 1u);
  EXPECT_EQ(Canvas.Of('R')[0].Brush, TBrushKind::Gradient);

  Canvas.Ops.clear();
  call.Text = "<BODY bgcolor=\"#00ff00\">a";
  call.KeepColors = true;
  call.On(Canvas);
  EXPECT_TRUE(Canvas.Of('R').empty());

  Canvas.Ops.clear();
  call.KeepColors = false;
  call.Container = &Pictures;
  call.Text = "<BODY bgtopleft=\"pic\" bgtopright=\"IDX:pic\">a";
  call.On(Canvas);
  std::vector<TOp> bitmaps = Canvas.Of('B');
  ASSERT_EQ(bitmaps.size(), 2u);
  EXPECT_EQ(bitmaps[0].Rect, TRectF(10, 10, 26, 18));
  EXPECT_EQ(bitmaps[1].Rect, TRectF(94, 10, 110, 18));
}

// Font, fill and stroke are the same after a call that changes all three through font, rule and
// error tags.
TEST_F(HTMLEngineTest, CanvasStateComesBackAfterTheCall) {
  Canvas.Font().SetSize(14);
  Canvas.Stroke().SetColor(0xFF010203);
  const TFont font = Canvas.Font();
  Draw("<FONT face=\"Other\" size=\"20\" color=\"#ff0000\"><B>a<HR color=\"#00ff00\"><E>b");
  EXPECT_EQ(Canvas.Font(), font);
  EXPECT_EQ(Canvas.Fill().Color(), kText);
  EXPECT_EQ(Canvas.Fill().Kind(), TBrushKind::Solid);
  EXPECT_EQ(Hex(Canvas.Stroke().Color()), "FF010203");
}

// The face name comes out upper-cased. Size step 3 maps to the 12 font, and after </FONT> the
// family returns to the canvas font.
TEST_F(HTMLEngineTest, FontFaceAndClosingFont) {
  Draw("<FONT face=\"Mono\" size=\"3\">a</FONT>b");
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].Font.Family(), "MONO");
  EXPECT_EQ(t[0].Font.Size(), 12);
  EXPECT_EQ(t[1].Font.Family(), Canvas.Font().Family());
}

// ---- Anchors: styling, focus, hover

TEST_F(HTMLEngineTest, LinkStyling) {
  struct TCase {
    bool HoverLinkOnly;
    int32_t HoverLink;
    bool URLUnderline;
    bool FirstUnderlined, SecondUnderlined;
  };
  // HoverLink counts links from 1, so 2 with HoverLinkOnly underlines only the second link.
  // URLUnderline false underlines neither, and the blank between them (t[1]) is never underlined.
  for (const TCase& c : {TCase{false, -1, true, true, true}, TCase{true, 2, true, false, true},
                         TCase{false, -1, false, false, false}}) {
    Canvas.Ops.clear();
    THTMLCall call;
    call.Text = "<A href=\"one\">a</A> <A href=\"two\">b</A>";
    call.HoverLinkOnly = c.HoverLinkOnly;
    call.HoverLink = c.HoverLink;
    call.URLUnderline = c.URLUnderline;
    call.On(Canvas);
    std::vector<TOp> t = Texts();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].Font.Style().Contains(TFontStyle::Underline), c.FirstUnderlined);
    EXPECT_FALSE(t[1].Font.Style().Contains(TFontStyle::Underline));
    EXPECT_EQ(t[2].Font.Style().Contains(TFontStyle::Underline), c.SecondUnderlined);
  }
}

// At width 30, "bbbb" wraps to the line at y 12 and still has the link's underline and colour; "c"
// after </A> has neither.
TEST_F(HTMLEngineTest, AWrappedAnchorKeepsItsStyleOnTheNextLine) {
  THTMLCall call;
  call.Text = "<A href=\"x\">aaaa bbbb</A> c";
  call.Rect = TRectF(0, 0, 30, 100);
  call.On(Canvas);
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), 4u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(t[i].Font.Style().Contains(TFontStyle::Underline)) << i;
    EXPECT_EQ(t[i].Color, kURL) << i;
  }
  EXPECT_EQ(t[1].Rect.Top, 12);
  EXPECT_FALSE(t[3].Font.Style().Contains(TFontStyle::Underline));
  EXPECT_EQ(t[3].Color, kText);
}

// The hovered link's text takes HoverFontColor over a HoverColor fill 6 wide; the run after </A>
// is back in kText.
TEST_F(HTMLEngineTest, HoverColoursEndWithTheAnchor) {
  THTMLCall call;
  call.Text = "<A href=\"x\">a</A>b";
  call.HoverLinkOnly = true;
  call.HoverLink = 1;
  call.HoverColor = 0xFF00FF00;
  call.HoverFontColor = 0xFFFF00FF;
  call.On(Canvas);
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(Hex(t[0].Color), "FFFF00FF");
  EXPECT_EQ(t[1].Color, kText);
  std::vector<TOp> fills = Canvas.Of('R');
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(fills[0].Rect, TRectF(0, 0, 6, 12));
}

// KeepColors ignores both link and font colours.
TEST_F(HTMLEngineTest, KeepColorsLeavesTheTextColour) {
  THTMLCall call;
  call.Text = "<A href=\"x\">a</A><FONT color=\"#ff0000\">b</FONT>";
  call.KeepColors = true;
  call.On(Canvas);
  std::vector<TOp> t = Texts();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].Color, kText);
  EXPECT_EQ(t[1].Color, kText);
}

// FocusLink counts from 0, so 1 selects the second link, and its href comes back in FocusAnchor;
// -1 gives an empty string.
TEST_F(HTMLEngineTest, FocusAnchorIsTheOneNumberedFromZero) {
  THTMLCall call;
  call.Text = "<A href=\"one\">a</A> <A href=\"two\">b</A>";
  call.FocusLink = 1;
  EXPECT_EQ(call.On(Canvas).FocusAnchor, "two");
  call.FocusLink = -1;
  EXPECT_EQ(call.On(Canvas).FocusAnchor, "");
}

// ---- Hit-testing anchors

struct THitCase {
  const char* Name;
  std::string Text;
  int32_t X, Y;
  bool Over;
  std::string Anchor;
  int32_t MouseLink;
};

class HTMLHitTest : public HTMLEngineTest, public ::testing::WithParamInterface<THitCase> {};

// MouseLink numbers anchors from 1 and is -1 when the point hits none. Result and AnchorVal follow
// the same hit.
TEST_P(HTMLHitTest, AnchorUnderThePoint) {
  const THitCase& c = GetParam();
  THTMLCall call;
  call.Text = c.Text;
  call.Rect = TRectF(0, 0, 100, 100);
  call.X = c.X;
  call.Y = c.Y;
  call.CheckAnchor = true;
  call.Container = &Pictures;
  call.On(Canvas);
  EXPECT_EQ(call.Result, c.Over);
  EXPECT_EQ(call.AnchorVal, c.Anchor);
  EXPECT_EQ(call.MouseLink, c.MouseLink);
  EXPECT_TRUE(Canvas.Ops.empty()) << "an anchor test draws nothing";
}

// "first" covers x 0..30, the blank 30..36, "second" 36..72, all at y 0..12.
const std::string kTwoAnchors = "<A href=\"one\">first</A> <A href=\"two\">second</A>";

INSTANTIATE_TEST_SUITE_P(
    Cases, HTMLHitTest,
    ::testing::Values(
        THitCase{"SecondAnchor", kTwoAnchors, 40, 6, true, "two", 2},
        THitCase{"FirstAnchor", kTwoAnchors, 10, 6, true, "one", 1},
        THitCase{"BlankBetween", kTwoAnchors, 33, 6, false, "", -1},
        THitCase{"RightOfTheText", kTwoAnchors, 90, 6, false, "", -1},
        THitCase{"BelowTheText", kTwoAnchors, 40, 20, false, "", -1},
        THitCase{"UnderAnAnchorOfTheLineAbove", "<A href=\"one\">first</A><BR>plain", 10, 18,
                 false, "", -1},
        THitCase{"AnchorOnTheSecondLine", "plain<BR><A href=\"two\">second</A>", 10, 18, true,
                 "two", 1},
        THitCase{"PictureAnchor", "<A href=\"p\"><IMG src=\"pic\"></A>", 5, 5, true, "p", 1},
        THitCase{"BesideThePicture", "<A href=\"p\"><IMG src=\"pic\"></A>", 20, 5, false, "", -1},
        THitCase{"RightAlignedAnchor", "<P align=\"right\"><A href=\"r\">ab</A>", 90, 6, true,
                 "r", 1},
        THitCase{"LeftOfARightAlignedAnchor", "<P align=\"right\"><A href=\"r\">ab</A>", 5, 6,
                 false, "", -1},
        THitCase{"TextBesideATallPictureIsInTheMiddle",
                 "<A href=\"t\">ab</A><IMG src=\"pic\" height=\"40\">", 5, 20, true, "t", 1},
        THitCase{"AboveTheTextBesideATallPicture",
                 "<A href=\"t\">ab</A><IMG src=\"pic\" height=\"40\">", 5, 2, false, "", -1},
        THitCase{"HiddenAnchorText", "<Z><A href=\"z\">hidden</A></Z>", 5, 6, false, "", -1}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// The hover rectangle is the box of "second", from 36 to 72. For a wrapped link it is only the
// part on the line under the point: "bbbb", 24 wide at y 12..24.
TEST_F(HTMLEngineTest, HoverRectangleOfTheAnchorUnderThePoint) {
  THTMLCall call;
  call.Text = kTwoAnchors;
  call.X = 40;
  call.Y = 6;
  call.CheckAnchor = true;
  call.On(Canvas);
  EXPECT_EQ(call.HoverRect, TRectF(36, 0, 72, 12));

  call.Text = "<A href=\"w\">aaaa bbbb</A>";  // wrapped: the part on the second line
  call.Rect = TRectF(0, 0, 30, 100);
  call.X = 5;
  call.Y = 18;
  call.On(Canvas);
  EXPECT_TRUE(call.Result);
  EXPECT_EQ(call.HoverRect, TRectF(0, 12, 24, 24));
}

// Even with a point over "first", measuring returns false and leaves the anchor empty.
TEST_F(HTMLEngineTest, MeasuringNeverReportsAnAnchor) {
  THTMLCall call;
  call.Text = kTwoAnchors;
  call.X = 10;
  call.Y = 6;
  call.CheckOnly = true;
  call.On(Canvas);
  EXPECT_FALSE(call.Result);
  EXPECT_EQ(call.AnchorVal, "");
}

// The alt attribute names the hover picture. With no point, "pic" is drawn; with the point over
// it, the 4 x 4 "hover" is drawn into pic's 16 x 8 box.
TEST_F(HTMLEngineTest, HoverPictureTakesThePlaceOfThePicture) {
  THTMLCall call;
  call.Text = "<A href=\"x\"><IMG src=\"pic\" alt=\"hover\"></A>";
  call.Container = &Pictures;
  call.On(Canvas);
  ASSERT_EQ(Canvas.Of('B').size(), 1u);
  EXPECT_EQ(Canvas.Of('B')[0].Source, TRectF(0, 0, 16, 8));

  Canvas.Ops.clear();
  call.X = 5;
  call.Y = 5;
  call.On(Canvas);
  ASSERT_EQ(Canvas.Of('B').size(), 1u);
  EXPECT_EQ(Canvas.Of('B')[0].Source, TRectF(0, 0, 4, 4));
  EXPECT_EQ(Canvas.Of('B')[0].Rect, TRectF(0, 0, 16, 8));
}

// ---- Real pixels: colours and pictures on a bitmap, in DejaVu Sans

class HTMLPixelTest : public HTMLEngineTest {
 protected:
  // The bitmap starts white, and Paint sets the fill to black, so unstyled text is black.
  HTMLPixelTest() : Bitmap(120, 30) { Bitmap.Clear(TAlphaColors::White); }
  void Paint(const std::string& AText, TRectF ARect = TRectF(0, 0, 120, 30)) {
    TCanvas& c = Bitmap.Canvas();
    ASSERT_TRUE(c.BeginScene());
    c.Fill().SetColor(TAlphaColors::Black);
    THTMLCall call;
    call.Text = AText;
    call.Rect = ARect;
    call.Container = &Pictures;
    call.On(c);
    c.EndScene();
  }
  // Pixels in columns [AFrom, ATo) whose colour is close to AColor.
  int Count(int AFrom, int ATo, TAlphaColor AColor) const {
    int n = 0;
    for (int y = 0; y < Bitmap.Height(); ++y)
      for (int x = AFrom; x < ATo; ++x) {
        TAlphaColor p = Bitmap.Pixel(x, y);
        // Each of red, green and blue must be within 39 of the target, so anti-aliased edges close
        // to the colour are counted.
        if (std::abs(RedOf(p) - RedOf(AColor)) < 40 && std::abs(GreenOf(p) - GreenOf(AColor)) < 40 &&
            std::abs(BlueOf(p) - BlueOf(AColor)) < 40)
          ++n;
      }
    return n;
  }
  TBitmap Bitmap;
};

TEST_F(HTMLPixelTest, TextColours) {
  Paint("<FONT COLOR=\"#ff0000\">HHH</FONT><FONT COLOR=\"cla Blue\">x</FONT>"
        "<FONT COLOR=\"#0000FF\">HHH</FONT>");
  const int middle = 30;  // "HHH" is about 27 pixels wide in the 12-pixel font
  EXPECT_GT(Count(0, middle, TAlphaColors::Red), 10);
  EXPECT_EQ(Count(0, middle, TAlphaColors::Blue), 0);
  EXPECT_GT(Count(middle, 120, TAlphaColors::Blue), 10);
  EXPECT_GT(Count(middle, 120, TAlphaColors::Black), 0);  // the unknown name draws black
}

// The 4 x 4 picture at width 8 keeps its aspect and becomes 8 x 8, so (1, 1) and (6, 6) are inside
// it, while (9, 2) and (2, 9) stay white.
TEST_F(HTMLPixelTest, PictureFromTheContainerScaled) {
  Paint("<IMG src=\"hover\" width=\"8\">");
  EXPECT_EQ(Hex(Bitmap.Pixel(1, 1)), "FF00FF00");
  EXPECT_EQ(Hex(Bitmap.Pixel(6, 6)), "FF00FF00");
  EXPECT_EQ(Hex(Bitmap.Pixel(9, 2)), "FFFFFFFF");
  EXPECT_EQ(Hex(Bitmap.Pixel(2, 9)), "FFFFFFFF");
}

// The 2 x 2 tile repeats across the 10 x 10 rectangle: even coordinates such as (8, 8) are red and
// odd ones such as (9, 9) are blue. Column 10 lies outside the rectangle and stays white.
TEST_F(HTMLPixelTest, BodyBackgroundTilesThePicture) {
  TQUVFMXBitmapItem* item = Pictures.Items().Add();
  item->SetName("tile");
  item->Bitmap().SetSize(2, 2);
  item->Bitmap().Clear(TAlphaColors::Blue);
  item->Bitmap().SetPixel(0, 0, TAlphaColors::Red);
  Paint("<BODY background=\"tile\">", TRectF(0, 0, 10, 10));
  EXPECT_EQ(Hex(Bitmap.Pixel(0, 0)), "FFFF0000");
  EXPECT_EQ(Hex(Bitmap.Pixel(1, 0)), "FF0000FF");
  EXPECT_EQ(Hex(Bitmap.Pixel(8, 8)), "FFFF0000");
  EXPECT_EQ(Hex(Bitmap.Pixel(9, 9)), "FF0000FF");
  EXPECT_EQ(Hex(Bitmap.Pixel(10, 0)), "FFFFFFFF");
}

// Pictures with no pixels leave all 120 x 30 pixels white.
TEST_F(HTMLPixelTest, AnEmptyBackgroundPictureDrawsNothing) {
  Paint("<BODY background=\"empty\" bgtopleft=\"empty\" bgtopright=\"empty\">");
  EXPECT_EQ(Count(0, 120, TAlphaColors::White), 120 * 30);
}

TEST_F(HTMLPixelTest, AnchorUnderlineRunsUnderTheBlankBetweenItsWords) {
  Paint("<A href=\"x\">ab cd</A>");
  // The row with the most link-coloured pixels is the underline: it has no gap.
  int bestRow = -1, bestCount = 0;
  for (int y = 0; y < Bitmap.Height(); ++y) {
    int n = 0;
    for (int x = 0; x < 120; ++x)
      if (BlueOf(Bitmap.Pixel(x, y)) > 200 && RedOf(Bitmap.Pixel(x, y)) < 100) ++n;
    if (n > bestCount) {
      bestCount = n;
      bestRow = y;
    }
  }
  ASSERT_GE(bestRow, 0);
  int first = -1, last = -1;
  for (int x = 0; x < 120; ++x)
    if (BlueOf(Bitmap.Pixel(x, bestRow)) > 200 && RedOf(Bitmap.Pixel(x, bestRow)) < 100) {
      if (first < 0) first = x;
      last = x;
    }
  // A pixel count equal to the span from first to last means the row has no gap, including under
  // the blank between the words.
  EXPECT_EQ(bestCount, last - first + 1) << "row " << bestRow;
  EXPECT_GT(bestCount, 25);
}

TEST_F(HTMLPixelTest, RuleDrawnInItsColour) {
  Paint("a<HR color=\"#ff0000\">", TRectF(0, 0, 60, 30));
  // A one-pixel line between two rows tints both.
  int reddish = 0;
  for (int y = 0; y < Bitmap.Height(); ++y)
    for (int x = 0; x < 60; ++x) {
      TAlphaColor p = Bitmap.Pixel(x, y);
      if (RedOf(p) > 200 && GreenOf(p) < 170 && BlueOf(p) < 170) ++reddish;
    }
  // At least one reddish pixel per column across the 60-wide rectangle.
  EXPECT_GE(reddish, 60);
}

}  // namespace
}  // namespace kit::test
