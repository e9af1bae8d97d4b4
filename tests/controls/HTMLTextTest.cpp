/*
 * Exercises the HTML label control through its public calls: when text counts as mark-up, how it
 * is stripped, how it paints next to a plain text shape, and how clicks, cursor, auto-size,
 * pictures, defaults and style colour follow from the text and settings. Each fixture test starts
 * from a 200 by 30 label aligned to the top left, so click points and pixel rows are measured from
 * the control's origin. Painting goes through PaintOnWhite, and results are compared pixel by
 * pixel or by the first dark row.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVHTMLText.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/ClassRegistry.h"
#include "tests/controls/StyleTestSupport.h"
#include "tests/controls/KitPaintSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::Hex;

// Exact match only: bitmaps of different size never compare equal, and one differing pixel makes
// the result false.
bool SamePixels(const TBitmap& A, const TBitmap& B) {
  if (A.Width() != B.Width() || A.Height() != B.Height()) return false;
  for (int y = 0; y < A.Height(); ++y)
    for (int x = 0; x < A.Width(); ++x)
      if (A.Pixel(x, y) != B.Pixel(x, y)) return false;
  return true;
}

// First row with a pixel darker than mid-grey, -1 when none.
int FirstInkRow(const TBitmap& B) {
  // Rows are scanned top down and the first hit returns, so the result is the top edge of the ink;
  // only the red channel is read, so pure red ink would not count.
  for (int y = 0; y < B.Height(); ++y)
    for (int x = 0; x < B.Width(); ++x)
      if (RedOf(B.Pixel(x, y)) < 128) return y;
  return -1;
}

class HTMLTextTest : public ::testing::Test {
 protected:
  HTMLTextTest() {
    Label.SetSize(200, 30);
    Label.TextSettings().SetHorzAlign(TTextAlign::Leading);
    Label.TextSettings().SetVertAlign(TTextAlign::Leading);
  }
  // Created without an owner, so the fixture itself destroys it.
  TQUVFMXHTMLText Label{nullptr};
};

TEST_F(HTMLTextTest, IsHTML) {
  struct TCase {
    std::string Text;
    bool DisplayHTML;
    bool Expected;
  };
  // An unclosed tag or bare comparison signs are not mark-up; a closing tag or a self-closing img
  // or br, in any letter case, is; DisplayHTML true makes even real mark-up report false.
  for (const TCase& c : {TCase{"plain", false, false}, TCase{"<b>bold", false, false},
                         TCase{"<b>bold</b>", false, true}, TCase{"<img src=\"x\"/>", false, true},
                         TCase{"a<BR>b", false, true}, TCase{"a<bR>b", false, true},
                         TCase{"a<br/>b", false, true}, TCase{"1 < 2 > 0", false, false},
                         TCase{"<b>bold</b>", true, false}}) {
    // Both properties are reassigned every round, so no case inherits state from the one before.
    Label.SetText(c.Text);
    Label.SetDisplayHTML(c.DisplayHTML);
    EXPECT_EQ(Label.IsHTML(), c.Expected) << c.Text << " " << c.DisplayHTML;
  }
}

TEST_F(HTMLTextTest, StrippedText) {
  Label.SetText("<b>one</b> &amp; <i>two</i><BR>three");
  // Tags are dropped, the entity is decoded and the br tag becomes a carriage return.
  EXPECT_EQ(Label.GetStrippedHTMLText(), "one & two\rthree");
  Label.SetText("<b>not mark-up");
  EXPECT_EQ(Label.GetStrippedHTMLText(), "<b>not mark-up");
}

TEST_F(HTMLTextTest, TextWithoutMarkUpIsDrawnByTheTextShape) {
  TText plain(nullptr);
  plain.SetSize(200, 30);
  plain.TextSettings().SetHorzAlign(TTextAlign::Leading);
  plain.TextSettings().SetVertAlign(TTextAlign::Leading);
  for (const char* text : {"<b>bold, brackets shown", "<b>bold</b> shown as typed"}) {
    plain.SetText(text);
    Label.SetText(text);
    // DisplayHTML is true only for the text with a closing tag, the one that would otherwise be
    // mark-up, so both texts should draw exactly as the TText draws them.
    Label.SetDisplayHTML(std::string(text).find("</") != std::string::npos);
    EXPECT_TRUE(SamePixels(PaintOnWhite(Label), PaintOnWhite(plain))) << text;
  }
  Label.SetDisplayHTML(false);
  // The last text is now treated as mark-up, so its drawing no longer matches the plain shape.
  EXPECT_FALSE(SamePixels(PaintOnWhite(Label), PaintOnWhite(plain)));
}

TEST_F(HTMLTextTest, MarkUpDrawnInTheFillColour) {
  Label.SetText("<b>HHHH</b>");
  Label.Fill().SetColor(TAlphaColors::Red);
  EXPECT_EQ(Label.Color(), TAlphaColors::Red);
  TBitmap b = PaintOnWhite(Label);
  int red = 0, other = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      TAlphaColor p = b.Pixel(x, y);
      // Background is skipped; a pixel counts as red when red is full and green equals blue, which
      // also admits antialiased edges blended with white.
      if (p == TAlphaColors::White) continue;
      (RedOf(p) == 255 && GreenOf(p) == BlueOf(p) ? red : other)++;
    }
  EXPECT_GT(red, 20);
  // Any other colour means part of the text was not drawn in the fill colour.
  EXPECT_EQ(other, 0);
}

TEST_F(HTMLTextTest, VerticalCentreByTheMeasuredHeight) {
  Label.SetSize(200, 40);
  Label.SetText("<b>HHHH</b>");
  const int top = FirstInkRow(PaintOnWhite(Label));
  Label.TextSettings().SetVertAlign(TTextAlign::Center);
  const int centred = FirstInkRow(PaintOnWhite(Label));
  ASSERT_GE(top, 0);
  // If the measured height is 16, centring moves the ink down (40 - 16) / 2 = 12 rows and trailing
  // alignment 24; the tolerance of one row absorbs rounding.
  EXPECT_NEAR(centred - top, (40 - Label.GetTextHeight()) / 2, 1);
  Label.TextSettings().SetVertAlign(TTextAlign::Trailing);
  EXPECT_NEAR(FirstInkRow(PaintOnWhite(Label)) - top, 40 - Label.GetTextHeight(), 1);
}

TEST_F(HTMLTextTest, ClickOnAnAnchorFiresItsReference) {
  Label.SetText("<a href=\"go\">link</a> plain text");
  std::vector<std::string> clicks;
  Label.OnAnchorClick = [&](TFmxObject* Sender, const std::string& AAnchor) {
    EXPECT_EQ(Sender, &Label);
    clicks.push_back(AAnchor);
  };
  // Only this point lies on the anchor, so exactly one click with the href value is expected.
  Label.MouseDown(TMouseButton::mbLeft, {}, 5, 7);
  Label.MouseDown(TMouseButton::mbLeft, {}, 150, 7);  // beside it
  Label.MouseDown(TMouseButton::mbLeft, {}, 5, 25);   // below it
  EXPECT_EQ(clicks, std::vector<std::string>{"go"});
}

TEST_F(HTMLTextTest, AClickFollowsTheAlignment) {
  Label.SetText("<a href=\"go\">link</a>");
  Label.TextSettings().SetHorzAlign(TTextAlign::Trailing);
  std::vector<std::string> clicks;
  Label.OnAnchorClick = [&](TFmxObject*, const std::string& AAnchor) { clicks.push_back(AAnchor); };
  Label.MouseDown(TMouseButton::mbLeft, {}, 5, 7);
  // With trailing alignment the link sits at the right edge, so x 5 misses and x 195 hits.
  Label.MouseDown(TMouseButton::mbLeft, {}, 195, 7);
  EXPECT_EQ(clicks, std::vector<std::string>{"go"});
}

TEST_F(HTMLTextTest, HandCursorOverAnchors) {
  Label.SetText("<a href=\"go\">link</a> plain text");
  Label.MouseMove({}, 5, 7);
  EXPECT_EQ(Label.Cursor(), crHandPoint);
  Label.MouseMove({}, 150, 7);
  EXPECT_EQ(Label.Cursor(), crDefault);
}

TEST_F(HTMLTextTest, AutoSizeTakesTheMeasuredSize) {
  Label.SetText("<b>bold</b> and plain");
  Label.SetAutoSize(true);
  // With AutoSize on, SetBounds keeps the position, but the size becomes the measured text size.
  Label.SetBounds(3, 4, 300, 100);
  EXPECT_EQ(Label.Position(), TPointF(3, 4));
  EXPECT_LT(Label.Width(), 300);
  EXPECT_FLOAT_EQ(Label.Width(), Label.GetTextWidth());
  EXPECT_FLOAT_EQ(Label.Height(), Label.GetTextHeight());
  const float oneLine = Label.Height();

  // A 40-wide box forces wrapping, so the height must exceed two single lines.
  Label.SetBounds(0, 0, 40, 100);  // narrower than the text: it wraps
  EXPECT_GT(Label.Height(), oneLine * 2);
  EXPECT_FLOAT_EQ(Label.Width(), Label.GetTextWidth());
  EXPECT_FLOAT_EQ(Label.Height(), Label.GetTextHeight());
}

TEST_F(HTMLTextTest, PicturesFromTheBitmapContainer) {
  auto container = std::make_unique<TQUVFMXBitmapContainer>(nullptr);
  TQUVFMXBitmapItem* item = container->Items().Add();
  // The img tag finds the picture by this item name.
  item->SetName("p");
  item->Bitmap().SetSize(6, 6);
  item->Bitmap().Clear(TAlphaColors::Red);
  Label.SetBitmapContainer(container.get());
  Label.SetText("<img src=\"p\"/>");
  TBitmap b = PaintOnWhite(Label);
  // Pixel (2,2) falls inside the 6 by 6 picture at the top left; (8,2) lies past its right edge.
  EXPECT_EQ(Hex(b.Pixel(2, 2)), "FFFF0000");
  EXPECT_EQ(Hex(b.Pixel(8, 2)), "FFFFFFFF");

  // Destroying the container clears the label's pointer, and the picture is no longer drawn.
  container.reset();  // the label lets go of it
  EXPECT_EQ(Label.BitmapContainer(), nullptr);
  EXPECT_EQ(Hex(PaintOnWhite(Label).Pixel(2, 2)), "FFFFFFFF");

  // A label that goes first leaves no link behind in the container.
  container = std::make_unique<TQUVFMXBitmapContainer>(nullptr);
  auto other = std::make_unique<TQUVFMXHTMLText>(nullptr);
  other->SetBitmapContainer(container.get());
  // The reverse order: the label dies first, and the container must then be destroyed without
  // reaching back to it.
  other.reset();
  container.reset();
}

TEST_F(HTMLTextTest, DefaultsAndVersion) {
  EXPECT_EQ(Label.Text(), "");
  EXPECT_EQ(Hex(Label.URLColor()), "FF0000FF");
  EXPECT_EQ(Label.ShadowOffset(), 1);
  EXPECT_EQ(Hex(Label.ShadowColor()), "FF808080");
  EXPECT_TRUE(Label.URLUnderline());
  EXPECT_FALSE(Label.DisplayHTML());
  EXPECT_FALSE(Label.AdaptToStyle());
  EXPECT_EQ(Hex(Label.Fill().Color()), "FF000000");
  EXPECT_EQ(Label.Version(), "1.5.3.2");
  Label.SetVersion("9.9.9.9");
  // SetVersion has no effect; the version stays the built-in value.
  EXPECT_EQ(Label.Version(), "1.5.3.2");
  EXPECT_NE(rtl::GetClass("TQUVFMXHTMLText"), nullptr);
}

TEST(HTMLTextDesignTest, ADesignedLabelShowsItsClassName) {
  rtl::TComponent designer(nullptr);
  designer.SetDesigning(true);
  // An owner in design mode gives a new label its class name as text; while the owner is loading,
  // the text stays empty.
  auto* designed = new TQUVFMXHTMLText(&designer);
  EXPECT_EQ(designed->Text(), "TQUVFMXHTMLText");

  designer.BeginLoading();
  auto* loaded = new TQUVFMXHTMLText(&designer);
  EXPECT_EQ(loaded->Text(), "");
  designer.EndLoading();
}

TEST(HTMLTextStyleTest, AdaptsTheTextColourToTheStyle) {
  TStyleTree tree;
  // The colour is read from the text child of the headeritemstyle resource in the form's style
  // book.
  AddStyleChild<TText>(*tree.Resource("headeritemstyle"), "text")
      ->TextSettings()
      .SetFontColor(0xFF123456);
  TStyleBook book(nullptr);
  book.SetStyle(std::move(tree.Root));
  TForm form(nullptr);
  form.SetStyleBook(&book);
  auto* label = new TQUVFMXHTMLText(&form);

  // Without a parent there is no style to read, so the fill stays black; once parented, enabling
  // again takes the style colour, and disabling restores black.
  label->SetAdaptToStyle(true);  // not in a scene yet
  EXPECT_EQ(Hex(label->Fill().Color()), "FF000000");
  label->SetParent(&form);
  label->SetAdaptToStyle(true);
  EXPECT_EQ(Hex(label->Fill().Color()), "FF123456");
  EXPECT_EQ(Hex(label->Color()), "FF123456");
  label->SetAdaptToStyle(false);
  EXPECT_EQ(Hex(label->Fill().Color()), "FF000000");
}

}  // namespace
}  // namespace kit::test
