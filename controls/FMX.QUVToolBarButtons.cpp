/*
 * Implements the toolbar elements declared in the header: a base element, an appearance object,
 * buttons and a separator. The base element subscribes to style-changed messages and copies
 * header, selection and text colours from the scene's style into its subclass. It tells the owning
 * toolbar about size, matrix and visibility changes through two callbacks. The default button is
 * built from two image children, a marked-up caption and a popup, and it draws its background from
 * an appearance object that repaints it whenever a brush changes. State changes rescale sizes
 * through TStateSize, which remembers the normal size so that a round trip returns it exactly.
 */
#include "controls/FMX.QUVToolBarButtons.h"

#include "controls/FMX.QUVBitmap.h"
#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVHTMLText.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// The local rectangle on whole pixels, its edges moved inward by half a pixel.
TRectF PixelRect(const TRectF& R) {
  // Each edge is truncated, then moved half a pixel inward, so a 1 px stroke lands on pixel
  // centres. For example, Left 2.7 becomes 2.5 and Right 40.3 becomes 39.5.
  return {QUVIntPart(R.Left) + 0.5f, QUVIntPart(R.Top) + 0.5f, QUVIntPart(R.Right) - 0.5f,
          QUVIntPart(R.Bottom) - 0.5f};
}

// B and C share stop 0.5, which gives a hard step in the middle: the upper half blends A to B and
// the lower half blends C to D.
TGradient MakeGradient(TAlphaColor A, TAlphaColor B, TAlphaColor C, TAlphaColor D) {
  TGradient g;
  g.Points = {{A, 0}, {B, 0.5f}, {C, 0.5f}, {D, 1}};
  return g;
}

TBrush GradientBrush(const TGradient& AGradient) {
  // The white colour is only the brush's starting colour; because the kind is Gradient, the
  // gradient set next is what gets drawn.
  TBrush b(TBrushKind::Gradient, TAlphaColors::White);
  b.SetGradient(AGradient);
  return b;
}

}  // namespace

// ---- TQUVFMXToolBarStyleWatch

TQUVFMXToolBarStyleWatch::TQUVFMXToolBarStyleWatch(TControl& AControl, std::function<void()> AApply) {
  // The id is kept so the destructor can unsubscribe. The handler holds AControl by reference, so
  // it must not outlive the control; the watch is a member of the element, which ties the two
  // lifetimes together.
  FId = TMessageManager::DefaultManager().SubscribeToMessage(
      TStyleChangedMessage::StaticClass(),
      [&AControl, AApply = std::move(AApply)](rtl::TObject*, const TMessage& AMessage) {
        auto& m = static_cast<const TStyleChangedMessage&>(AMessage);
        IScene* scene = AControl.Scene();
        // A message that names a scene applies only when that scene is this control's scene. With
        // no scene of its own, the control skips every message that names one.
        if (m.Scene() && m.Scene() != scene) return;
        // A message that names a style book applies only when this scene uses that book. A message
        // naming neither a scene nor a book reaches every watcher.
        if (m.StyleBook() && (!scene || scene->GetStyleBook() != m.StyleBook())) return;
        AApply();
      });
}

TQUVFMXToolBarStyleWatch::~TQUVFMXToolBarStyleWatch() {
  // After this, the handler that refers to the control can no longer run.
  TMessageManager::DefaultManager().Unsubscribe(TStyleChangedMessage::StaticClass(), FId);
}

// ---- TQUVFMXCustomToolBarElement

TQUVFMXCustomToolBarElement::TQUVFMXCustomToolBarElement(rtl::TComponent* AOwner) : TControl(AOwner) {
  SetCanFocus(true);
}

void TQUVFMXCustomToolBarElement::Assign(rtl::TPersistent* Source) {
  if (Source && Source->Is<TQUVFMXCustomToolBarElement>()) {
    // The state is copied directly rather than through SetState, so UpdateState does not run and
    // no size is rescaled.
    FState = static_cast<TQUVFMXCustomToolBarElement*>(Source)->FState;
    return;
  }
  TControl::Assign(Source);
}

void TQUVFMXCustomToolBarElement::SetAdaptToStyle(bool Value) {
  // There is no equality check here, so every call re-applies either the scene's style or the
  // default look.
  FAdaptToStyle = Value;
  if (Value)
    ApplyFMXStyle();
  else
    ApplyDefaultStyle();
}

void TQUVFMXCustomToolBarElement::SetState(TQUVFMXToolBarElementState Value) {
  // Without this check, setting the same state twice would rescale sizes twice, and the factor
  // would compound.
  if (FState == Value) return;
  FState = Value;
  UpdateState();
}

void TQUVFMXCustomToolBarElement::SetVisible(bool AValue) {
  TControl::SetVisible(AValue);
  // The base call runs first, so the toolbar sees the new visibility when it is notified.
  UpdateToolBar();
}

void TQUVFMXCustomToolBarElement::UpdateToolBar() {
  // The callback is null while the element belongs to no toolbar; in that case nothing happens.
  if (OnUpdateToolBar) OnUpdateToolBar(this);
}

void TQUVFMXCustomToolBarElement::UpdateToolBarControl() {
  if (OnUpdateToolBarControl) OnUpdateToolBarControl(this);
}

void TQUVFMXCustomToolBarElement::Loaded() {
  TControl::Loaded();
  // Once streaming is finished, the style is applied a single time using the loaded AdaptToStyle
  // value.
  ApplyFMXStyle();
}

