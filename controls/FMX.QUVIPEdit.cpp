/*
 * An address editor built from eight edit fields and eight separator labels that are created once;
 * RowOf gives each address type its field count, field length, decimal or hex input, separator and
 * empty-field text. Setting the address or the type stores it, after which LayoutFields places the
 * fields in use and FillFields splits the stored text into them. IPAddress reads the value back by
 * joining the fields' texts. Key events from each field reach the control's own handlers first,
 * then FieldKeyDown and FieldKeyUp move the focus. Key-down notes the field and its text when a
 * character is typed; key-up moves on only if that text changed and the field is full.
 */
#include "controls/FMX.QUVIPEdit.h"

#include <algorithm>

#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// One row per address type: fields in use, maximum characters per field, input mode, separator and
// the text of an empty field.
struct TTypeRow {
  int Fields, Length;
  TQUVFMXNumericInputMode Mode;
  char Separator;
  const char* Empty;
};

TTypeRow RowOf(TQUVFMXIPAddressType AType) {
  switch (AType) {
    case TQUVFMXIPAddressType::IPv6: return {8, 4, TQUVFMXNumericInputMode::Hex, ':', "0000"};
    case TQUVFMXIPAddressType::Mac: return {6, 2, TQUVFMXNumericInputMode::Hex, '-', "00"};
    // IPv4 and any other value take the dotted-decimal row.
    default: return {4, 3, TQUVFMXNumericInputMode::Numbers, '.', "0"};
  }
}

// "::" stands for as many zero groups as the address lacks of its eight.
std::string ExpandIPv6(const std::string& AText) {
  // Only the first "::" is expanded. For "fe80::1" the head "fe80" and the tail "1" hold one group
  // each, so six zero groups go between them, giving "fe80:0:0:0:0:0:0:1". "::" alone gives eight
  // zeros, and an address that already has eight or more groups gets none.
  const size_t gap = AText.find("::");
  if (gap == std::string::npos) return AText;
  const std::string head = AText.substr(0, gap), tail = AText.substr(gap + 2);
  const auto groups = [](const std::string& S) {
    // An empty side holds no group, any other side one more group than it has colons.
    return S.empty() ? 0 : int(std::count(S.begin(), S.end(), ':')) + 1;
  };
  const int missing = std::max(8 - groups(head) - groups(tail), 0);
  std::string r = head;
  for (int i = 0; i < missing; ++i) r += (r.empty() ? "0" : ":0");
  if (!tail.empty()) r += (r.empty() ? "" : ":") + tail;
  return r;
}

}  // namespace

TQUVFMXIPEdit::TQUVFMXIPEdit(rtl::TComponent* AOwner) : TQUVFMXBaseControl(AOwner) {
  SetCanFocus(false);
  for (int i = 0; i < MaxFields; ++i) {
    auto* field = new TQUVFMXEdit(this);
    field->SetVisible(false);
    // The tag is the field's index, which the key handlers use to find its neighbours.
    field->SetTag(i);
    field->SetStyledSettings({});
    // The style would bring the edit's background back after each lookup, so it is hidden again
    // there.
    field->OnApplyStyleLookup = [field](TFmxObject*) { field->SetBackgroundVisible(false); };
    field->SetBackgroundVisible(false);
    // The control's own key handler runs before the navigation, and it sees the key before the
    // navigation can zero KeyChar.
    field->OnKeyDown = [this, field](TFmxObject*, uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
      if (OnKeyDown) OnKeyDown(this, Key, KeyChar, Shift);
      FieldKeyDown(*field, Key, KeyChar);
    };
    field->OnKeyUp = [this, field](TFmxObject*, uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
      if (OnKeyUp) OnKeyUp(this, Key, KeyChar, Shift);
      FieldKeyUp(*field, Key);
    };
    field->OnClick = [this](TFmxObject*) { if (OnClick) OnClick(this); };
    field->OnDblClick = [this](TFmxObject*) { if (OnDblClick) OnDblClick(this); };
    // The change is reported with the address edit as sender, not the field.
    field->OnChange = [this](TFmxObject*) { if (OnChange) OnChange(this); };
    AddObject(field);
    FOctets.push_back(field);
  }
  for (int i = 0; i < MaxFields; ++i) {
    auto* label = new TLabel(this);
    label->SetVisible(false);
    label->SetHitTest(false);
    label->TextSettings().SetHorzAlign(TTextAlign::Center);
    AddObject(label);
    FOctetLbls.push_back(label);
  }
  Fill().SetKind(TBrushKind::Solid);
  Stroke().SetKind(TBrushKind::Solid);
  // Any font change lays the fields out again with the new font.
  FFont.OnChanged = [this] { LayoutFields(); };
  // The starting IPv4 value is set directly and split into the fields below.
  FIPAddress = "0.0.0.0";
  SetSize(140, 22);
  LayoutFields();
  FillFields();
}

