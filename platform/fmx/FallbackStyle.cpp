/*
 * Builds, once, a small style tree in memory. Its root holds edit, list-box item, menu item and
 * combo popup templates, each a layout named by StyleName with named parts beneath it. Every part
 * is made without an owner and added as a child, so the tree alone frees it. FindStyleResource
 * finds parts by name, ignoring ASCII case, which is how a control finds a part such as "content"
 * or "prompt" here.
 */
#include "platform/fmx/FallbackStyle.h"

#include <memory>

#include "platform/fmx/ExtCtrls.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/SelectionPoint.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/Styles.h"

namespace fmx {

namespace {

// Creates a T with no owner, gives it its style name and appends it as AParent's topmost child, so
// the parent's destruction frees it.
template <class T>
T* Element(TFmxObject& AParent, const char* AStyleName) {
  auto* element = new T(nullptr);
  element->SetStyleName(AStyleName);
  AParent.AddObject(element);
  return element;
}

// A white panel with a grey frame, the colours a reader of "background" defaults to.
void AddPanel(TFmxObject& AParent) {
  auto* background = Element<TRectangle>(AParent, "background");
  background->SetAlign(TAlignLayout::Contents);
  background->Fill().SetColor(TAlphaColors::White);
  background->Stroke().SetColor(0xFFA9A9A9);
  background->SetHitTest(false);
}

// Text parts take no mouse hits, so clicks reach the control beneath, and they align to the
// leading edge unless a caller changes it.
TText* AddText(TFmxObject& AParent, const char* AStyleName, TAlignLayout AAlign) {
  auto* text = Element<TText>(AParent, AStyleName);
  text->SetAlign(AAlign);
  text->SetHitTest(false);
  text->TextSettings().SetHorzAlign(TTextAlign::Leading);
  return text;
}

// The prompt text starts hidden and unaligned, and both selection points start hidden. "buttons"
// and "leftbuttons" are aligned right and left, beside the client-aligned content layout with its
// margins.
void AddEditStyle(TFmxObject& ARoot) {
  auto* edit = Element<TLayout>(ARoot, "editstyle");
  edit->SetSize(100, 22);
  AddPanel(*edit);
  auto* content = Element<TLayout>(*edit, "content");
  content->SetAlign(TAlignLayout::Client);
  content->Margins().SetRect({3, 2, 3, 2});
  Element<TBrushObject>(*edit, "foreground")->Brush().SetColor(TAlphaColors::Black);
  Element<TBrushObject>(*edit, "selection")->Brush().SetColor(0x803399FF);
  Element<TColorObject>(*edit, "caretcolor")->SetColor(TAlphaColors::Black);
  Element<TFontObject>(*edit, "font");
  auto* prompt = AddText(*edit, "prompt", TAlignLayout::None);
  prompt->SetColor(0xFF808080);
  prompt->SetVisible(false);
  Element<TLayout>(*edit, "buttons")->SetAlign(TAlignLayout::Right);
  Element<TLayout>(*edit, "leftbuttons")->SetAlign(TAlignLayout::Left);
  for (const char* name : {"leftselectionpoint", "rightselectionpoint"})
    Element<TSelectionPoint>(*edit, name)->SetVisible(false);
}

void AddListBoxItemStyle(TFmxObject& ARoot) {
  auto* item = Element<TLayout>(ARoot, "listboxitemstyle");
  item->SetSize(100, 19);
  AddText(*item, "text", TAlignLayout::Client)->Margins().SetRect({3, 0, 3, 0});
}

// Check mark, glyph (holding the item's image), text and shortcut, left to right.
void AddMenuItemStyle(TFmxObject& ARoot) {
  auto* item = Element<TLayout>(ARoot, "menuitemstyle");
  item->SetSize(200, 22);
  auto* checkmark = Element<TLayout>(*item, "checkmark");
  checkmark->SetAlign(TAlignLayout::Left);
  checkmark->SetWidth(16);
  auto* glyph = Element<TLayout>(*item, "glyph");
  glyph->SetAlign(TAlignLayout::Left);
  glyph->SetWidth(20);
  glyph->Margins().SetRect({0, 1, 0, 1});
  // A picture of up to 20 pixels high shows at its own size.
  auto* bitmap = Element<TImage>(*glyph, "bitmap");
  bitmap->SetAlign(TAlignLayout::Client);
  bitmap->SetWrapMode(TImageWrapMode::Place);
  bitmap->SetHitTest(false);
  // The shortcut is right-aligned, 60 wide and trailing-aligned, while the text part, added after
  // it, fills what is left.
  auto* shortcut = AddText(*item, "shortcut", TAlignLayout::Right);
  shortcut->SetWidth(60);
  shortcut->TextSettings().SetHorzAlign(TTextAlign::Trailing);
  AddText(*item, "text", TAlignLayout::Client)->Margins().SetRect({4, 0, 4, 0});
}

void AddComboPopupStyle(TFmxObject& ARoot) {
  auto* popup = Element<TLayout>(ARoot, "combopopupstyle");
  popup->SetSize(135, 135);
  AddPanel(*popup);
}

// The root has no owner and no parent, so the returned unique_ptr is the only thing that frees the
// whole tree.
std::unique_ptr<TFmxObject> MakeFallbackStyle() {
  auto root = std::make_unique<TFmxObject>(nullptr);
  AddEditStyle(*root);
  AddListBoxItemStyle(*root);
  AddMenuItemStyle(*root);
  AddComboPopupStyle(*root);
  return root;
}

}  // namespace

TFmxObject& FallbackStyle() {
  // Built on the first call. C++ runs this static initializer once, even when first calls overlap,
  // and destroys it at process exit.
  static std::unique_ptr<TFmxObject> style = MakeFallbackStyle();
  return *style;
}

}  // namespace fmx