void TQUVFMXCustomToolBarElement::DoMatrixChanged() {
  TControl::DoMatrixChanged();
  UpdateToolBar();
}

void TQUVFMXCustomToolBarElement::Resize() {
  TControl::Resize();
  UpdateToolBar();
}

void TQUVFMXCustomToolBarElement::ApplyFMXStyle() {
  // The style colours are taken only when adaptation is on and the element sits in a scene. If
  // that scene has no style, the method returns without changing or repainting anything.
  if (FAdaptToStyle && Scene()) {
    using Base = TQUVFMXBaseControl;
    if (TFmxObject* style = TStyleManager::StyleForScene(Scene())) {
      ApplyBackgroundFill(*Base::GetStyleHeaderFill(style));
      ApplyBackgroundStroke(*Base::GetStyleHeaderStroke(style));
      ApplySelectionFill(*Base::GetStyleSelectionFill(style));
      ApplyTextColor(Base::GetStyleTextColor(style));
      // This records that style colours are in place, so the default look is restored exactly once
      // when adaptation later stops or the scene goes away.
      FAdaptedToStyle = true;
      Repaint();
    }
    return;
  }
  // This branch is reached when adaptation is off or there is no scene.
  if (FAdaptedToStyle) {
    ApplyDefaultStyle();
    FAdaptedToStyle = false;
  }
  Repaint();
}

float TQUVFMXCustomToolBarElement::TStateSize::Scaled(float AValue, TQUVFMXToolBarElementState AState,
                                                      float AFactor, bool ACut) {
  // ACut truncates the result to a whole number; it is used for pixel sizes but not for font
  // sizes.
  const float scaled = ACut ? QUVIntPart(AValue * AFactor) : AValue * AFactor;
  // On the way to esLarge, both the value before scaling and the result are recorded. For example,
  // width 90 becomes trunc(112.5) = 112, with Normal 90 and Large 112.
  if (AState == esLarge) {
    Normal = AValue;
    Large = scaled;
    Known = true;
    return scaled;
  }
  // Back in esNormal, a value still equal to Large returns Normal: 112 gives back 90, not
  // trunc(89.6) = 89. If the value was changed meanwhile (say to 120), it is scaled instead,
  // giving 96. Known is cleared either way, so the next esNormal call always scales.
  const bool untouched = Known && AValue == Large;
  Known = false;
  return untouched ? Normal : scaled;
}

// ---- TQUVFMXToolBarButtonAppearance

TGradient TQUVFMXToolBarButtonAppearance::NormalGradient() {
  return MakeGradient(MakeColor(249, 251, 252), MakeColor(230, 235, 235), MakeColor(220, 220, 236),
                      MakeColor(220, 225, 236));
}

TGradient TQUVFMXToolBarButtonAppearance::HoverGradient() {
  // Each channel here is 20 lower than the matching channel in NormalGradient.
  return MakeGradient(MakeColor(229, 231, 232), MakeColor(210, 215, 215), MakeColor(200, 200, 216),
                      MakeColor(200, 205, 216));
}

TGradient TQUVFMXToolBarButtonAppearance::DownGradient() {
  // Each channel here is 30 lower than the matching channel in NormalGradient.
  return MakeGradient(MakeColor(219, 221, 222), MakeColor(200, 205, 205), MakeColor(190, 190, 206),
                      MakeColor(190, 195, 206));
}

TQUVFMXToolBarButtonAppearance::TQUVFMXToolBarButtonAppearance(TQUVFMXDefaultToolBarButton* AOwner)
    : FOwner(AOwner),
      FHoverStroke(TBrushKind::Solid, TAlphaColors::Gray),
      FDownStroke(TBrushKind::Solid, TAlphaColors::Gray),
      FDownFill(GradientBrush(DownGradient())),
      FNormalFill(GradientBrush(NormalGradient())),
      FNormalStroke(TBrushKind::Solid, TAlphaColors::Gray),
      FDisabledFill(TBrushKind::Solid, TAlphaColors::White),
      FDisabledStroke(TBrushKind::Solid, TAlphaColors::Gray),
      FHoverFill(GradientBrush(HoverGradient())),
      FInnerStroke(TBrushKind::Solid, TAlphaColors::White) {
  // All nine brushes repaint the owning button when they change, so edits made through the brush
  // accessors show up without calling a setter.
  for (TBrush* b : {static_cast<TBrush*>(&FHoverStroke), static_cast<TBrush*>(&FDownStroke), &FDownFill,
                    &FNormalFill, static_cast<TBrush*>(&FNormalStroke), &FDisabledFill,
                    static_cast<TBrush*>(&FDisabledStroke), &FHoverFill, static_cast<TBrush*>(&FInnerStroke)})
    b->OnChanged = [this] { FOwner->Repaint(); };
}

