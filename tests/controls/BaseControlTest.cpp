/*
 * Tests the base control and shape base by painting them into small bitmaps and reading pixels
 * back, and by checking their defaults, the adapt-to-style interface, Assign, the storing rule for
 * thickness and class registration. Further tests cover helper functions: version text, word
 * packing, the font list, text measuring and resource loading. The control-painting tests share
 * one path: build a control with no owner, size it, set its brushes, paint it with PaintOnWhite,
 * then compare pixels as ARGB hex strings from PixelHex. No state is shared between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::PixelHex;

// Paints AControl at the top-left of a white 16 x 10 bitmap.
TBitmap PaintOnWhite(TControl& AControl) {
  // The bitmap is larger than every control painted here, so a white pixel just past a control's
  // right or bottom edge shows that nothing was drawn there.
  TBitmap bitmap(16, 10);
  bitmap.Clear(TAlphaColors::White);
  TCanvas& canvas = bitmap.Canvas();
  // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
  // returning void, and this helper returns the bitmap.
  EXPECT_TRUE(canvas.BeginScene());
  // LocalRect is the control's own bounds, which puts it at the bitmap's top-left corner.
  AControl.PaintTo(canvas, AControl.LocalRect());
  // Closes the scene opened above before the bitmap is handed back for reading.
  canvas.EndScene();
  return bitmap;
}

TEST(BaseControlTest, FramesWholePixelsInsetByHalf) {
  // 10.7 x 5.2: edges cut to (0, 0, 10, 5), then the frame runs at (0.5, 0.5)-(9.5, 4.5).
  TQUVFMXBaseControl control(nullptr);
  control.SetSize(10.7f, 5.2f);
  control.Fill().SetKind(TBrushKind::Solid);
  control.Fill().SetColor(TAlphaColors::Red);
  control.Stroke().SetKind(TBrushKind::Solid);
  control.Stroke().SetColor(TAlphaColors::Black);
  TBitmap b = PaintOnWhite(control);
  // Columns 0 and 9 are the left and right frame edges on rows 0 to 4. Column 10 would hold the
  // 0.7 of width but stays white, because the rectangle was cut to whole pixels.
  for (int y = 0; y <= 4; ++y) {
    EXPECT_EQ(PixelHex(b, 0, y), "FF000000") << y;
    EXPECT_EQ(PixelHex(b, 9, y), "FF000000") << y;
    EXPECT_EQ(PixelHex(b, 10, y), "FFFFFFFF") << y;
  }
  // Rows 0 and 4 are the top and bottom frame edges; row 5, where the 0.2 of height would fall,
  // stays white.
  for (int x = 0; x <= 9; ++x) {
    EXPECT_EQ(PixelHex(b, x, 0), "FF000000") << x;
    EXPECT_EQ(PixelHex(b, x, 4), "FF000000") << x;
    EXPECT_EQ(PixelHex(b, x, 5), "FFFFFFFF") << x;
  }
  // The 8 x 3 interior is pure fill, so the one-pixel frame does not spread into it.
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 8; ++x) EXPECT_EQ(PixelHex(b, x, y), "FFFF0000") << x << "," << y;
}

TEST(BaseControlTest, ANewControlPaintsNothingAndHasItsDefaults) {
  TQUVFMXBaseControl control(nullptr);
  EXPECT_EQ(control.Fill().Kind(), TBrushKind::None);
  EXPECT_EQ(control.Fill().Color(), 0xFFFFFFFFu);
  EXPECT_EQ(control.Stroke().Kind(), TBrushKind::None);
  EXPECT_EQ(control.Stroke().Color(), 0xFFC0C0C0u);
  EXPECT_EQ(control.StrokeThickness(), 1.0f);
  EXPECT_EQ(control.StrokeCap(), TStrokeCap::Flat);
  EXPECT_EQ(control.StrokeDash(), TStrokeDash::Solid);
  EXPECT_EQ(control.StrokeJoin(), TStrokeJoin::Miter);
  EXPECT_FALSE(control.AdaptToStyle());
  // Both brushes default to kind None, so even a sized control must leave all 16 x 10 = 160 pixels
  // white.
  control.SetSize(8, 4);
  TBitmap b = PaintOnWhite(control);
  // ASSERT stops at the first non-white pixel instead of reporting up to 160 failures.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(PixelHex(b, x, y), "FFFFFFFF") << x << "," << y;
}

TEST(BaseControlTest, FrameValuesReachTheCanvas) {
  TQUVFMXBaseControl control(nullptr);
  control.SetSize(12, 8);
  control.Stroke().SetKind(TBrushKind::Solid);
  control.Stroke().SetColor(TAlphaColors::Black);
  control.SetStrokeThickness(3);
  // No fill is set, so any dark pixel comes from the frame alone.
  TBitmap b = PaintOnWhite(control);
  // A 3-pixel frame centred on x = 0.5 covers columns 0 and 1 inside the bitmap.
  EXPECT_EQ(PixelHex(b, 1, 4), "FF000000");
  // Column 3 is past the frame's reach and must stay white. With the default thickness of 1,
  // column 1 would be white as well, so the check above fails unless the thickness of 3 reaches
  // the canvas.
  EXPECT_EQ(PixelHex(b, 3, 4), "FFFFFFFF");
}

TEST(BaseControlTest, TheAdaptToStyleInterfaceReachesTheControl) {
  // As a toolbar finds its children that can adapt.
  TQUVFMXBaseControl control(nullptr);
  TQUVFMXBaseShape shape(nullptr);
  // Going through the TFmxObject base and then dynamic_cast finds the interface from the object's
  // run-time type, as a search over generic children has to.
  auto* adapting = dynamic_cast<IQUVFMXAdaptToStyle*>(static_cast<TFmxObject*>(&control));
  ASSERT_NE(adapting, nullptr);
  adapting->SetAdaptToStyle(true);
  EXPECT_TRUE(control.AdaptToStyle());
  EXPECT_TRUE(adapting->GetAdaptToStyle());
  // The shape base does not implement the interface, so the pointer cross-cast yields nullptr
  // instead of throwing.
  EXPECT_EQ(dynamic_cast<IQUVFMXAdaptToStyle*>(static_cast<TFmxObject*>(&shape)), nullptr);
}

TEST(BaseControlTest, ThicknessIsStoredOnlyWhenNotOne) {
  TQUVFMXBaseControl control(nullptr);
  // Thickness 1 is the default and is not stored; setting 1 again clears the flag, so the rule
  // depends on the value, not on whether the setter was called.
  EXPECT_FALSE(control.IsStrokeThicknessStored());
  control.SetStrokeThickness(2);
  EXPECT_TRUE(control.IsStrokeThicknessStored());
  control.SetStrokeThickness(1);
  EXPECT_FALSE(control.IsStrokeThicknessStored());
}

TEST(BaseControlTest, AssignCopiesTheLookFromAnotherBaseControlOnly) {
  TQUVFMXBaseControl source(nullptr), target(nullptr);
  source.SetAdaptToStyle(true);
  source.Fill().SetKind(TBrushKind::Solid);
  source.Fill().SetColor(TAlphaColors::Red);
  source.Stroke().SetColor(TAlphaColors::Blue);
  source.SetStrokeThickness(2.5f);
  source.SetStrokeCap(TStrokeCap::Round);
  source.SetStrokeDash(TStrokeDash::Dot);
  source.SetStrokeJoin(TStrokeJoin::Bevel);
  // Every look property set on source must arrive: style adaptation, both brushes and all four
  // stroke settings.
  target.Assign(&source);
  EXPECT_TRUE(target.AdaptToStyle());
  EXPECT_EQ(target.Fill().Kind(), TBrushKind::Solid);
  EXPECT_EQ(target.Fill().Color(), TAlphaColors::Red);
  EXPECT_EQ(target.Stroke().Color(), TAlphaColors::Blue);
  EXPECT_EQ(target.StrokeThickness(), 2.5f);
  EXPECT_EQ(target.StrokeCap(), TStrokeCap::Round);
  EXPECT_EQ(target.StrokeDash(), TStrokeDash::Dot);
  EXPECT_EQ(target.StrokeJoin(), TStrokeJoin::Bevel);
  // The brushes are copies: the source's later changes stay its own.
  source.Fill().SetColor(TAlphaColors::Lime);
  EXPECT_EQ(target.Fill().Color(), TAlphaColors::Red);

  TQUVFMXBaseShape shape(nullptr);
  // A source of another class, here the shape base, is refused with EConvertError.
  EXPECT_THROW(target.Assign(&shape), rtl::EConvertError);
}

TEST(BaseControlTest, TheShapeBasePassesStrokeValuesToItsStroke) {
  TQUVFMXBaseShape shape(nullptr);
  // The shape base hands each stroke setting to its Stroke brush, where the checks below read it
  // back.
  shape.SetStrokeThickness(4);
  shape.SetStrokeCap(TStrokeCap::Round);
  shape.SetStrokeDash(TStrokeDash::DashDot);
  shape.SetStrokeJoin(TStrokeJoin::Round);
  EXPECT_EQ(shape.Stroke().Thickness(), 4.0f);
  EXPECT_EQ(shape.Stroke().Cap(), TStrokeCap::Round);
  EXPECT_EQ(shape.Stroke().Dash(), TStrokeDash::DashDot);
  EXPECT_EQ(shape.Stroke().Join(), TStrokeJoin::Round);
  EXPECT_EQ(shape.StrokeThickness(), 4.0f);
}

TEST(BaseControlTest, TheBaseClassesAreRegisteredForFormLoading) {
  // Each class must be found by name and be creatable from the registry alone, as when loading a
  // form; ClassType must return the same TClass record, compared by address.
  for (const rtl::TClass* c : {&TQUVFMXBaseControl::StaticClass(), &TQUVFMXBaseShape::StaticClass()}) {
    ASSERT_EQ(rtl::GetClass(c->Name), c) << c->Name;
    std::unique_ptr<rtl::TObject> made = rtl::CreateRegisteredObject(*c);
    ASSERT_NE(made, nullptr) << c->Name;
    EXPECT_EQ(&made->ClassType(), c);
  }
}

TEST(ComponentHelperTest, VersionNumbers) {
  struct TCase {
    uint8_t Maj, Min, Rel, Bld;
    const char* Text;
  };
  // Each byte is written in plain decimal, unpadded and joined by dots; 255 and 128 show the bytes
  // are not read as signed.
  for (const TCase& c : {TCase{1, 5, 1, 0, "1.5.1.0"}, TCase{1, 1, 0, 1, "1.1.0.1"},
                         TCase{1, 0, 2, 4, "1.0.2.4"}, TCase{255, 0, 128, 7, "255.0.128.7"}})
    EXPECT_EQ(TQUVFMXComponentHelper::GetVersionNumber(c.Maj, c.Min, c.Rel, c.Bld), c.Text);
}

TEST(WordPackingTest, HalvesAndBytes) {
  // MakeWord and MakeLong take the low part first, so (0x34, 0x12) gives 0x1234.
  EXPECT_EQ(Hiword(0x12345678u), 0x1234);
  EXPECT_EQ(LoWord(0x12345678u), 0x5678);
  EXPECT_EQ(MakeWord(0x34, 0x12), 0x1234);
  EXPECT_EQ(MakeLong(0x5678, 0x1234), 0x12345678u);
  // All bits set checks that the high word neither overflows nor sign-extends into the result.
  EXPECT_EQ(MakeLong(0xFFFF, 0xFFFF), 0xFFFFFFFFu);
}

TEST(GetFontsTest, ReplacesTheListBySortedSystemFamilies) {
  // The list starts with a name that is no installed family, so its absence afterwards shows
  // GetFonts replaces the list instead of appending to it.
  std::vector<std::string> fonts{"zzz not a font"};
  GetFonts(fonts);
  // This relies on that family being installed on the machine running the test.
  EXPECT_NE(std::find(fonts.begin(), fonts.end(), "DejaVu Sans"), fonts.end());
  EXPECT_EQ(std::find(fonts.begin(), fonts.end(), "zzz not a font"), fonts.end());
  // The order compares upper-cased names, so letter case does not affect it.
  EXPECT_TRUE(std::is_sorted(fonts.begin(), fonts.end(), [](const std::string& A, const std::string& B) {
    return rtl::UpperCase(A) < rtl::UpperCase(B);
  }));
}

TEST(CalculateTextTest, MeasuresFromTheTopLeftOfTheBox) {
  TBitmap bitmap(10, 10);
  TCanvas& canvas = bitmap.Canvas();
  ASSERT_TRUE(canvas.BeginScene());
  // With no box given, the result starts at (0, 0) and matches the canvas's own width and height
  // for the text.
  TRectF one = CalculateText(canvas, "Info", false);
  EXPECT_EQ(one.Left, 0);
  EXPECT_EQ(one.Top, 0);
  EXPECT_NEAR(one.Width(), canvas.TextWidth("Info"), 0.01f);
  EXPECT_NEAR(one.Height(), canvas.TextHeight("Info"), 0.01f);

  // A box moves the result's top-left to its own; the large right and bottom edges keep the box
  // from limiting the text.
  TRectF moved = CalculateText(canvas, "Info", false, TRectF(5, 7, 10000, 10000));
  EXPECT_EQ(moved.Left, 5);
  EXPECT_EQ(moved.Top, 7);
  const std::string words = "one two three four five six";
  // Six words in a 40-wide box must wrap to more than two lines of height, while the unwrapped
  // text stays one line high even though it overflows the width.
  TRectF wrapped = CalculateText(canvas, words, true, TRectF(0, 0, 40, 10000));
  TRectF single = CalculateText(canvas, words, false, TRectF(0, 0, 40, 10000));
  EXPECT_GT(wrapped.Height(), 2 * one.Height());
  EXPECT_NEAR(single.Height(), one.Height(), 0.01f);
  canvas.EndScene();
}

TEST(BitmapHelperTest, LoadsAResourceOrKeepsThePicture) {
  TBitmap bitmap;
  // The lower-case name loads the picture that FindRCData knows as "RedPixels", so resource names
  // are matched regardless of case.
  TQUVFMXBitmapHelper::LoadFromResource(bitmap, "redpixels");
  ASSERT_EQ(bitmap.Width(), 3);
  ASSERT_EQ(bitmap.Height(), 2);
  EXPECT_EQ(PixelHex(bitmap, 2, 1), "FFFF0000");

  // A missing resource leaves the bitmap as it was, still 3 wide and red, instead of clearing it.
  TQUVFMXBitmapHelper::LoadFromResource(bitmap, "NoSuchPicture");
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(PixelHex(bitmap, 0, 0), "FFFF0000");
  EXPECT_TRUE(FindRCData("RedPixels"));
  EXPECT_FALSE(FindRCData("NoSuchPicture"));
  EXPECT_EQ(GetResourceStream("NoSuchPicture"), nullptr);
}

}  // namespace
}  // namespace kit::test
