/*
 * Tests the base control's style adaptation and its static style readers. The fixture builds a
 * form with a style book and puts one recording control on it. The tests read that control's Calls
 * list, which records each apply call with its values, and its counters for default and custom
 * style. The first tests show when adaptation runs, in which order the elements are handed over,
 * and when the defaults are restored. The rest drive every reader through a table of resource,
 * child and default colour, feeding it missing elements, elements of refused classes, a rendered
 * style object and description titles.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/FMX.QUVBaseControl.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/Styles.h"
#include "tests/controls/StyleTestSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using fmx::test::Hex;
using fmx::test::PixelHex;

// A form whose style book the test fills, with one recording control on it.
class StyleAdaptationTest : public ::testing::Test {
 protected:
  // Form is declared before Control, so it is already built when the control is made with the form
  // as owner. Members are destroyed in reverse order, so the form goes before the book it was
  // given.
  StyleAdaptationTest() : Control(new TRecordingControl(&Form)) {}

  // Puts the tree into the form's style book, then places the control on the form.
  void UseStyle(TStyleTree& ATree) {
    // The tree's Root is moved into the book, so a tree must not be used again after this call.
    Book.SetStyle(std::move(ATree.Root));
    Form.SetStyleBook(&Book);
    Place();
  }
  void Place() {
    Control->SetParent(&Form);
    // Joining the form may itself record calls. Clearing them here leaves each test only the calls
    // that follow.
    Control->Calls.clear();
  }

  TStyleBook Book{nullptr};
  TForm Form{nullptr};
  TRecordingControl* Control;  // owned by the form
};

// Every element the base control reads, each of a class it accepts, with its own colour.
TStyleTree FullStyle() {
  TStyleTree t;
  auto* header = AddStyleChild<TRectangle>(*t.Resource("headeritemstyle"), "background");
  // Each element gets a colour with its own low byte (01 to 0C), so every recorded call shows
  // which element it read.
  header->Fill().SetColor(0xFF000001);
  header->Stroke().SetColor(0xFF000002);
  // A thickness of 3 sets the header stroke apart from the grid stroke, which keeps its thickness
  // of 1 in the expected calls.
  header->Stroke().SetThickness(3);
  auto* text = AddStyleChild<TText>(*t.Resource("headeritemstyle"), "text");
  text->TextSettings().SetFontColor(0xFF00000C);
  text->TextSettings().Font().SetSize(17);
  auto* grid = AddStyleChild<TRectangle>(*t.Resource("gridstyle"), "background");
  grid->Fill().SetColor(0xFF000003);
  grid->Stroke().SetColor(0xFF000004);
  AddStyleChild<TRectangle>(*t.Resource("memostyle"), "background")->Fill().SetColor(0xFF000005);
  AddStyleChild<TBrushObject>(*t.Resource("memostyle"), "foreground")->Brush().SetColor(0xFF000006);
  AddStyleChild<TBrushObject>(*t.Resource("gridstyle"), "selection")->Brush().SetColor(0xFF000007);
  AddStyleChild<TRectangle>(*t.Resource("memostyle"), "selection")->Fill().SetColor(0xFF000008);
  AddStyleChild<TBrushObject>(*t.Resource("gridstyle"), "linefill")->Brush().SetColor(0xFF000009);
  AddStyleChild<TRectangle>(*t.Resource("gridstyle"), "focus")->Fill().SetColor(0xFF00000A);
  AddStyleChild<TBrushObject>(*t.Resource("gridstyle"), "alternatingrowbackground")
      ->Brush().SetColor(0xFF00000B);
  // The "Transparent" title is what makes the control record TransparentStyle near the end of the
  // expected calls.
  AddStyleChild<TStyleDescription>(*t.Root, "description")->SetTitle("Transparent");
  return t;
}

TEST_F(StyleAdaptationTest, AFullStyleReachesEveryApplyOperationInOrder) {
  TStyleTree style = FullStyle();
  UseStyle(style);
  EXPECT_TRUE(Control->Calls.empty()) << "nothing is applied while AdaptToStyle is off";

  Control->SetAdaptToStyle(true);
  // The full order of the apply calls, one per element and then the two style-wide calls. The
  // grid's stroke thickness was never set, so it shows 1.
  const std::vector<std::string> expected{
      "HeaderFill FF000001",
      "HeaderStroke FF000002 3",
      "BackgroundFill FF000003",
      "BackgroundStroke FF000004 1",
      "AlternativeBackgroundFill FF000005",
      "AlternativeBackgroundStroke FF000006 1",
      "SelectionFill FF000007",
      "AlternativeSelectionFill FF000008",
      "LineFill FF000009",
      "FocusFill FF00000A",
      "AlternateBackgroundFill FF00000B",
      "TextColor FF00000C",
      "TextFont 17",
      "TransparentStyle",
      "MiscStyle",
  };
  EXPECT_EQ(Control->Calls, expected);
  EXPECT_TRUE(Control->AdaptedToStyle());
  // The style has no object named after the control's class, so the control does not use a style
  // of its own; a later test adds one.
  EXPECT_FALSE(Control->UsesStyle());
  // Entering the adapted state restores no defaults; only leaving it does.
  EXPECT_EQ(Control->DefaultStyleCount, 0);
}

TEST_F(StyleAdaptationTest, APlainStyleObjectBecomesAStretchedBitmapBrush) {
  TStyleTree style;
  // A 100 x 100 style object whose upper-left quarter is red, drawn into
  // (-10, -10, 210, 210) of a 200 x 200 bitmap: red up to (100, 100).
  auto* object = AddStyleChild<TStyleObject>(*style.Resource("gridstyle"), "background");
  object->SetSize(100, 100);
  auto* quarter = AddStyleChild<TRectangle>(*object, "quarter");
  quarter->SetSize(50, 50);
  quarter->Fill().SetColor(TAlphaColors::Red);
  quarter->Stroke().SetKind(TBrushKind::None);
  UseStyle(style);

  Control->SetAdaptToStyle(true);
  ASSERT_GE(Control->Calls.size(), 4u);
  // BackgroundStroke is the fourth call in the fixed order. A style object has no stroke, so the
  // stroke is the reader's Darkgray default.
  EXPECT_EQ(Control->Calls[3], "BackgroundStroke FFA9A9A9 1") << "a style object has no stroke";
  const TBrush& fill = Control->LastBackgroundFill;
  EXPECT_EQ(fill.Kind(), TBrushKind::Bitmap);
  EXPECT_EQ(fill.WrapMode(), TWrapMode::TileStretch);
  ASSERT_NE(fill.BitmapOrNull(), nullptr);
  const TBitmap& picture = *fill.BitmapOrNull();
  // The brush's bitmap is 200 x 200, not the style object's 100 x 100 size.
  EXPECT_EQ(picture.Width(), 200);
  EXPECT_EQ(picture.Height(), 200);
  EXPECT_EQ(PixelHex(picture, 0, 0), "FFFF0000");
  // (98, 98) lies inside the red part, which reaches (100, 100). (101, 101) and (199, 5) lie
  // outside it and stay fully transparent.
  EXPECT_EQ(PixelHex(picture, 98, 98), "FFFF0000");
  EXPECT_EQ(PixelHex(picture, 101, 101), "00000000");
  EXPECT_EQ(PixelHex(picture, 199, 5), "00000000");
}

TEST_F(StyleAdaptationTest, LeavingTheAdaptedStateRestoresTheDefaultsOnce) {
  // No style at all: the control still counts as adapted, and nothing is handed over.
  Place();
  Control->SetAdaptToStyle(true);
  EXPECT_TRUE(Control->AdaptedToStyle());
  EXPECT_TRUE(Control->Calls.empty());
  EXPECT_EQ(Control->DefaultStyleCount, 0);

  // Leaving the adapted state restores the defaults once, even though no style was ever applied.
  Control->SetAdaptToStyle(false);
  EXPECT_EQ(Control->DefaultStyleCount, 1);
  EXPECT_FALSE(Control->AdaptedToStyle());
  // Turning adaptation off again, applying, a loading cycle and leaving the parent must each leave
  // the count at 1 and record nothing.
  Control->SetAdaptToStyle(false);
  Control->ApplyFMXStyle();
  Control->BeginLoading();
  Control->EndLoading();
  Control->SetParent(nullptr);
  EXPECT_EQ(Control->DefaultStyleCount, 1);
  EXPECT_TRUE(Control->Calls.empty());
}

TEST_F(StyleAdaptationTest, LeavingTheSceneLeavesTheAdaptedState) {
  TStyleTree style = FullStyle();
  UseStyle(style);
  Control->SetAdaptToStyle(true);
  // Leaving the parent counts as leaving the adapted state, so the defaults are restored once.
  Control->SetParent(nullptr);
  EXPECT_EQ(Control->DefaultStyleCount, 1);
  EXPECT_FALSE(Control->AdaptedToStyle());
  // Applying the style while outside a scene does not restore the defaults a second time.
  Control->ApplyFMXStyle();
  EXPECT_EQ(Control->DefaultStyleCount, 1);
  Control->SetParent(&Form);  // back in a scene: adapted again
  EXPECT_TRUE(Control->AdaptedToStyle());
}

TEST_F(StyleAdaptationTest, AControlWithItsOwnStyleObjectLooksTheStyleUpAgain) {
  TStyleTree style = FullStyle();
  // A style object named after the control's class makes the control use its own style. That is
  // why UsesStyle is true below and CustomStyleCount stays 0.
  AddStyleChild<TStyleObject>(*style.Root, "RecordingControlstyle");
  UseStyle(style);
  EXPECT_TRUE(Control->UsesStyle());
  EXPECT_EQ(Control->CustomStyleCount, 0);

  Control->SetAdaptToStyle(true);
  EXPECT_TRUE(Control->AdaptedToStyle());
  // Even with its own style object, the control still receives the elements in the same order,
  // beginning with the header fill.
  EXPECT_EQ(Control->Calls.front(), "HeaderFill FF000001");
  Control->SetAdaptToStyle(false);
  EXPECT_EQ(Control->DefaultStyleCount, 1);
  EXPECT_FALSE(Control->AdaptedToStyle());
}

TEST_F(StyleAdaptationTest, CustomStyleRunsAtEveryLookUpWithoutAStyleObject) {
  Place();
  const int before = Control->CustomStyleCount;
  // Joining the form already ran one look-up, so the count starts at one or more.
  EXPECT_GE(before, 1) << "joining the form looked the style up";
  for (bool adapt : {false, true}) {
    Control->SetAdaptToStyle(adapt);
    const int start = Control->CustomStyleCount;
    // Each pair of NeedStyleLookup and ApplyStyleLookup runs one look-up and counts one custom
    // style, whether or not adaptation is on; two pairs add 2.
    Control->NeedStyleLookup();
    Control->ApplyStyleLookup();
    Control->NeedStyleLookup();
    Control->ApplyStyleLookup();
    EXPECT_EQ(Control->CustomStyleCount, start + 2) << adapt;
  }
  EXPECT_FALSE(Control->UsesStyle());
}

TEST_F(StyleAdaptationTest, StyleChangesAndLoadingAdaptAgain) {
  TStyleTree style = FullStyle();
  UseStyle(style);
  Control->SetAdaptToStyle(true);
  Control->Calls.clear();
  // A change of the book's style makes the control adapt again, through to the last call,
  // MiscStyle.
  Book.StyleChanged();
  ASSERT_FALSE(Control->Calls.empty());
  EXPECT_EQ(Control->Calls.back(), "MiscStyle");
  Control->Calls.clear();
  // The end of loading also adapts again from the first element, and it restores no defaults.
  Control->BeginLoading();
  Control->EndLoading();
  ASSERT_FALSE(Control->Calls.empty());
  EXPECT_EQ(Control->Calls.front(), "HeaderFill FF000001");
  EXPECT_EQ(Control->DefaultStyleCount, 0);
}

// ---- The readers, one row of the element table each

struct TReaderCase {
  const char* Name;
  const char* Resource;
  const char* Child;
  // Each row's reader is one of the base control's static readers, called on a style root, which
  // may be null.
  std::function<std::unique_ptr<TBrush>(TFmxObject*)> Read;
  TAlphaColor Default;
};

std::vector<TReaderCase> ReaderCases() {
  using B = TQUVFMXBaseControl;
  // Adapts each static reader to the std::function type the rows hold; the reader is captured by
  // value.
  auto fill = [](auto AReader) {
    return [AReader](TFmxObject* S) -> std::unique_ptr<TBrush> { return AReader(S); };
  };
  // Fill rows default to white and stroke rows to dark gray, as the table below shows.
  constexpr TAlphaColor white = TAlphaColors::White, gray = TAlphaColors::Darkgray;
  return {
      {"HeaderFill", "headeritemstyle", "background", fill(&B::GetStyleHeaderFill), white},
      {"HeaderStroke", "headeritemstyle", "background", fill(&B::GetStyleHeaderStroke), gray},
      {"BackgroundFill", "gridstyle", "background", fill(&B::GetStyleBackgroundFill), white},
      {"BackgroundStroke", "gridstyle", "background", fill(&B::GetStyleBackgroundStroke), gray},
      {"AlternativeBackgroundFill", "memostyle", "background",
       fill(&B::GetStyleAlternativeBackgroundFill), white},
      {"AlternativeBackgroundStroke", "memostyle", "foreground",
       fill(&B::GetStyleAlternativeBackgroundStroke), gray},
      {"SelectionFill", "gridstyle", "selection", fill(&B::GetStyleSelectionFill), white},
      {"AlternativeSelectionFill", "memostyle", "selection",
       fill(&B::GetStyleAlternativeSelectionFill), white},
      {"LineFill", "gridstyle", "linefill", fill(&B::GetStyleLineFill), white},
      {"FocusFill", "gridstyle", "focus", fill(&B::GetStyleFocusFill), white},
      {"AlternateBackgroundFill", "gridstyle", "alternatingrowbackground",
       fill(&B::GetStyleAlternateBackgroundFill), white},
      {"EditFill", "editstyle", "background", fill(&B::GetStyleEditFill), white},
      {"EditStroke", "editstyle", "background", fill(&B::GetStyleEditStroke), gray},
  };
}

// A failed ASSERT_NE returns from this helper only. The test goes on, so every row still reports
// its own result.
void ExpectDefault(const TReaderCase& C, TFmxObject* AStyle, const std::string& AWhy) {
  std::unique_ptr<TBrush> brush = C.Read(AStyle);
  ASSERT_NE(brush, nullptr) << C.Name << ", " << AWhy;
  EXPECT_EQ(brush->Kind(), TBrushKind::Solid) << C.Name << ", " << AWhy;
  EXPECT_EQ(Hex(brush->Color()), Hex(C.Default)) << C.Name << ", " << AWhy;
}

TEST(StyleReaderTest, MissingElementsGiveTheDefaults) {
  TStyleTree empty;
  // These resources exist but have no children, which gives the "no element" case.
  empty.Resource("gridstyle");
  empty.Resource("memostyle");
  for (const TReaderCase& c : ReaderCases()) {
    // A null style and a style lacking the element must both give the row's solid default brush.
    ExpectDefault(c, nullptr, "no style");
    ExpectDefault(c, empty.Root.get(), "no element");
  }
  TStyleTree none;
  // Without a header text element the text colour is opaque black and the font is a default TFont,
  // for a null root as well.
  EXPECT_EQ(Hex(TQUVFMXBaseControl::GetStyleTextColor(none.Root.get())), "FF000000");
  EXPECT_EQ(*TQUVFMXBaseControl::GetStyleTextFont(none.Root.get()), TFont());
  EXPECT_EQ(*TQUVFMXBaseControl::GetStyleTextFont(nullptr), TFont());
}

TEST(StyleReaderTest, ElementsOfAnotherClassGiveTheDefaults) {
  using TAdd = std::function<void(TFmxObject&, const std::string&)>;
  const std::map<std::string, TAdd> classes{
      {"line", [](TFmxObject& R, const std::string& N) { AddStyleChild<TLine>(R, N); }},
      {"text", [](TFmxObject& R, const std::string& N) { AddStyleChild<TText>(R, N); }},
      {"style object", [](TFmxObject& R, const std::string& N) { AddStyleChild<TStyleObject>(R, N); }},
      {"rectangle",
       [](TFmxObject& R, const std::string& N) {
         // The rectangle and the brush object get red, which is neither default, so a refused
         // element cannot pass by happening to match the default colour.
         AddStyleChild<TRectangle>(R, N)->Fill().SetColor(TAlphaColors::Red);
       }},
      {"brush object",
       [](TFmxObject& R, const std::string& N) {
         AddStyleChild<TBrushObject>(R, N)->Brush().SetColor(TAlphaColors::Red);
       }},
  };
  // Per row, the classes it refuses (the others it takes, as the previous tests show).
  const std::map<std::string, std::vector<std::string>> refused{
      {"HeaderFill", {"line", "text", "style object", "brush object"}},
      {"HeaderStroke", {"line", "text", "style object", "brush object"}},
      {"BackgroundFill", {"line", "text", "brush object"}},
      {"BackgroundStroke", {"line", "text", "style object", "brush object"}},
      {"AlternativeBackgroundFill", {"line", "text", "brush object"}},
      {"AlternativeBackgroundStroke", {"line", "text", "style object", "rectangle"}},
      {"SelectionFill", {"line", "text"}},
      {"AlternativeSelectionFill", {"line", "text"}},
      {"LineFill", {"line", "text", "rectangle"}},
      {"FocusFill", {"line", "text", "brush object"}},
      {"AlternateBackgroundFill", {"line", "text", "rectangle", "style object"}},
      {"EditFill", {"line", "text", "brush object"}},
      {"EditStroke", {"line", "text", "style object", "brush object"}},
  };
  // Each row and refused class gets a fresh tree, so the child under test is the only element the
  // reader can find.
  for (const TReaderCase& c : ReaderCases())
    for (const std::string& cls : refused.at(c.Name)) {
      TStyleTree t;
      classes.at(cls)(*t.Resource(c.Resource), c.Child);
      ExpectDefault(c, t.Root.get(), "a " + cls);
    }

  TStyleTree t;
  // A rectangle named "text" is of the wrong class for the text readers, so colour and font fall
  // back to their defaults.
  AddStyleChild<TRectangle>(*t.Resource("headeritemstyle"), "text");
  EXPECT_EQ(Hex(TQUVFMXBaseControl::GetStyleTextColor(t.Root.get())), "FF000000");
  EXPECT_EQ(*TQUVFMXBaseControl::GetStyleTextFont(t.Root.get()), TFont());
}

TEST(StyleReaderTest, AButtonStyleObjectIsRenderedForTheHeader) {
  TStyleTree t;
  auto* button = AddStyleChild<TButtonStyleObject>(*t.Resource("headeritemstyle"), "background");
  // A 10 x 10 button style object whose face covers it completely in blue.
  button->SetSize(10, 10);
  auto* face = AddStyleChild<TRectangle>(*button, "face");
  face->SetSize(10, 10);
  face->Fill().SetColor(TAlphaColors::Blue);
  std::unique_ptr<TBrush> brush = TQUVFMXBaseControl::GetStyleHeaderFill(t.Root.get());
  EXPECT_EQ(brush->Kind(), TBrushKind::Bitmap);
  EXPECT_EQ(brush->WrapMode(), TWrapMode::TileStretch);
  ASSERT_NE(brush->BitmapOrNull(), nullptr);
  // The header fill becomes a stretched bitmap brush drawn larger than the 10 x 10 object, and
  // (100, 100) lands on its blue face.
  EXPECT_EQ(PixelHex(*brush->BitmapOrNull(), 100, 100), "FF0000FF");
}

TEST(StyleReaderTest, TheTransparentTitleInAnyLetterCase) {
  struct TCase {
    const char* Title;
    bool Transparent;
  };
  // Letter case is ignored, but the title must match exactly otherwise: a trailing space, another
  // title or an empty title is not transparent.
  for (const TCase& c : {TCase{"transparent", true}, TCase{"Transparent", true},
                         TCase{"TRANSPARENT", true}, TCase{"tRaNsPaReNt", true},
                         TCase{"Transparent ", false}, TCase{"Dark", false}, TCase{"", false}}) {
    TStyleTree t;
    AddStyleChild<TStyleDescription>(*t.Root, "description")->SetTitle(c.Title);
    EXPECT_EQ(TQUVFMXBaseControl::IsTransparentStyle(t.Root.get()), c.Transparent) << c.Title;
  }
  TStyleTree undescribed;
  // A style without a description, and a null style, are not transparent.
  undescribed.Resource("gridstyle");
  EXPECT_FALSE(TQUVFMXBaseControl::IsTransparentStyle(undescribed.Root.get()));
  EXPECT_FALSE(TQUVFMXBaseControl::IsTransparentStyle(nullptr));
}

}  // namespace
}  // namespace kit::test
