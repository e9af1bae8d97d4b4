/*
 * Links a control to a style object looked up by name and keeps that link current. A style-change
 * message, a new scene or a new StyleLookup each set FNeedStyleLookup. ApplyStyleLookup then drops
 * the old link through FreeStyle, finds a new object with GetStyleObject, asks to be notified when
 * that object is removed, and calls ApplyStyle. Notification clears the link when the linked
 * object is removed, so the next ApplyStyleLookup looks it up again.
 */
#include "platform/fmx/StyledControl.h"

#include "platform/fmx/FallbackStyle.h"
#include "platform/fmx/Styles.h"

namespace fmx {

TStyledControl::TStyledControl(rtl::TComponent* AOwner) : TControl(AOwner) {
  FStyleChangedId = TMessageManager::DefaultManager().SubscribeToMessage(
      TStyleChangedMessage::StaticClass(), [this](rtl::TObject*, const TMessage& AMessage) {
        auto& m = static_cast<const TStyleChangedMessage&>(AMessage);
        if (!Scene()) return;
        // The message concerns this control in three cases: it names this control's scene, it
        // names neither a scene nor a style book (the active style changed), or it names the style
        // book this control's scene uses.
        bool mine = m.Scene() == Scene() || (!m.Scene() && !m.StyleBook()) ||
                    (m.StyleBook() && m.StyleBook() == Scene()->GetStyleBook());
        if (!mine) return;
        // The flag must be set first, because ApplyStyleLookup returns at once while it is clear.
        NeedStyleLookup();
        ApplyStyleLookup();
        DoStyleChanged();
      });
}

TStyledControl::~TStyledControl() {
  TMessageManager::DefaultManager().Unsubscribe(TStyleChangedMessage::StaticClass(), FStyleChangedId);
  Unlink();
}

void TStyledControl::SetStyleLookup(const std::string& AValue) {
  if (FStyleLookup == AValue) return;
  FStyleLookup = AValue;
  NeedStyleLookup();
  if (Scene()) ApplyStyleLookup();
}

std::string TStyledControl::GetDefaultStyleLookupName() const {
  std::string name = ClassName();
  // The class name loses its first letter, so "TTabControl" gives "TabControlstyle". An empty
  // class name gives just "style".
  return (name.empty() ? name : name.substr(1)) + "style";
}

void TStyledControl::NeedStyleLookup() {
  FNeedStyleLookup = true;
  Repaint();
}

void TStyledControl::Unlink() {
  if (!FResourceLink) return;
  FreeStyle();
  RemoveFreeNotification(FResourceLink);
  FResourceLink = nullptr;
}

void TStyledControl::ApplyStyleLookup() {
  if (!FNeedStyleLookup) return;
  FNeedStyleLookup = false;
  Unlink();
  FResourceLink = GetStyleObject();
  // No free notification is registered when the found object is this control itself.
  if (FResourceLink && FResourceLink != this) FResourceLink->FreeNotification(this);
  ApplyStyle();
  if (OnApplyStyleLookup) OnApplyStyleLookup(this);
}

TFmxObject* TStyledControl::GetStyleObject() {
  const std::string name = FStyleLookup.empty() ? GetDefaultStyleLookupName() : FStyleLookup;
  TFmxObject* style = TStyleManager::StyleForScene(Scene());
  TFmxObject* found = style ? style->FindStyleResource(name) : nullptr;
  // The built-in style is searched only when the scene's style has no resource by that name.
  return found ? found : FallbackStyle().FindStyleResource(name);
}

TFmxObject* TStyledControl::FindStyleResource(std::string_view AStyleName) const {
  return FResourceLink ? FResourceLink->FindStyleResource(AStyleName) : nullptr;
}

void TStyledControl::SetNewScene(IScene* AScene) {
  IScene* old = Scene();
  TControl::SetNewScene(AScene);
  if (AScene != old) {
    NeedStyleLookup();
    // Without a scene the lookup stays pending until PrepareForPaint or a later scene runs it.
    if (AScene) ApplyStyleLookup();
  }
}

void TStyledControl::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TControl::Notification(AComponent, AOperation);
  if (AOperation == rtl::opRemove && AComponent == FResourceLink) {
    FreeStyle();
    FResourceLink = nullptr;
    // Unlink is not used because the object is already being removed. The flag makes the next
    // ApplyStyleLookup find a replacement.
    FNeedStyleLookup = true;
  }
}

}  // namespace fmx