// Brushes are assigned directly. Radii, corners and corner type go through their setters so that
// Changed runs and a full button's arrow follows; the flags also go through setters and only
// repaint.
void TQUVFMXToolBarButtonAppearance::Assign(rtl::TPersistent* Source) {
  if (!Source || !Source->Is<TQUVFMXToolBarButtonAppearance>()) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  auto& s = *static_cast<TQUVFMXToolBarButtonAppearance*>(Source);
  FHoverStroke = s.FHoverStroke;
  FDownFill = s.FDownFill;
  FNormalFill = s.FNormalFill;
  FDownStroke = s.FDownStroke;
  FDisabledFill = s.FDisabledFill;
  FNormalStroke = s.FNormalStroke;
  FDisabledStroke = s.FDisabledStroke;
  FHoverFill = s.FHoverFill;
  FInnerStroke = s.FInnerStroke;
  SetXRadius(s.FXRadius);
  SetYRadius(s.FYRadius);
  SetCorners(s.FCorners);
  SetCornerType(s.FCornerType);
  SetShowFill(s.FShowFill);
  SetShowStroke(s.FShowStroke);
  SetShowInnerStroke(s.FShowInnerStroke);
  SetTransparent(s.FTransparent);
}

void TQUVFMXToolBarButtonAppearance::Changed() {
  // AppearanceChanged runs before the repaint, so a full button has already copied the new shape
  // onto its arrow when it draws.
  FOwner->AppearanceChanged();
  FOwner->Repaint();
}

void TQUVFMXToolBarButtonAppearance::SetCornerType(TCornerType AValue) {
  if (FCornerType == AValue) return;
  FCornerType = AValue;
  Changed();
}

void TQUVFMXToolBarButtonAppearance::SetCorners(TCorners AValue) {
  if (FCorners == AValue) return;
  FCorners = AValue;
  Changed();
}

void TQUVFMXToolBarButtonAppearance::SetXRadius(float AValue) {
  if (FXRadius == AValue) return;
  FXRadius = AValue;
  Changed();
}

void TQUVFMXToolBarButtonAppearance::SetYRadius(float AValue) {
  if (FYRadius == AValue) return;
  FYRadius = AValue;
  Changed();
}

// The flags repaint but do not call AppearanceChanged, because the arrow copies only the corner
// type and radii.
void TQUVFMXToolBarButtonAppearance::SetFlag(bool& AField, bool AValue) {
  if (AField == AValue) return;
  AField = AValue;
  FOwner->Repaint();
}

void TQUVFMXToolBarButtonAppearance::SetTransparent(bool AValue) { SetFlag(FTransparent, AValue); }
void TQUVFMXToolBarButtonAppearance::SetShowFill(bool AValue) { SetFlag(FShowFill, AValue); }
void TQUVFMXToolBarButtonAppearance::SetShowStroke(bool AValue) { SetFlag(FShowStroke, AValue); }
void TQUVFMXToolBarButtonAppearance::SetShowInnerStroke(bool AValue) { SetFlag(FShowInnerStroke, AValue); }

// ---- TQUVFMXDefaultToolBarButton

TQUVFMXDefaultToolBarButton::TQUVFMXDefaultToolBarButton(rtl::TComponent* AOwner)
    : TQUVFMXCustomToolBarElement(AOwner) {
  // Clipping keeps the images and caption inside the button's bounds.
  SetClipChildren(true);
  // Each image starts hidden and is docked left with 3 px margins except on the right. It is not
  // hit-tested, so clicks reach the button, and it is not stored, because the button creates it.
  auto makeImage = [this](float AWidth) {
    auto* image = new TQUVFMXBitmap(this);
    image->OnBitmapChanged = [this](TFmxObject*) { BitmapChanged(); };
    image->SetVisible(false);
    image->SetAlign(TAlignLayout::MostLeft);
    image->Margins().SetRect({3, 3, 0, 3});
    image->SetWidth(AWidth);
    image->SetHitTest(false);
    image->SetStored(false);
    AddObject(image);
    return image;
  };
  // The small image is 16 wide for esNormal and the large one is 32 wide for esLarge;
  // GetBitmapControl picks between them.
  FBmp = makeImage(16);
  FBmpLarge = makeImage(32);
  // The caption starts empty and hidden, fills the space the images leave, and does not wrap.
  FHtmlText = new TQUVFMXHTMLText(this);
  FHtmlText->SetVisible(false);
  FHtmlText->SetText("");
  FHtmlText->TextSettings().SetWordWrap(false);
  FHtmlText->SetAlign(TAlignLayout::Client);
  FHtmlText->Margins().SetRect({3, 3, 3, 3});
  FHtmlText->SetHitTest(false);
  FHtmlText->SetStored(false);
  AddObject(FHtmlText);
  FPopup = new TPopup(this);
  FPopup->SetStyleLookup("combopopupstyle");
  FPopup->SetPlacementTarget(this);
  // The popup form's paint draws only the optional border, through PopupPaint.
  FPopup->PopupForm()->OnPaint = [this](TFmxObject*, TCanvas& ACanvas, const TRectF& ARect) {
    PopupPaint(ACanvas, ARect);
  };
  FPopup->OnClosePopup = [this](TFmxObject*) {
    if (OnCloseDropDown) OnCloseDropDown(this);
  };
  // This matches the default FDropDownWidth and FDropDownHeight of 135.
  FPopup->SetSize(135, 135);
  FPopup->SetStored(false);
  AddObject(FPopup);
  SetSize(100, 24);
}

// The close handler is cleared before closing, so OnCloseDropDown does not fire from a button that
// is being destroyed. The image callbacks are cleared so BitmapChanged cannot run. Setting both
// references to null also removes their free notifications.
TQUVFMXDefaultToolBarButton::~TQUVFMXDefaultToolBarButton() {
  // The popup closes while the button is whole; nothing calls back into it afterwards.
  FPopup->OnClosePopup = nullptr;
  FPopup->ClosePopup();
  FBmp->OnBitmapChanged = nullptr;
  FBmpLarge->OnBitmapChanged = nullptr;
  SetDropDownControl(nullptr);
  SetBitmapContainer(nullptr);
}

