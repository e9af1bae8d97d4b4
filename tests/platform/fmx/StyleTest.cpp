/*
 * Checks how styled controls find their style resources: by the default lookup name or
 * StyleLookup, in a form's style book before TStyleManager's active style, and in the built-in
 * style as a fallback. It also checks what happens when those trees are replaced or freed.
 * TProbeControl counts ApplyStyle and DoStyleChanged calls. MakeStyle builds a tiny tree whose
 * "background" colour marks which tree a control linked to, and BackgroundOf reads that colour
 * back. TearDown clears the active style so that no tree carries over into the next test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/ExtCtrls.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/StyledControl.h"
#include "platform/fmx/Styles.h"

namespace fmx {
namespace {

class TProbeControl : public TStyledControl {
  QUV_CLASS(TProbeControl, TStyledControl)
 public:
  using TStyledControl::TStyledControl;
  // Applied counts ApplyStyle calls and Changed counts DoStyleChanged calls; the overrides below
  // only count.
  int Applied = 0, Changed = 0;

 protected:
  void ApplyStyle() override { ++Applied; }
  void DoStyleChanged() override { ++Changed; }
};

// A style tree with one resource of the given name holding a "background" rectangle.
std::unique_ptr<TFmxObject> MakeStyle(const std::string& AResource, TAlphaColor AColor,
                                      const std::string& ATitle = "") {
  // The objects are created without owners and joined by AddObject under the returned root, so the
  // caller holds the whole tree through one pointer.
  auto style = std::make_unique<TFmxObject>(nullptr);
  auto* res = new TStyleObject(nullptr);
  res->SetStyleName(AResource);
  auto* bg = new TRectangle(nullptr);
  bg->SetStyleName("background");
  bg->Fill().SetColor(AColor);
  res->AddObject(bg);
  style->AddObject(res);
  // The description is optional; FindStyleDescriptor reads its title in the style book test.
  if (!ATitle.empty()) {
    auto* d = new TStyleDescription(nullptr);
    d->SetTitle(ATitle);
    style->AddObject(d);
  }
  return style;
}

// Yields 0 when no background is linked, so tests can compare against a colour without a null
// check. The static_cast depends on MakeStyle putting a TRectangle under that name.
TAlphaColor BackgroundOf(const TStyledControl& C) {
  auto* r = static_cast<TRectangle*>(C.FindStyleResource("background"));
  return r ? r->Fill().Color() : 0;
}

class StyleTest : public ::testing::Test {
 protected:
  // Resets the global active style, which outlives each test's form.
  void TearDown() override { TStyleManager::SetStyle(nullptr); }
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
};

TEST_F(StyleTest, LooksUpByDefaultNameThenByStyleLookup) {
  TStyleManager::SetStyle(MakeStyle("PROBECONTROLSTYLE", 0xFF000001));
  auto* c = new TProbeControl(Form.get());
  EXPECT_EQ(c->GetDefaultStyleLookupName(), "ProbeControlstyle");
  EXPECT_EQ(c->ResourceLink(), nullptr);  // no scene, no style
  Form->AddObject(c);
  EXPECT_EQ(BackgroundOf(*c), 0xFF000001u);  // names compare ignoring case
  EXPECT_EQ(c->Applied, 1);
  // A lookup that matches nothing leaves no link but still runs ApplyStyle a second time.
  c->SetStyleLookup("missingstyle");
  EXPECT_EQ(c->ResourceLink(), nullptr);
  EXPECT_EQ(c->Applied, 2);
}

TEST_F(StyleTest, FormStyleBookComesBeforeTheActiveStyle) {
  TStyleManager::SetStyle(MakeStyle("probecontrolstyle", 0xFF000001, "Active"));
  auto* c = new TProbeControl(Form.get());
  Form->AddObject(c);
  auto* book = new TStyleBook(Form.get());
  book->SetStyle(MakeStyle("probecontrolstyle", 0xFF000002, "Book"));
  // Attaching the book re-links the control, so its colour changes and DoStyleChanged runs once.
  Form->SetStyleBook(book);
  EXPECT_EQ(BackgroundOf(*c), 0xFF000002u);
  EXPECT_EQ(c->Changed, 1);
  EXPECT_EQ(TStyleManager::StyleForScene(Form.get()), book->Style());
  EXPECT_EQ(TStyleManager::FindStyleDescriptor(TStyleManager::StyleForScene(Form.get()))->Title(), "Book");
  // Freeing the book falls back to the active style; the link into the book is gone first.
  delete book;
  EXPECT_EQ(Form->StyleBook(), nullptr);
  EXPECT_EQ(BackgroundOf(*c), 0xFF000001u);
  EXPECT_EQ(TStyleManager::FindStyleDescriptor(TStyleManager::ActiveStyle())->Title(), "Active");
  // A null tree has no descriptor.
  EXPECT_EQ(TStyleManager::FindStyleDescriptor(nullptr), nullptr);
}

TEST_F(StyleTest, ChangingTheActiveStyleReachesEveryControl) {
  auto* c = new TProbeControl(Form.get());
  Form->AddObject(c);
  EXPECT_EQ(c->ResourceLink(), nullptr);
  TStyleManager::SetStyle(MakeStyle("probecontrolstyle", 0xFF000003));
  EXPECT_EQ(BackgroundOf(*c), 0xFF000003u);
  // Each SetStyle call notifies the control: once here, once for the replacement, and once for the
  // reset to null, giving 3 below.
  EXPECT_EQ(c->Changed, 1);
  // The old tree goes away under the control: its link is cleared, then found again.
  TStyleManager::SetStyle(MakeStyle("probecontrolstyle", 0xFF000004));
  EXPECT_EQ(BackgroundOf(*c), 0xFF000004u);
  TStyleManager::SetStyle(nullptr);
  EXPECT_EQ(c->ResourceLink(), nullptr);
  EXPECT_EQ(c->Changed, 3);
}

// The control is never added to a form, so it has no scene, gets no style-change calls and finds
// no resource.
TEST_F(StyleTest, AControlOutsideTheSceneIgnoresStyleChanges) {
  auto c = std::make_unique<TProbeControl>(nullptr);
  TStyleManager::SetStyle(MakeStyle("probecontrolstyle", 0xFF000005));
  EXPECT_EQ(c->Changed, 0);
  EXPECT_EQ(c->ResourceLink(), nullptr);
}

// Each case lists a lookup name with the elements its resource must hold and the class each
// element must derive from. InheritsFrom lets subclasses pass.
TEST_F(StyleTest, TheBuiltInStyleFillsInOnlyWhereTheScenesStyleLacksTheName) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<const char*, const rtl::TClass*>> Elements;
  };
  const TCase cases[] = {
      {"editstyle", {{"background", &TRectangle::StaticClass()}, {"content", &TControl::StaticClass()},
                     {"foreground", &TBrushObject::StaticClass()}, {"selection", &TBrushObject::StaticClass()}}},
      {"listboxitemstyle", {{"text", &TText::StaticClass()}}},
      {"menuitemstyle", {{"shortcut", &TControl::StaticClass()}, {"text", &TText::StaticClass()},
                         {"checkmark", &TControl::StaticClass()}, {"bitmap", &TImage::StaticClass()},
                         {"glyph", &TControl::StaticClass()}}},
      {"combopopupstyle", {{"background", &TRectangle::StaticClass()}}},
  };
  // The active style has an edit style of its own and none of the others.
  TStyleManager::SetStyle(MakeStyle("editstyle", 0xFF000006));
  TFmxObject* active = TStyleManager::ActiveStyle();
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Name);
    auto* c = new TProbeControl(Form.get());
    c->SetStyleLookup(k.Name);
    Form->AddObject(c);
    ASSERT_NE(c->ResourceLink(), nullptr);
    // The active tree provides editstyle, and its marker colour shows that it was used instead of
    // the built-in one.
    if (std::string(k.Name) == "editstyle") {
      EXPECT_EQ(BackgroundOf(*c), 0xFF000006u);  // the scene's style wins
      continue;
    }
    // The built-in resource is found for the control without being copied into the active tree.
    EXPECT_EQ(active->FindStyleResource(k.Name), nullptr);  // the active style stays as it was
    for (const auto& [element, cls] : k.Elements) {
      TFmxObject* found = c->FindStyleResource(element);
      ASSERT_NE(found, nullptr) << element;
      EXPECT_TRUE(found->ClassType().InheritsFrom(*cls)) << element;
    }
  }
  EXPECT_EQ(TStyleManager::ActiveStyle(), active);
  // Without any style the built-in edit style shows: a white panel with a grey frame.
  TStyleManager::SetStyle(nullptr);
  // With the active style cleared, editstyle can only come from the built-in style, whose
  // background is white.
  EXPECT_EQ(TStyleManager::ActiveStyle(), nullptr);
  auto* edit = new TProbeControl(Form.get());
  edit->SetStyleLookup("editstyle");
  Form->AddObject(edit);
  EXPECT_EQ(BackgroundOf(*edit), TAlphaColors::White);
}

// Draws a style object that belongs to no form straight into a bitmap.
TEST_F(StyleTest, StyleObjectDrawsItselfIntoABitmap) {
  std::unique_ptr<TFmxObject> style = MakeStyle("thing", TAlphaColors::Red);
  auto* obj = static_cast<TStyleObject*>(style->FindStyleResource("thing"));
  auto* bg = static_cast<TRectangle*>(obj->FindStyleResource("background"));
  // The stroke is removed so that no frame covers the corner pixels checked below.
  bg->Stroke().SetKind(TBrushKind::None);
  obj->SetSize(10, 10);
  // The object is 10 x 10 with a client-aligned background, yet it is drawn into a 20 x 20 rect.
  // Red at both corners shows that the drawing fills the whole target rect.
  bg->SetAlign(TAlignLayout::Client);
  TBitmap b(20, 20);
  // Drawing needs a begun scene; EndScene finishes it before the pixels are read.
  ASSERT_TRUE(b.Canvas().BeginScene());
  obj->DrawToCanvas(b.Canvas(), TRectF(0, 0, 20, 20), 1);
  b.Canvas().EndScene();
  EXPECT_EQ(b.Pixel(0, 0), TAlphaColors::Red);
  EXPECT_EQ(b.Pixel(19, 19), TAlphaColors::Red);
}

}  // namespace
}  // namespace fmx