// The handler captures this, so it is dropped before the members are destroyed.
TQUVFMXIPEdit::~TQUVFMXIPEdit() { FFont.OnChanged = nullptr; }

std::string TQUVFMXIPEdit::Version() const { return TQUVFMXComponentHelper::GetVersionNumber(1, 0, 0, 1); }

// Built from what the fields show, so typed changes appear here while the stored text stays as
// last set.
std::string TQUVFMXIPEdit::IPAddress() const {
  std::string r;
  for (int i = 0; i < FNumOctets; ++i) {
    if (i > 0) r += FSeparator;
    r += FOctets[size_t(i)]->Text();
  }
  return r;
}

void TQUVFMXIPEdit::SetIPAddress(const std::string& AValue) {
  // Compared with the stored text, not the fields: setting the same text again after the user has
  // typed leaves the fields as typed.
  if (AValue == FIPAddress) return;
  FIPAddress = AValue;
  LayoutFields();
  FillFields();
}

void TQUVFMXIPEdit::SetIPAddressType(TQUVFMXIPAddressType AValue) {
  if (AValue == FIPAddressType) return;
  FIPAddressType = AValue;
  const TTypeRow row = RowOf(AValue);
  FNumOctets = row.Fields;
  FOctetLen = row.Length;
  FMode = row.Mode;
  FSeparator = row.Separator;
  FEMP = row.Empty;
  LayoutFields();
  FillFields();
}

void TQUVFMXIPEdit::SetFont(const TFont& AValue) {
  // A font assigned to itself is skipped.
  if (&AValue != &FFont) FFont = AValue;  // the font's change notice lays the fields out
}

void TQUVFMXIPEdit::SetFontColor(TAlphaColor AValue) {
  if (AValue == FFontColor) return;
  FFontColor = AValue;
  LayoutFields();
}

void TQUVFMXIPEdit::Resize() {
  TQUVFMXBaseControl::Resize();
  LayoutFields();
}

void TQUVFMXIPEdit::LayoutFields() {
  // A layout that is running, or one asked for before all eight fields and labels exist, returns
  // at once.
  if (FBlockUpdate || FOctets.size() < MaxFields || FOctetLbls.size() < MaxFields) return;
  TRealigningScope block(FBlockUpdate);
  const int n = FNumOctets;
  // The fields share the width left after the separator allowance and 2 units of margin; at width
  // 140 with four fields, w = (140 - 10 - 2) / 4 = 32. With no field in use, one field would take
  // the whole width.
  const float w = n < 1 ? Width() : (Width() - 5.0f * float(n - 2) - 2) / float(n);
  // Only what goes out of use is hidden: hiding a field in use would take its focus, and
  // with it report a typed change, on a mere resize or font change.
  for (int i = std::max(n, 0); i < MaxFields; ++i) FOctets[size_t(i)]->SetVisible(false);
  // There is one separator label fewer than fields in use.
  for (int i = std::max(n - 1, 0); i < MaxFields; ++i) FOctetLbls[size_t(i)]->SetVisible(false);
  float x = 1;
  for (int i = 0; i < n; ++i) {
    TQUVFMXEdit* f = FOctets[size_t(i)];
    f->SetVisible(true);
    f->SetMaxLength(FOctetLen);
    const bool numbers = FMode == TQUVFMXNumericInputMode::Numbers;
    if (f->EditType() != (numbers ? TQUVEditType::etNumeric : TQUVEditType::etHex))
      f->SetEditType(numbers ? TQUVEditType::etNumeric : TQUVEditType::etHex);
    // Hex fields need letters, so only decimal fields get the number pad.
    f->SetKeyboardType(numbers ? TVirtualKeyboardType::NumberPad : TVirtualKeyboardType::Default);
    f->SetBounds(x, 0, w, Height());
    f->Font() = FFont;
    f->SetFontColor(FFontColor);
    // Tab order follows field order, starting at 1.
    f->SetTabOrder(i + 1);
    x += w;
    if (i < n - 1) {
      TLabel* l = FOctetLbls[size_t(i)];
      l->SetText(std::string(1, FSeparator));
      l->Font() = FFont;
      l->SetFontColor(FFontColor);
      l->SetBounds(x, 0, 5, Height());
      l->SetVisible(true);
      x += 5;
    }
  }
}

// Pads on the left with zeros to four digits for IPv6 and two for MAC, so "1" shows as "0001" or
// "01"; IPv4 parts and longer parts are kept as they are.
std::string TQUVFMXIPEdit::Extend(const std::string& APart) const {
  const size_t width = FIPAddressType == TQUVFMXIPAddressType::IPv6 ? 4
                       : FIPAddressType == TQUVFMXIPAddressType::Mac ? 2 : 0;
  return APart.size() < width ? std::string(width - APart.size(), '0') + APart : APart;
}