void TQUVFMXDefaultToolBarButton::Assign(rtl::TPersistent* Source) {
  if (!Source || !Source->Is<TQUVFMXDefaultToolBarButton>()) {
    TQUVFMXCustomToolBarElement::Assign(Source);
    return;
  }
  auto& s = *static_cast<TQUVFMXDefaultToolBarButton*>(Source);
  // The base Assign copies the element state without rescaling.
  TQUVFMXCustomToolBarElement::Assign(Source);
  FAppearance.Assign(&s.FAppearance);
  SetBitmapContainer(s.FBitmapContainer);
  SetBitmap(s.Bitmap());
  SetBitmapVisible(s.BitmapVisible());
  SetBitmapName(s.BitmapName());
  SetBitmapLarge(s.BitmapLarge());
  SetBitmapNameLarge(s.BitmapNameLarge());
  // SetText shows or hides the caption according to whether the text is empty; the next line then
  // overrides that with the source's visibility.
  SetText(s.Text());
  SetTextVisible(s.TextVisible());
  SetDropDownHeight(s.FDropDownHeight);
  SetDropDownWidth(s.FDropDownWidth);
}

void TQUVFMXDefaultToolBarButton::SetName(const std::string& AName) {
  // A button being streamed, or owned by a component that is loading, keeps its caption.
  const bool ownerLoading = Owner() && Owner()->ComponentState().Contains(rtl::csLoading);
  // This is computed before SetName, because afterwards Name() already returns the new name. The
  // caption follows only if it still equals the old name.
  const bool follow = !IsComponentLoading() && Text() == Name() && !ownerLoading;
  TQUVFMXCustomToolBarElement::SetName(AName);
  // For example, the name "QUVFMXToolBarButton1" gives the caption "Button1". CanChangeText lets a
  // subclass refuse the change.
  if (follow && FApplyName && CanChangeText()) SetText(rtl::ReplaceStr(AName, "QUVFMXToolBar", ""));
}

TFont& TQUVFMXDefaultToolBarButton::Font() { return FHtmlText->Font(); }
TAlphaColor TQUVFMXDefaultToolBarButton::FontColor() const { return FHtmlText->Fill().Color(); }
void TQUVFMXDefaultToolBarButton::SetFontColor(TAlphaColor AValue) { FHtmlText->Fill().SetColor(AValue); }
const std::string& TQUVFMXDefaultToolBarButton::Text() const { return FHtmlText->Text(); }

void TQUVFMXDefaultToolBarButton::SetText(const std::string& AValue) {
  FHtmlText->SetText(AValue);
  // An empty text hides the caption, and any other text shows it.
  SetTextVisible(!AValue.empty());
}

bool TQUVFMXDefaultToolBarButton::TextVisible() const { return FHtmlText->Visible(); }

void TQUVFMXDefaultToolBarButton::SetTextVisible(bool AValue) {
  // With a caption, the images are docked left at their fixed widths; without one, they fill the
  // button with a 3 px right margin. The width is set again because the Client alignment overrides
  // it.
  FHtmlText->SetVisible(AValue);
  for (TQUVFMXBitmap* image : {FBmp, FBmpLarge}) {
    if (AValue) {
      image->SetAlign(TAlignLayout::MostLeft);
      image->Margins().SetRight(0);
      image->SetWidth(image == FBmp ? 16 : 32);
    } else {
      image->SetAlign(TAlignLayout::Client);
      image->Margins().SetRight(3);
    }
  }
}

TBitmap& TQUVFMXDefaultToolBarButton::Bitmap() { return FBmp->Bitmap(); }
void TQUVFMXDefaultToolBarButton::SetBitmap(const TBitmap& AValue) { FBmp->SetBitmap(AValue); }
TBitmap& TQUVFMXDefaultToolBarButton::BitmapLarge() { return FBmpLarge->Bitmap(); }
void TQUVFMXDefaultToolBarButton::SetBitmapLarge(const TBitmap& AValue) { FBmpLarge->SetBitmap(AValue); }
TQUVFMXBitmap* TQUVFMXDefaultToolBarButton::GetBitmapControl() const {
  // Only the image for the current state is returned, so BitmapVisible and SetBitmapVisible act on
  // that one image only.
  return State() == esLarge ? FBmpLarge : FBmp;
}
bool TQUVFMXDefaultToolBarButton::BitmapVisible() const { return GetBitmapControl()->Visible(); }
void TQUVFMXDefaultToolBarButton::SetBitmapVisible(bool AValue) { GetBitmapControl()->SetVisible(AValue); }
const std::string& TQUVFMXDefaultToolBarButton::BitmapName() const { return FBmp->BitmapName(); }
void TQUVFMXDefaultToolBarButton::SetBitmapName(const std::string& AValue) {
  FBmp->SetBitmapName(AValue);
  // The visibility is recomputed, so an unknown or empty name hides the image.
  BitmapChanged();
}
const std::string& TQUVFMXDefaultToolBarButton::BitmapNameLarge() const { return FBmpLarge->BitmapName(); }
void TQUVFMXDefaultToolBarButton::SetBitmapNameLarge(const std::string& AValue) {
  FBmpLarge->SetBitmapName(AValue);
  BitmapChanged();
}

