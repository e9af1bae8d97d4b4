/*
 * Checks the control tree through pixels and counters: z-order, clipping, opacity, place-and-size
 * notices, coordinate conversion, alignment, deferred layout, ownership and a class that reroutes
 * its children. Each test builds controls on a 40 x 30 form with Add or Box, then either reads
 * geometry back or paints the whole form with Render and checks single pixels as hex text. Every
 * control is owned by the form but may be parented anywhere, so freeing the form at the end of a
 * test frees them all.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace fmx {
namespace {

using test::PixelHex;

class ControlTreeTest : public ::testing::Test {
 protected:
  // The form's size is also the size of every bitmap Render returns.
  void SetUp() override { Form->SetBounds(0, 0, 40, 30); }
  template <class T>
  T* Add(TFmxObject* AParent, TRectF ABounds) {
    // The owner is always the form, whatever the parent, so the form frees the control even if it
    // is never parented.
    auto* c = new T(Form.get());
    // Bounds arrive as left, top, right, bottom but SetBounds wants a width and height: {2, 2, 22,
    // 22} becomes a 20 x 20 control at (2, 2).
    c->SetBounds(ABounds.Left, ABounds.Top, ABounds.Width(), ABounds.Height());
    AParent->AddObject(c);
    return c;
  }
  TRectangle* Box(TFmxObject* AParent, TRectF ABounds, TAlphaColor AColor) {
    auto* r = Add<TRectangle>(AParent, ABounds);
    r->Fill().SetColor(AColor);
    // Without a stroke the fill is the only colour, so pixels can be compared exactly.
    r->Stroke().SetKind(TBrushKind::None);
    return r;
  }
  TBitmap Render() {
    TBitmap b(Form->Width(), Form->Height());
    // The scene must be open before the form paints into the canvas, and EndScene closes it before
    // the bitmap is read.
    EXPECT_TRUE(b.Canvas().BeginScene());
    Form->PaintTo(b.Canvas());
    b.Canvas().EndScene();
    return b;
  }
  std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
};

// Children paint after their parent and siblings in insertion order; BringToFront moves a control
// to the end of that order.
TEST_F(ControlTreeTest, ChildrenPaintInZOrderAtTheirAbsolutePlace) {
  TRectangle* back = Box(Form.get(), {2, 2, 22, 22}, TAlphaColors::Red);
  Box(back, {5, 5, 10, 10}, TAlphaColors::Blue);  // (7, 7)-(12, 12) on the form
  Box(Form.get(), {10, 10, 30, 20}, TAlphaColors::Lime);
  TBitmap b = Render();
  EXPECT_EQ(PixelHex(b, 1, 1), "FFFFFFFF");  // the form's fill
  EXPECT_EQ(PixelHex(b, 3, 3), "FFFF0000");
  EXPECT_EQ(PixelHex(b, 8, 8), "FF0000FF");
  EXPECT_EQ(PixelHex(b, 11, 11), "FF00FF00");  // the later sibling is on top
  back->BringToFront();
  b = Render();
  // Back and its blue child now cover the lime box at (11, 11), but (25, 15) lies outside back and
  // stays lime.
  EXPECT_EQ(PixelHex(b, 11, 11), "FF0000FF");
  EXPECT_EQ(PixelHex(b, 25, 15), "FF00FF00");
}

// With a 1-pixel stroke the frame sits on the outer pixels: (4, 3) and (13, 7) are opposite
// corners, (5, 4) is the unfilled inside and (14, 3) is just past the right edge.
TEST_F(ControlTreeTest, ShapeFrameAtFractionalSize) {
  TRectangle* r = Add<TRectangle>(Form.get(), {0, 0, 10, 5});
  r->Fill().SetKind(TBrushKind::None);
  r->SetPosition({4, 3});
  // The shape rectangle is inset by half the stroke: the frame covers whole pixels.
  EXPECT_EQ(r->GetShapeRect(), TRectF(0.5f, 0.5f, 9.5f, 4.5f));
  TBitmap b = Render();
  EXPECT_EQ(PixelHex(b, 4, 3), "FF000000");
  EXPECT_EQ(PixelHex(b, 13, 7), "FF000000");
  EXPECT_EQ(PixelHex(b, 5, 4), "FFFFFFFF");
  EXPECT_EQ(PixelHex(b, 14, 3), "FFFFFFFF");
}

// Parent covers (5, 5)-(15, 15) on the form and the red child (10, 10)-(30, 30); once clipped,
// only the part inside the parent shows, so (15, 15) and (20, 20) fall back to white.
TEST_F(ControlTreeTest, ClipChildrenCutsAtTheParent) {
  TRectangle* parent = Box(Form.get(), {5, 5, 15, 15}, TAlphaColors::White);
  Box(parent, {5, 5, 25, 25}, TAlphaColors::Red);  // reaches out to (30, 30)
  TBitmap b = Render();
  EXPECT_EQ(PixelHex(b, 20, 20), "FFFF0000");
  parent->SetClipChildren(true);
  b = Render();
  EXPECT_EQ(PixelHex(b, 14, 14), "FFFF0000");
  EXPECT_EQ(PixelHex(b, 15, 15), "FFFFFFFF");
  EXPECT_EQ(PixelHex(b, 20, 20), "FFFFFFFF");
}

TEST_F(ControlTreeTest, OpacityMultipliesDownTheTree) {
  TRectangle* parent = Box(Form.get(), {0, 0, 20, 20}, TAlphaColors::White);
  TRectangle* child = Box(parent, {0, 0, 10, 10}, TAlphaColors::Black);
  parent->SetOpacity(0.5f);
  child->SetOpacity(0.5f);
  EXPECT_FLOAT_EQ(child->AbsoluteOpacity(), 0.25f);
  TBitmap b = Render();
  // Opacity 0.25 of black over white leaves 255 * 0.75, about 191, in each channel.
  EXPECT_NEAR(RedOf(b.Pixel(5, 5)), 191, 2);  // a quarter of black over white
  child->SetVisible(false);
  b = Render();
  EXPECT_EQ(PixelHex(b, 5, 5), "FFFFFFFF");
}

// Counts the notices a control gets about its place and size.
class TNoticeProbe : public TControl {
  QUV_CLASS(TNoticeProbe, TControl)
 public:
  using TControl::TControl;
  int Matrix = 0, Absolute = 0, Resized = 0;

 protected:
  void DoMatrixChanged() override { ++Matrix; }
  void DoAbsoluteChanged() override { ++Absolute; }
  // The base Resize still runs so the control's own resize handling is kept.
  void Resize() override {
    ++Resized;
    TControl::Resize();
  }
};

TEST_F(ControlTreeTest, PlaceAndSizeNotices) {
  TControl* parent = Add<TControl>(Form.get(), {0, 0, 50, 50});
  auto* c = new TNoticeProbe(Form.get());
  parent->AddObject(c);
  // Only Absolute is cleared: AddObject already sends that notice, and the counts below start from
  // the placement calls.
  c->Absolute = 0;
  c->SetPosition({3, 4});
  // A move changes the matrix and the absolute place but not the size.
  EXPECT_EQ((std::vector<int>{c->Matrix, c->Absolute, c->Resized}), (std::vector<int>{1, 1, 0}));
  c->SetSize(5, 6);
  EXPECT_EQ((std::vector<int>{c->Matrix, c->Absolute, c->Resized}), (std::vector<int>{1, 2, 1}));
  parent->SetPosition({1, 1});  // the child moves on the scene, not in its parent
  // Moving the parent changes only the child's absolute place; its own matrix stays as it was.
  EXPECT_EQ((std::vector<int>{c->Matrix, c->Absolute, c->Resized}), (std::vector<int>{1, 3, 1}));
  c->SetBounds(3, 4, 5, 6);  // nothing changes
  c->SetScale({2, 2});
  // Bounds equal to the current ones send nothing; the scale then changes both the matrix and the
  // absolute place.
  EXPECT_EQ((std::vector<int>{c->Matrix, c->Absolute, c->Resized}), (std::vector<int>{2, 4, 1}));
}

TEST_F(ControlTreeTest, LocalAndAbsoluteConversions) {
  TControl* outer = Add<TControl>(Form.get(), {10, 20, 110, 120});
  TControl* inner = Add<TControl>(outer, {5, 5, 25, 15});
  inner->SetScale({2, 2});
  // (1, 1) scaled by 2 is (2, 2), plus inner's (5, 5) and outer's (10, 20), gives (17, 27);
  // AbsoluteRect scales the 20 x 10 local size to 40 x 20 at (15, 25), while BoundsRect stays
  // unscaled in the parent.
  EXPECT_EQ(inner->LocalToAbsolute(TPointF(1, 1)), TPointF(17, 27));
  EXPECT_EQ(inner->AbsoluteToLocal(TPointF(17, 27)), TPointF(1, 1));
  EXPECT_EQ(inner->AbsoluteRect(), TRectF(15, 25, 55, 45));
  EXPECT_EQ(inner->BoundsRect(), TRectF(5, 5, 25, 15));
  EXPECT_EQ(inner->LocalRect(), TRectF(0, 0, 20, 10));
  TRectF back = inner->AbsoluteToLocal(TRectF(15, 25, 55, 45));
  EXPECT_EQ(back, inner->LocalRect());
}

TEST_F(ControlTreeTest, AlignWithMarginsAndPadding) {
  TControl* host = Add<TControl>(Form.get(), {0, 0, 100, 80});
  host->Padding().SetRect({1, 2, 3, 4});
  // With padding the free area is (1, 2)-(97, 76); each child takes its side of what is left,
  // minus its margins, so the client child gets (11, 16)-(86, 66) less 1 on every side.
  struct TCase {
    TAlignLayout Align;
    TRectF Margins;
    TRectF Expected;
  };
  // Each child starts 10 x 10; the order of the table is the order of the children.
  const TCase cases[] = {
      {TAlignLayout::MostBottom, {0, 0, 0, 0}, {1, 66, 97, 76}},
      {TAlignLayout::MostRight, {0, 1, 1, 0}, {86, 3, 96, 66}},  // inside the bottom bar
      {TAlignLayout::Top, {2, 2, 2, 2}, {3, 4, 84, 14}},
      {TAlignLayout::Left, {0, 0, 0, 0}, {1, 16, 11, 66}},
      {TAlignLayout::Client, {1, 1, 1, 1}, {12, 17, 85, 65}},
  };
  std::vector<TControl*> kids;
  for (const TCase& c : cases) {
    TControl* k = Add<TControl>(host, {0, 0, 10, 10});
    k->Margins().SetRect(c.Margins);
    k->SetAlign(c.Align);
    kids.push_back(k);
  }
  for (size_t i = 0; i < kids.size(); ++i)
    EXPECT_EQ(kids[i]->BoundsRect(), cases[i].Expected) << i;
  // A resize of the host lays everything out again.
  host->SetSize(120, 80);
  // At width 120 the free right edge is 117; the right bar takes 106-116, the client child ends at
  // 106 minus its margin of 1.
  EXPECT_EQ(kids[4]->BoundsRect(), TRectF(12, 17, 105, 65));
  // A hidden child gives its place up.
  kids[2]->SetVisible(false);
  // With the top bar hidden the left child starts at the padding, y = 2.
  EXPECT_EQ(kids[3]->BoundsRect(), TRectF(1, 2, 11, 66));
}

// BeginUpdate nests as a count: alignment waits while it is above zero, and children report
// updating too.
TEST_F(ControlTreeTest, UpdateBracketDefersLayoutToTheOutermostEnd) {
  TControl* host = Add<TControl>(Form.get(), {0, 0, 50, 50});
  TControl* kid = Add<TControl>(host, {0, 0, 10, 10});
  host->BeginUpdate();
  host->BeginUpdate();
  kid->SetAlign(TAlignLayout::Client);
  EXPECT_TRUE(kid->IsUpdating());
  EXPECT_EQ(kid->Width(), 10);
  host->EndUpdate();
  EXPECT_EQ(kid->Width(), 10);
  host->EndUpdate();
  EXPECT_FALSE(kid->IsUpdating());
  EXPECT_EQ(kid->BoundsRect(), TRectF(0, 0, 50, 50));
}

TEST_F(ControlTreeTest, ALayoutPassThatRaisesLeavesLayoutWorking) {
  // On the form and on a control: a child's resize handler raises once, the next pass aligns.
  TControl* host = Add<TControl>(Form.get(), {0, 0, 50, 50});
  // The casts give the braced list one element type, TFmxObject*.
  for (TFmxObject* parent : {static_cast<TFmxObject*>(Form.get()), static_cast<TFmxObject*>(host)}) {
    TControl* kid = Add<TControl>(parent, {0, 0, 10, 10});
    bool raise = true;
    kid->OnResize = [&](TFmxObject*) {
      // std::exchange yields true only on the first call, so the handler throws once and then does
      // nothing.
      if (std::exchange(raise, false)) throw std::runtime_error("resize");
    };
    EXPECT_THROW(kid->SetAlign(TAlignLayout::Client), std::runtime_error);
    kid->SetAlign(TAlignLayout::None);
    kid->SetBounds(5, 5, 10, 10);
    kid->SetAlign(TAlignLayout::Top);
    // The kid spans its parent's width: 40 on the form, 50 on the host.
    EXPECT_EQ(kid->BoundsRect(), TRectF(0, 0, parent == host ? 50 : 40, 10));
    // The handler captures a local that ends with this iteration, while the kid lives on with the
    // form.
    kid->OnResize = nullptr;
  }
}

// Render clears the pending area; Repaint then marks the control's absolute rectangle grown by one
// pixel on each side, (10, 10)-(20, 20) becoming (9, 9)-(21, 21).
TEST_F(ControlTreeTest, RepaintMarksTheAbsoluteArea) {
  TControl* c = Add<TControl>(Form.get(), {10, 10, 20, 20});
  Render();
  EXPECT_TRUE(Form->UpdateRect().IsEmpty());
  c->Repaint();
  EXPECT_EQ(Form->UpdateRect(), TRectF(9, 9, 21, 21));
}

TEST_F(ControlTreeTest, ParentFreesChildrenAndAChildLeavesItsParent) {
  auto parent = std::make_unique<TControl>(nullptr);
  auto* a = new TControl(nullptr);
  auto* b = new TControl(Form.get());  // owned by the form, parented here
  parent->AddObject(a);
  parent->AddObject(b);
  EXPECT_EQ(parent->ChildrenCount(), 2);
  EXPECT_EQ(b->Index(), 1);
  // Deleting a child takes it out of its parent's list, so b moves to index 0.
  delete a;
  EXPECT_EQ(parent->ChildrenCount(), 1);
  EXPECT_EQ(parent->Children(0), b);
  int before = Form->ComponentCount();
  parent.reset();  // frees b as well, which leaves its owner
  EXPECT_EQ(Form->ComponentCount(), before - 1);
  TControl* self = Add<TControl>(Form.get(), {0, 0, 1, 1});
  TControl* kid = Add<TControl>(self, {0, 0, 1, 1});
  // Making a control a child of its own child would form a cycle and raises EInvalidOperation.
  EXPECT_THROW(kid->AddObject(self), rtl::EInvalidOperation);
}

// Keeps a content part of its own and puts every other child there.
class TFramed : public TControl {
  QUV_CLASS(TFramed, TControl)
 public:
  // Content is owned by the control itself and freed with it.
  explicit TFramed(rtl::TComponent* AOwner) : TControl(AOwner), Content(new TControl(this)) {
    // The base insertion is called directly because the override would put Content inside itself.
    TControl::DoInsertObject(0, Content);
    Content->SetAlign(TAlignLayout::Client);
    Content->Margins().SetRect({2, 2, 2, 2});
  }
  TControl* Content;

 protected:
  // Every later child is passed on to Content, so Parent() of such a child is Content.
  void DoInsertObject(int AIndex, TFmxObject* AObject) override { Content->InsertObject(AIndex, AObject); }
};

TEST_F(ControlTreeTest, AClassMayPlaceItsChildrenElsewhere) {
  auto* framed = new TFramed(Form.get());
  framed->SetSize(20, 20);
  Form->AddObject(framed);
  TControl* kid = Add<TControl>(framed, {0, 0, 5, 5});
  EXPECT_EQ(kid->Parent(), framed->Content);
  EXPECT_EQ(framed->ChildrenCount(), 1);
  // Content fills the 20 x 20 control with a margin of 2, so the kid's origin lands at (2, 2) on
  // the form.
  EXPECT_EQ(kid->LocalToAbsolute(TPointF(0, 0)), TPointF(2, 2));
  kid->SetParent(nullptr);
  EXPECT_EQ(framed->Content->ChildrenCount(), 0);
  delete kid;
}

TEST_F(ControlTreeTest, MakeScreenshotPaintsTheControlAlone) {
  TRectangle* r = Box(Form.get(), {7, 7, 17, 12}, TAlphaColors::Red);
  Box(r, {2, 2, 4, 4}, TAlphaColors::Blue);
  // The bitmap has the control's own 10 x 5 size with the control at its origin, children
  // included, and the caller owns it.
  std::unique_ptr<TBitmap> shot = r->MakeScreenshot();
  EXPECT_EQ(shot->Width(), 10);
  EXPECT_EQ(shot->Height(), 5);
  EXPECT_EQ(PixelHex(*shot, 0, 0), "FFFF0000");
  EXPECT_EQ(PixelHex(*shot, 3, 3), "FF0000FF");
}

TEST_F(ControlTreeTest, TextShapeSizesToItsText) {
  TText* t = Add<TText>(Form.get(), {0, 0, 5, 5});
  t->TextSettings().SetWordWrap(false);
  t->Font().SetSize(16);
  t->SetAutoSize(true);
  // With word wrap off, AutoSize widens the shape to the text instead of wrapping it inside the
  // initial 5 x 5.
  t->SetText("HHHH");
  EXPECT_NEAR(t->Width(), 48.1f, 0.1);
  EXPECT_NEAR(t->Height(), 19, 0.5);
}

}  // namespace
}  // namespace fmx