void TQUVFMXIPEdit::FillFields() {
  std::string rest = FIPAddressType == TQUVFMXIPAddressType::IPv6 ? ExpandIPv6(FIPAddress) : FIPAddress;
  int next = 0;
  const auto put = [&](const std::string& APart) { FOctets[size_t(next++)]->SetText(Extend(APart)); };
  const size_t p = rest.find(FSeparator);
  // A text without a separator, or one starting with it, puts the empty-field text in the first
  // field and drops the rest, so every later field becomes empty too.
  if (p == std::string::npos || p < 1) {
    put(FEMP);
    rest.clear();
  } else {
    put(rest.substr(0, p));
    rest.erase(0, p + 1);
  }
  size_t q;
  while (!rest.empty() && (q = rest.find(FSeparator)) != std::string::npos && next < FNumOctets) {
    put(rest.substr(0, q));
    rest.erase(0, q + 1);
  }
  if (next < FNumOctets && !rest.empty()) put(rest);
  while (next < FNumOctets) put(FEMP);
}

void TQUVFMXIPEdit::FocusField(int AIndex, bool AAtEnd) {
  TQUVFMXEdit* f = FOctets[size_t(AIndex)];
  f->SetFocus();
  // The caret is counted in UTF-16 units, so the UTF-8 text is converted to find its end.
  f->SetSelStart(AAtEnd ? int(rtl::Utf8ToUtf16(f->Text()).size()) : 0);
}

void TQUVFMXIPEdit::FieldKeyDown(TQUVFMXEdit& AField, uint16_t& Key, char32_t& KeyChar) {
  const int index = int(AField.Tag());
  // Cleared on every key-down; only a key that carries a character records the field and its text
  // for FieldKeyUp.
  FCharField = nullptr;
  if (KeyChar != 0) {
    FCharField = &AField;
    FTextBeforeChar = AField.Text();
  }
  // With text selected, no key moves the focus, so typing replaces the selection.
  if (AField.HasSelection()) return;
  // Right moves on only when the caret stands at the field's maximum length, for example after the
  // third digit of an IPv4 field.
  if (Key == vk::Right && AField.CaretPosition() == AField.MaxLength() && index + 1 < FNumOctets) {
    FocusField(index + 1, false);
  } else if (Key == vk::Left && AField.CaretPosition() == 0 && index > 0) {
    FocusField(index - 1, true);
  } else if (KeyChar == char32_t(FSeparator)) {
    // A separator typed in a filled field goes on, with the next field's text selected.
    KeyChar = 0;
    // Also cleared so that the separator's key-up does not count as typing and move the focus a
    // second time.
    FCharField = nullptr;
    // An empty field keeps the focus when a separator is typed, and so does the last field.
    if (!AField.Text().empty() && index + 1 < FNumOctets) FOctets[size_t(index + 1)]->SetFocus();
  }
}

void TQUVFMXIPEdit::FieldKeyUp(TQUVFMXEdit& AField, uint16_t Key) {
  // Only a key that put a character in moves on.
  const bool typed = FCharField == &AField && AField.Text() != FTextBeforeChar;
  FCharField = nullptr;
  if (!typed || AField.HasSelection() || Key == vk::Left || Key == vk::Right) return;
  // The field must be full, counted in UTF-16 units like its maximum length.
  if (int(rtl::Utf8ToUtf16(AField.Text()).size()) != AField.MaxLength()) return;
  if (FIPAddressType == TQUVFMXIPAddressType::IPv4)
    if (auto v = rtl::TryStrToInt(AField.Text()); v && *v > 255) AField.SetText("0");
  const int index = int(AField.Tag());
  // The last field keeps the focus.
  if (index + 1 < FNumOctets) FOctets[size_t(index + 1)]->SetFocus();
}

// ---- Style

void TQUVFMXIPEdit::SetAdaptToStyle(bool Value) {
  TQUVFMXBaseControl::SetAdaptToStyle(Value);
  // When adapted, the fields take every setting from the style; otherwise none, so their own font
  // and colour stay.
  const TStyledSettings settings = Value ? AllStyledSettings : TStyledSettings{};
  for (auto* f : FOctets) f->SetStyledSettings(settings);
}

void TQUVFMXIPEdit::ApplyDefaultStyle() {
  TQUVFMXBaseControl::ApplyDefaultStyle();
  Fill().SetKind(TBrushKind::Solid);
  Stroke().SetKind(TBrushKind::Solid);
  // White fill and a light grey frame.
  Fill().SetColor(0xFFFFFFFF);
  Stroke().SetColor(0xFFC0C0C0);
}

void TQUVFMXIPEdit::ApplyBackgroundFill(const TBrush& AFill) {
  TQUVFMXBaseControl::ApplyBackgroundFill(AFill);
  // The style's background is also kept as the control's own fill, and its frame as its stroke
  // below.
  SetFill(AFill);
}

void TQUVFMXIPEdit::ApplyBackgroundStroke(const TStrokeBrush& AStroke) {
  TQUVFMXBaseControl::ApplyBackgroundStroke(AStroke);
  SetStroke(AStroke);
}