void TQUVFMXDefaultToolBarButton::SetBitmapContainer(TQUVFMXBitmapContainer* AValue) {
  // The free notification moves to the new container, so Notification can clear the pointer if
  // that container is freed. Both images share the container.
  if (FBitmapContainer == AValue) return;
  if (FBitmapContainer) FBitmapContainer->RemoveFreeNotification(this);
  FBitmapContainer = AValue;
  if (AValue) AValue->FreeNotification(this);
  FBmp->SetBitmapContainer(AValue);
  FBmpLarge->SetBitmapContainer(AValue);
  BitmapChanged();
}

bool TQUVFMXDefaultToolBarButton::ValidBitmap() const {
  // A container that is going (its images hear of it one after the other) holds nothing.
  TQUVFMXBitmap* image = GetBitmapControl();
  // A container that is being destroyed counts as holding no picture.
  if (image->BitmapContainer() && image->BitmapContainer()->ComponentState().Contains(rtl::csDestroying)) return false;
  auto picture = image->GetBitmap();
  // A missing picture and an empty picture both count as invalid.
  return picture && !picture->IsEmpty();
}

void TQUVFMXDefaultToolBarButton::BitmapChanged() {
  // This acts only once both image pointers are set.
  if (FBmp && FBmpLarge) SetBitmapVisible(ValidBitmap());
}

void TQUVFMXDefaultToolBarButton::SetDropDownWidth(float AValue) {
  // The stored value is also the base that UpdateState rescales when the state changes.
  FDropDownWidth = AValue;
  FPopup->SetWidth(AValue);
}

void TQUVFMXDefaultToolBarButton::SetDropDownHeight(float AValue) {
  FDropDownHeight = AValue;
  FPopup->SetHeight(AValue);
}

void TQUVFMXDefaultToolBarButton::SetDropDownControl(TControl* AValue) {
  if (FDropDownControl == AValue) return;
  // Watching moves to the new control. A null value only stops watching the old one.
  if (FDropDownControl) FDropDownControl->RemoveFreeNotification(this);
  FDropDownControl = AValue;
  if (!AValue) return;
  AValue->FreeNotification(this);
  // In the designer the control is not moved; the drop-down only takes on its size.
  if (ComponentState().Contains(rtl::csDesigning)) {
    SetDropDownHeight(AValue->Height());
    SetDropDownWidth(AValue->Width());
    return;
  }
  // At run time the control is moved into the popup and aligned to fill it.
  FPopup->AddObject(AValue);
  AValue->SetAlign(TAlignLayout::Client);
}

void TQUVFMXDefaultToolBarButton::SetDownState(bool AValue) {
  // Repaints only on a real change. The button is drawn pressed while this is set or while the
  // mouse is down.
  if (FDownState == AValue) return;
  FDownState = AValue;
  Repaint();
}

void TQUVFMXDefaultToolBarButton::DropDown() {
  if (FPopup->IsOpen()) return;
  // A popup is placed against a form's window; outside one there is nothing to open.
  if (!dynamic_cast<TCustomForm*>(Scene())) return;
  // Handlers run before the placement and style are applied; the placement is set on every open,
  // so a changed PopupPlacement takes effect the next time the popup opens.
  if (OnBeforeDropDown) OnBeforeDropDown(this);
  FPopup->SetPlacement(FPopupPlacement);
  FPopup->ApplyStyleLookup();
  FPopup->Popup();
  if (OnDropDown) OnDropDown(this);
}

void TQUVFMXDefaultToolBarButton::CloseDropDown() {
  if (FPopup->IsOpen()) FPopup->ClosePopup();
}

void TQUVFMXDefaultToolBarButton::PopupPaint(TCanvas& ACanvas, const TRectF& ARect) {
  // Only a button with FPopupBorder set draws the 1 px silver frame on the pixel-aligned
  // rectangle.
  if (!FPopupBorder) return;
  ACanvas.Stroke().SetKind(TBrushKind::Solid);
  ACanvas.Stroke().SetColor(TAlphaColors::Silver);
  ACanvas.Stroke().SetThickness(1);
  ACanvas.DrawRect(PixelRect(ARect), 0, 0, AllCorners, AbsoluteOpacity());
}

void TQUVFMXDefaultToolBarButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TQUVFMXCustomToolBarElement::MouseDown(Button, Shift, X, Y);
  // A second press before the release keeps the opacity saved by the first.
  if (FAppearance.Transparent() && !FDown) {
    // A transparent button dims to half its opacity while pressed; for example, 1.0 becomes 0.5.
    // MouseUp or DoMouseLeave puts back the saved value.
    FSaveOpacity = Opacity();
    SetOpacity(FSaveOpacity / 2);
  }
  FDown = true;
  Repaint();
}

void TQUVFMXDefaultToolBarButton::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TQUVFMXCustomToolBarElement::MouseUp(Button, Shift, X, Y);
  // Restoring only while FDown is set keeps the saved opacity from being applied twice after
  // DoMouseLeave.
  if (FAppearance.Transparent() && FDown) SetOpacity(FSaveOpacity);
  FDown = false;
  Repaint();
}

void TQUVFMXDefaultToolBarButton::MouseMove(TShiftState Shift, float X, float Y) {
  TQUVFMXCustomToolBarElement::MouseMove(Shift, X, Y);
  FHover = true;
  // Only the first move after entering repaints; FPrevHover prevents a repaint on every later
  // move.
  if (!FPrevHover) Repaint();
  FPrevHover = FHover;
}

