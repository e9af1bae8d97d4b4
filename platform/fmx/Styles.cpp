/*
 * Keeps the active style in a function-local static and gives each scene its style: the scene's
 * style book tree, else the active one. Every replacement of either style is announced through the
 * default message manager as a TStyleChangedMessage. Style objects paint through a picture
 * callback, which Paint calls with the canvas, local rectangle and absolute opacity.
 */
#include "platform/fmx/Styles.h"

namespace fmx {

namespace {
std::unique_ptr<TFmxObject>& ActiveStyleStore() {
  static std::unique_ptr<TFmxObject> style;
  return style;
}
}  // namespace

void TStyleObject::DrawToCanvas(TCanvas& ACanvas, const TRectF& ARect, float AOpacity) {
  float saved = Opacity();
  // The requested opacity applies only during PaintTo. The object's own setting is restored
  // afterwards.
  SetOpacity(AOpacity);
  PaintTo(ACanvas, ARect);
  SetOpacity(saved);
}

void TStyleObject::SetSource(TSourcePicture AValue) {
  FSource = std::move(AValue);
  Repaint();
}

void TStyleObject::Paint() {
  if (FSource && Canvas()) FSource(*Canvas(), LocalRect(), AbsoluteOpacity());
}

TStyleBook::TStyleBook(rtl::TComponent* AOwner)
    : TFmxObject(AOwner), FStyle(std::make_unique<TFmxObject>(nullptr)) {}

TStyleBook::~TStyleBook() = default;

void TStyleBook::SetStyle(std::unique_ptr<TFmxObject> AStyle) {
  // A null tree is replaced by an empty root, so Style() never returns nullptr.
  FStyle = AStyle ? std::move(AStyle) : std::make_unique<TFmxObject>(nullptr);
  StyleChanged();
}

void TStyleBook::StyleChanged() {
  // The scene is nullptr and the book is set, so each subscriber compares the book with its own
  // scene's style book.
  TMessageManager::DefaultManager().SendMessage(this, TStyleChangedMessage(nullptr, this));
}

TFmxObject* TStyleManager::ActiveStyle(IScene*) { return ActiveStyleStore().get(); }

TFmxObject* TStyleManager::StyleForScene(IScene* AScene) {
  if (AScene && AScene->GetStyleBook()) return AScene->GetStyleBook()->Style();
  return ActiveStyle(AScene);
}

void TStyleManager::SetStyle(std::unique_ptr<TFmxObject> AStyle) {
  // The old tree goes first, so that controls linked into it let go before they look again.
  ActiveStyleStore().reset();
  ActiveStyleStore() = std::move(AStyle);
  TMessageManager::DefaultManager().SendMessage(nullptr, TStyleChangedMessage(nullptr, nullptr));
}

TStyleDescription* TStyleManager::FindStyleDescriptor(const TFmxObject* AStyle) {
  if (!AStyle) return nullptr;
  // Only direct children are searched, and the first description found is returned.
  for (TFmxObject* child : AStyle->ChildList())
    if (child->Is<TStyleDescription>()) return static_cast<TStyleDescription*>(child);
  return nullptr;
}

}  // namespace fmx