void TQUVFMXDefaultToolBarButton::DoMouseLeave() {
  TQUVFMXCustomToolBarElement::DoMouseLeave();
  // Leaving while pressed restores the opacity here, and clearing FDown stops a later MouseUp from
  // restoring it again.
  if (FDown && FAppearance.Transparent()) SetOpacity(FSaveOpacity);
  FDown = FHover = FPrevHover = false;
  Repaint();
}

void TQUVFMXDefaultToolBarButton::Loaded() {
  TQUVFMXCustomToolBarElement::Loaded();
  // The image alignment is recomputed from the visibility that was streamed in.
  SetTextVisible(TextVisible());
}

void TQUVFMXDefaultToolBarButton::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TQUVFMXCustomToolBarElement::Notification(AComponent, AOperation);
  // Only removals matter: the button drops its reference to a component that is going away.
  if (AOperation != rtl::opRemove) return;
  if (AComponent == FBitmapContainer) {
    FBitmapContainer = nullptr;
    // The picture visibility is re-evaluated without the container.
    BitmapChanged();
  }
  if (AComponent == FDropDownControl) FDropDownControl = nullptr;
}

void TQUVFMXDefaultToolBarButton::Paint() {
  TQUVFMXCustomToolBarElement::Paint();
  // A transparent button draws no background or frame; its child images and caption still draw.
  if (FAppearance.Transparent()) return;
  TCanvas& canvas = *Canvas();
  // The guard restores the canvas fill and stroke once Paint returns.
  TCanvasStateGuard guard(canvas);
  // The brushes are chosen in priority order: disabled, then pressed (by mouse or DownState), then
  // hover, then normal.
  if (!AbsoluteEnabled()) {
    canvas.SetFill(FAppearance.DisabledFill());
    canvas.SetStroke(FAppearance.DisabledStroke());
  } else if (FDown || FDownState) {
    canvas.SetFill(FAppearance.DownFill());
    canvas.SetStroke(FAppearance.DownStroke());
  } else if (FHover) {
    canvas.SetFill(FAppearance.HoverFill());
    canvas.SetStroke(FAppearance.HoverStroke());
  } else {
    canvas.SetFill(FAppearance.NormalFill());
    canvas.SetStroke(FAppearance.NormalStroke());
  }
  TRectF r = PixelRect(LocalRect());
  const float rx = FAppearance.XRadius(), ry = FAppearance.YRadius(), opacity = AbsoluteOpacity();
  const TCorners corners = FAppearance.Corners();
  const TCornerType type = FAppearance.CornerType();
  if (FAppearance.ShowFill()) canvas.FillRect(r, rx, ry, corners, opacity, type);
  if (FAppearance.ShowStroke()) canvas.DrawRect(r, rx, ry, corners, opacity, type);
  if (FAppearance.ShowInnerStroke()) {
    // The inner stroke is inset by 1 px and uses the same radii and corners as the outer one.
    r.Inflate(-1, -1);
    canvas.SetStroke(FAppearance.InnerStroke());
    canvas.DrawRect(r, rx, ry, corners, opacity, type);
  }
}

void TQUVFMXDefaultToolBarButton::ApplyBackgroundFill(const TBrush& AFill) {
  // The hover fill is left alone here; ApplySelectionFill sets it.
  FAppearance.SetNormalFill(AFill);
  FAppearance.SetDownFill(AFill);
  FAppearance.SetDisabledFill(AFill);
}

void TQUVFMXDefaultToolBarButton::ApplyBackgroundStroke(const TStrokeBrush& AStroke) {
  // All four state strokes take the style stroke, while the inner stroke keeps its own colour.
  FAppearance.SetNormalStroke(AStroke);
  FAppearance.SetHoverStroke(AStroke);
  FAppearance.SetDownStroke(AStroke);
  FAppearance.SetDisabledStroke(AStroke);
}

void TQUVFMXDefaultToolBarButton::ApplySelectionFill(const TBrush& AFill) {
  FAppearance.SetHoverFill(AFill);
  const TAlphaColor inner = FAppearance.InnerStroke().Color();
  // The inner stroke becomes white at 20% of its current alpha; for example, alpha 255 gives 51.
  const auto alpha = uint8_t(float(AlphaOf(inner)) * 0.2f);
  FAppearance.InnerStroke().SetColor((TAlphaColor(alpha) << 24) | 0x00FFFFFF);
}

void TQUVFMXDefaultToolBarButton::ApplyTextColor(TAlphaColor AColor) { SetFontColor(AColor); }

void TQUVFMXDefaultToolBarButton::ApplyDefaultStyle() {
  // Colours are reset first, then brush kinds, then gradients. Under a gradient kind, the white
  // fill colour is only the starting colour, and the disabled fill stays solid white.
  SetFontColor(TAlphaColors::Black);
  for (TBrush* fill : {&FAppearance.NormalFill(), &FAppearance.HoverFill(), &FAppearance.DownFill(),
                       &FAppearance.DisabledFill()})
    fill->SetColor(TAlphaColors::White);
  for (TStrokeBrush* stroke : {&FAppearance.NormalStroke(), &FAppearance.HoverStroke(),
                               &FAppearance.DownStroke(), &FAppearance.DisabledStroke()}) {
    stroke->SetColor(TAlphaColors::Gray);
    stroke->SetKind(TBrushKind::Solid);
  }
  FAppearance.InnerStroke().SetColor(TAlphaColors::White);
  FAppearance.InnerStroke().SetKind(TBrushKind::Solid);
  FAppearance.NormalFill().SetKind(TBrushKind::Gradient);
  FAppearance.HoverFill().SetKind(TBrushKind::Gradient);
  FAppearance.DownFill().SetKind(TBrushKind::Gradient);
  FAppearance.DisabledFill().SetKind(TBrushKind::Solid);
  FAppearance.NormalFill().SetGradient(TQUVFMXToolBarButtonAppearance::NormalGradient());
  FAppearance.HoverFill().SetGradient(TQUVFMXToolBarButtonAppearance::HoverGradient());
  FAppearance.DownFill().SetGradient(TQUVFMXToolBarButtonAppearance::DownGradient());
}

void TQUVFMXDefaultToolBarButton::UpdateState() {
  // Both images are hidden first, so only the current state's image can show, and only when it has
  // a valid picture.
  FBmp->SetVisible(false);
  FBmpLarge->SetVisible(false);
  SetBitmapVisible(ValidBitmap());
  // While streaming, only the image swap happens and no size is rescaled.
  if (IsComponentLoading()) return;
  const float a = StateFactor();
  const TQUVFMXToolBarElementState s = State();
  // The font size is scaled without truncation. Each quantity has its own TStateSize, so each one
  // restores its own normal value.
  Font().SetSize(FFontSize.Scaled(Font().Size(), s, a, false));
  SetDropDownWidth(FDropDownWidthSize.Scaled(FDropDownWidth, s, a, false));
  SetDropDownHeight(FDropDownHeightSize.Scaled(FDropDownHeight, s, a, false));
  // Width and height are truncated to whole pixels, following the TStateSize example above.
  const float w = FWidthSize.Scaled(Width(), s, a, true), h = FHeightSize.Scaled(Height(), s, a, true);
  SetSize(w, h);
}

// ---- TQUVFMXCustomToolBarButton

TQUVFMXCustomToolBarButton::TQUVFMXCustomToolBarButton(rtl::TComponent* AOwner)
    : TQUVFMXDefaultToolBarButton(AOwner) {
  // The arrow child opens the popup when pressed. It stays hidden until the drop-down kind is not
  // ddkNormal, and it starts at the right edge, 17 wide, with only its right corners shaped.
  FDropDownButton = new TQUVFMXToolBarDropDownButton(this);
  FDropDownButton->SetText("");
  FDropDownButton->OnMouseDown = [this](TFmxObject*, TMouseButton, TShiftState, float, float) { DropDown(); };
  FDropDownButton->SetVisible(false);
  FDropDownButton->SetWidth(17);
  FDropDownButton->SetAlign(TAlignLayout::Right);
  FDropDownButton->Appearance().SetCorners({TCorner::TopRight, TCorner::BottomRight});
  FDropDownButton->SetStored(false);
  AddObject(FDropDownButton);
  // The arrow's small and large pictures are loaded from the named resources, so the arrow follows
  // the state like any button.
  TQUVFMXBitmapHelper::LoadFromResource(FDropDownButton->Bitmap(), "QUVFMXTOOLBAREXPAND");
  TQUVFMXBitmapHelper::LoadFromResource(FDropDownButton->BitmapLarge(), "QUVFMXTOOLBAREXPANDLARGE");
}

void TQUVFMXCustomToolBarButton::Assign(rtl::TPersistent* Source) {
  TQUVFMXDefaultToolBarButton::Assign(Source);
  // The base Assign has already handled the common part. Only a full button also copies the kind,
  // position, menu text and Hidden.
  if (!Source->Is<TQUVFMXCustomToolBarButton>()) return;
  auto& s = *static_cast<TQUVFMXCustomToolBarButton*>(Source);
  SetDropDownKind(s.FDropDownKind);
  SetDropDownPosition(s.FDropDownPosition);
  SetAutoOptionsMenuText(s.FAutoOptionsMenuText);
  SetHidden(s.FHidden);
}

void TQUVFMXCustomToolBarButton::SetAdaptToStyle(bool Value) {
  TQUVFMXDefaultToolBarButton::SetAdaptToStyle(Value);
  // The arrow follows the same style setting as the button.
  FDropDownButton->SetAdaptToStyle(Value);
}

void TQUVFMXCustomToolBarButton::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TQUVFMXDefaultToolBarButton::MouseDown(Button, Shift, X, Y);
  // For ddkDropDown, pressing anywhere on the button opens the popup, after the base has recorded
  // the press.
  if (FDropDownKind == ddkDropDown) DropDown();
}

void TQUVFMXCustomToolBarButton::SetDropDownKind(TQUVFMXToolBarButtonDropDownKind AValue) {
  if (FDropDownKind == AValue) return;
  FDropDownKind = AValue;
  // With ddkNormal the arrow is hidden. With ddkDropDown it is shown without hit-testing, so
  // presses reach the button, and it is transparent, so only its picture draws. With
  // ddkDropDownButton it is a separate clickable button with its own background.
  FDropDownButton->SetVisible(AValue != ddkNormal);
  FDropDownButton->SetHitTest(AValue != ddkDropDown);
  FDropDownButton->Appearance().SetTransparent(AValue == ddkDropDown);
  Repaint();
}

void TQUVFMXCustomToolBarButton::SetDropDownPosition(TQUVFMXToolBarButtonDropDownPosition AValue) {
  if (FDropDownPosition == AValue) return;
  FDropDownPosition = AValue;
  // On the right, the arrow is 17 wide with rounded right corners; at the bottom, it is 10 high
  // with rounded bottom corners.
  if (AValue == ddpRight) {
    FDropDownButton->SetAlign(TAlignLayout::Right);
    FDropDownButton->SetWidth(17);
    FDropDownButton->Appearance().SetCorners({TCorner::TopRight, TCorner::BottomRight});
  } else {
    FDropDownButton->SetAlign(TAlignLayout::Bottom);
    FDropDownButton->SetHeight(10);
    FDropDownButton->Appearance().SetCorners({TCorner::BottomLeft, TCorner::BottomRight});
  }
}

void TQUVFMXCustomToolBarButton::SetHidden(bool AValue) {
  if (FHidden == AValue) return;
  FHidden = AValue;
  // Hidden does not change visibility here; the toolbar is asked to act through
  // OnUpdateToolBarControl.
  UpdateToolBarControl();
}

void TQUVFMXCustomToolBarButton::UpdateDropDownButton() {
  if (!FDropDownButton) return;
  // Only the corner type and radii are copied; the arrow's corners depend on its position.
  FDropDownButton->Appearance().SetCornerType(Appearance().CornerType());
  FDropDownButton->Appearance().SetXRadius(Appearance().XRadius());
  FDropDownButton->Appearance().SetYRadius(Appearance().YRadius());
}

void TQUVFMXCustomToolBarButton::AppearanceChanged() {
  TQUVFMXDefaultToolBarButton::AppearanceChanged();
  UpdateDropDownButton();
}

void TQUVFMXCustomToolBarButton::ApplyBackgroundFill(const TBrush& AFill) {
  TQUVFMXDefaultToolBarButton::ApplyBackgroundFill(AFill);
}
void TQUVFMXCustomToolBarButton::ApplyBackgroundStroke(const TStrokeBrush& AStroke) {
  TQUVFMXDefaultToolBarButton::ApplyBackgroundStroke(AStroke);
}
void TQUVFMXCustomToolBarButton::ApplySelectionFill(const TBrush& AFill) {
  TQUVFMXDefaultToolBarButton::ApplySelectionFill(AFill);
}
void TQUVFMXCustomToolBarButton::ApplyTextColor(TAlphaColor AColor) {
  TQUVFMXDefaultToolBarButton::ApplyTextColor(AColor);
}

// ---- Separator

TQUVFMXCustomToolBarSeparatorAppearance::TQUVFMXCustomToolBarSeparatorAppearance(
    TQUVFMXCustomToolBarSeparator* AOwner)
    : FOwner(AOwner) {
  // A change to the separator's stroke repaints its owner.
  FStroke.OnChanged = [this] { FOwner->Repaint(); };
}

void TQUVFMXCustomToolBarSeparatorAppearance::Assign(rtl::TPersistent* Source) {
  if (Source && Source->Is<TQUVFMXCustomToolBarSeparatorAppearance>()) {
    // Only the stroke is copied; any other source goes to the base Assign.
    FStroke = static_cast<TQUVFMXCustomToolBarSeparatorAppearance*>(Source)->FStroke;
    return;
  }
  rtl::TPersistent::Assign(Source);
}

TQUVFMXCustomToolBarSeparator::TQUVFMXCustomToolBarSeparator(rtl::TComponent* AOwner)
    : TQUVFMXCustomToolBarElement(AOwner) {
  // The default size is 3 wide and 30 high.
  SetSize(3, 30);
}

void TQUVFMXCustomToolBarSeparator::Assign(rtl::TPersistent* Source) {
  TQUVFMXCustomToolBarElement::Assign(Source);
  if (Source->Is<TQUVFMXCustomToolBarSeparator>())
    FAppearance.Assign(&static_cast<TQUVFMXCustomToolBarSeparator*>(Source)->FAppearance);
}

void TQUVFMXCustomToolBarSeparator::Paint() {
  TQUVFMXCustomToolBarElement::Paint();
  TCanvas& canvas = *Canvas();
  TCanvasStateGuard guard(canvas);
  const TRectF r = LocalRect();
  // For a 3 px wide separator, the centre is 1.5, so c is 1 and the lines sit at x 1.5 and 2.5.
  // With a height of 30, they run from 0 to 29.
  const float c = QUVIntPart(r.CenterPoint().X), t = QUVIntPart(r.Top + 0.5f), b = QUVIntPart(r.Bottom - 0.5f);
  const float opacity = AbsoluteOpacity();
  canvas.SetStroke(FAppearance.Stroke());
  canvas.DrawLine({c + 0.5f, t}, {c + 0.5f, b}, opacity);
  // The white second line is drawn on the canvas copy of the stroke, and the guard restores it
  // afterwards.
  canvas.Stroke().SetColor(TAlphaColors::White);
  canvas.DrawLine({c + 1.5f, t}, {c + 1.5f, b}, opacity);
}

void TQUVFMXCustomToolBarSeparator::UpdateState() {
  if (ComponentState().Contains(rtl::csLoading)) return;
  // Only the height is rescaled, with truncation; the width stays as it is.
  SetHeight(FHeightSize.Scaled(Height(), State(), StateFactor(), true));
}
