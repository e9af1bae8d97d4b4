/*
 * Implements an edit that filters, formats and converts its text by edit type (numbers, floats,
 * money, hex, letter case, a set of valid characters), offers a popup lookup list and
 * auto-complete from display entries, and draws a hint text while empty and unfocused. Typed keys
 * pass through EditKeyDown, which checks the length limits, toggles the sign or filters the
 * character before the base edit inserts it, then regroups money and refreshes the lookup. KeyUp
 * applies mixed case and auto-complete. Every SetText goes through FormatValue and clears
 * FIsModified, so callers set the modified flag again afterwards. TQUVFMXEditBtn adds a button,
 * created at the first style lookup, that opens a popup holding another control.
 */
#include "controls/FMX.QUVEdit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "controls/FMX.QUVBaseControl.h"
#include "controls/FMX.QUVBitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Character.h"
#include "platform/fmx/Forms.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// Runs once at static initialisation and registers both edit classes for the class registry.
const bool GClassesRegistered = [] {
  rtl::RegisterClass<TQUVFMXEdit>();
  rtl::RegisterClass<TQUVFMXEditBtn>();
  return true;
}();

// Serves both as the list box row height and as the unit for the popup height in UpdateLookup.
constexpr float kLookupRowHeight = 12;
constexpr uint16_t kF4 = vk::F1 + 3;

// Both separators are read from the format settings, so the characters they compare against follow
// those settings.
constexpr char32_t kThousand = char32_t(rtl::FormatSettings.ThousandSeparator);
constexpr char32_t kDecimal = char32_t(rtl::FormatSettings.DecimalSeparator);

// Joins each high and low surrogate pair into one code point, for example D83D followed by DE00
// gives 1F600; a lone surrogate is kept as its own value.
std::u32string ToU32(const std::string& S) {
  std::u32string out;
  const std::u16string u = rtl::Utf8ToUtf16(S);
  for (size_t i = 0; i < u.size(); ++i) {
    char32_t c = u[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (u[++i] - 0xDC00);
    out += c;
  }
  return out;
}

std::string ToUtf8(const std::u32string& S) {
  std::string out;
  for (char32_t c : S) rtl::AppendCodePoint(out, c);
  return out;
}

bool IsDigit(char32_t C) { return C >= '0' && C <= '9'; }
bool IsHexDigit(char32_t C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }

// Changes only the ASCII letters a to z and A to Z; any other character is left as it is.
std::string AsciiCase(std::string AText, bool AUpper) {
  for (char& c : AText) {
    if (AUpper && c >= 'a' && c <= 'z') c = char(c - 32);
    if (!AUpper && c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  return AText;
}

// Thousand separators removed; a text that does not convert reads 0.
double EStrToFloat(const std::string& AText) {
  return rtl::TryStrToFloat(StripThousandSep(AText)).value_or(0.0);
}

}  // namespace

// ---- Character routines

int IsType(const std::string& AText) {
  const std::u32string s = ToU32(AText);
  bool digits = !s.empty(), number = !s.empty(), alnum = !s.empty();
  int previousSep = -1, decimals = 0, minus = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    const bool isNumber = IsNumber(c);
    if (!isNumber) digits = false;
    if (!isNumber && c != '.' && c != ',') number = false;
    if (!isNumber && !IsLetter(c)) alnum = false;
    if (c == kThousand) {
      // pos is one-based, so the gap to the previous separator counts the characters between the
      // two separators plus one.
      const int pos = int(i) + 1;
      if (pos - previousSep < 3) number = false;
      previousSep = pos;
    }
    if (c == kDecimal) ++decimals;
    if (c == '-') ++minus;
  }
  // A text of digits only is also alphanumeric, so the digit check must come first; that is why 5
  // requires !digits.
  int result = alnum && !digits ? 5 : digits ? 0 : number ? 1 : 2;
  if (minus > 1 || decimals > 1) result = 2;
  return result;
}

// Lists the characters after which ShiftCase starts a new word with a capital letter.
bool CheckTerminator(char32_t AChar) {
  static constexpr std::u32string_view kTerminators = U" ,./\\:*$-()[]\"'&";
  return kTerminators.find(AChar) != std::u32string_view::npos;
}

// Capitalises the first letter of each word and lowers the rest. After "Mc" or "Mac" at the very
// start, or after the first " Mc" anywhere, the next letter is capitalised as well, so "mcdonald"
// becomes "McDonald". A trailing " I" or " II" in the last few characters keeps the letter that
// follows it upper case, so "henry ii" becomes "Henry II".
std::string ShiftCase(const std::string& AText) {
  const std::u32string s = ToU32(AText);
  std::u32string r;
  bool armed = true, mcSeen = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char32_t c = s[i];
    if (CheckTerminator(c)) {
      r += c;
      armed = true;
      continue;
    }
    r += armed ? ToUpperCase(c) : ToLowerCase(c);
    armed = false;
    if (r == U"Mc" || r == U"Mac") armed = true;
    if (!mcSeen && r.size() >= 3 && r.compare(r.size() - 3, 3, U" Mc") == 0) {
      mcSeen = true;
      armed = true;
    }
    const bool roman = (r.size() >= 2 && r.compare(r.size() - 2, 2, U" I") == 0) ||
                       (r.size() >= 3 && r.compare(r.size() - 3, 3, U" II") == 0);
    if (roman && i + 3 >= s.size()) armed = true;
  }
  return ToUtf8(r);
}

std::string StripThousandSep(const std::string& AText) {
  std::string r = AText;
  std::erase(r, rtl::FormatSettings.ThousandSeparator);
  return r;
}

// Any character that is not a hexadecimal digit counts as 0.
int CharVal(char32_t AChar) {
  if (IsDigit(AChar)) return int(AChar - '0');
  if (AChar >= 'a' && AChar <= 'f') return int(AChar - 'a' + 10);
  if (AChar >= 'A' && AChar <= 'F') return int(AChar - 'A' + 10);
  return 0;
}

// Reads the text from its last character, multiplying the weight by 16 at each step. "ff" gives
// 255, "FFFFFFFF" wraps to -1, and a character that is not a hexadecimal digit adds nothing but
// still takes up a place.
int32_t HexToInt(const std::string& AText) {
  // Unsigned arithmetic wraps where a signed one would overflow.
  uint32_t value = 0, weight = 1;
  const std::u32string s = ToU32(AText);
  for (auto it = s.rbegin(); it != s.rend(); ++it) {
    value += uint32_t(CharVal(*it)) * weight;
    weight *= 16;
  }
  return int32_t(value);
}

// Any text that does not convert to an integer reads 0, for example "3.5".
int32_t ValStr(const std::string& AText) { return rtl::StrToIntDef(AText, 0); }

std::string CleanString(std::string AText) {
  for (char c : {'\r', '\n', '\v'})
    if (size_t p = AText.find(c); p != std::string::npos) AText.erase(p, 1);
  return AText;
}

// ---- TQUVFMXEdit

// ---- TLookupSettings

TLookupSettings::TLookupSettings() { FDisplayList.SetSorted(true); }

// Copies every setting from another lookup settings object; a different type or the object itself
// leaves everything unchanged.
void TLookupSettings::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TLookupSettings*>(Source);
  if (!source || source == this) return;
  FDisplayList.Assign(source->FDisplayList);
  FValueList.Assign(source->FValueList);
  FDisplayCount = source->FDisplayCount;
  FColor = source->FColor;
  FEnabled = source->FEnabled;
  FNumChars = source->FNumChars;
  FCaseSensitive = source->FCaseSensitive;
  FHistory = source->FHistory;
  FMulti = source->FMulti;
  FSeparator = source->FSeparator;
  FAcceptOnTab = source->FAcceptOnTab;
  FWidth = source->FWidth;
  FHeight = source->FHeight;
}

// ---- TListBoxTab

void TListBoxTab::SetColor(TAlphaColor AValue) {
  if (AValue == FColor) return;
  FColor = AValue;
  Repaint();
}

void TListBoxTab::Paint() {
  // The custom colour fills the whole box before the list draws its items on top; DefaultColor
  // leaves the normal list background.
  if (FColor != DefaultColor) {
    TCanvas& c = *Canvas();
    c.SetFill(TBrush(TBrushKind::Solid, FColor));
    c.FillRect(LocalRect(), AbsoluteOpacity());
  }
  TListBox::Paint();
}

// ---- TQUVFMXEdit

TQUVFMXEdit::TQUVFMXEdit(rtl::TComponent* AOwner)
    : TQUVFMXCustomEdit(AOwner), FLookupList(new TPopup(this)), FLookupListBox(new TListBoxTab(this)) {
  // The list opens below the edit, and the list box fills the popup.
  FLookupList->SetPlacement(TPlacement::Bottom);
  FLookupList->SetPlacementTarget(this);
  // Keys stay with the edit while the list shows.
  FLookupList->SetTakesKeyboard(false);
  FLookupListBox->SetItemHeight(kLookupRowHeight);
  FLookupListBox->SetCanFocus(true);
  FLookupListBox->SetAlign(TAlignLayout::Client);
  // Enter released in the list, or a mouse release on it, accepts the selected entry.
  FLookupListBox->OnKeyUp = [this](TFmxObject*, uint16_t& Key, char32_t&, TShiftState) {
    if (Key == vk::Return) DoneLookup();
  };
  FLookupListBox->OnMouseUp = [this](TFmxObject*, TMouseButton, TShiftState, float, float) { DoneLookup(); };
  FLookupList->AddObject(FLookupListBox);
}

// Returns the version number of this control.
std::string TQUVFMXEdit::Version() const { return TQUVFMXComponentHelper::GetVersionNumber(1, 5, 3, 9); }

// These three types hold fractional values, so they share the precision and shortest-form
// handling.
bool TQUVFMXEdit::IsFloatType() const {
  return FEditType == TQUVEditType::etFloat || FEditType == TQUVEditType::etSignedFloat ||
         FEditType == TQUVEditType::etMoney;
}

// Has no effect while loading or when read-only, so such a control never reports a change.
void TQUVFMXEdit::SetModified(bool AValue) {
  if (IsLoading() || ReadOnly()) return;
  FIsModified = AValue;
}

// A negative precision uses the shortest form; any other precision gives exactly that many
// decimals, for example precision 2 turns 3.5 into "3.50".
std::string TQUVFMXEdit::FixedFormat(double AValue) const {
  return FPrecision < 0 ? rtl::Format("%g", {AValue}) : rtl::Format("%.*f", {int(FPrecision), AValue});
}

// Same as FixedFormat, except that with a precision of zero or more the integer part is grouped
// with thousand separators.
std::string TQUVFMXEdit::GroupedFormat(double AValue) const {
  return FPrecision < 0 ? rtl::Format("%g", {AValue}) : rtl::Format("%.*n", {int(FPrecision), AValue});
}

// Builds the text that SetText stores. An empty numeric, float or hex value becomes "0" unless an
// empty value is allowed. For example, etFloat with precision 2 turns "" into "0", then "0.00";
// etMoney with auto separators turns "1234.5" into a grouped "1,234.50" when ',' is the thousand
// separator; etHex turns "ff" into "FF".
std::string TQUVFMXEdit::FormatValue(const std::string& AValue) const {
  using enum TQUVEditType;
  std::string v = AValue;
  const bool zeroWhenEmpty = FEditType == etNumeric || IsFloatType() || FEditType == etHex;
  if (v.empty() && !FAllowNumericNullValue && zeroWhenEmpty) v = '0';
  // An allowed empty value stays empty in the shortest form too.
  if (FPrecisionDisplay == TPrecisionDisplay::pdShortest && IsFloatType()) {
    if (!v.empty()) v = rtl::Format("%g", {EStrToFloat(v)});
  } else if ((FPrecision > 0 || FEditType == etMoney) && !v.empty()) {
    if (FEditType == etMoney)
      v = FAutoThousandSeparator ? GroupedFormat(EStrToFloat(v)) : FixedFormat(EStrToFloat(v));
    else if (FEditType == etFloat || FEditType == etSignedFloat)
      v = FixedFormat(EStrToFloat(v));
  }
  if (FEditType == etHex) v = AsciiCase(v, true);
  return v;
}

void TQUVFMXEdit::SetText(const std::string& AValue) { SetTextUnformatted(FormatValue(AValue)); }

// Used where the text is already in its final form, since FormatValue would round a fraction typed
// by the user.
void TQUVFMXEdit::SetTextUnformatted(const std::string& AValue) {
  TQUVFMXCustomEdit::SetText(AValue);
  FIsModified = false;
}

// Converts the text by edit type. A lone "-" or an empty text reads 0. Money also drops its
// thousand separators and a trailing decimal separator, so "1,234." reads 1234. Hex uses HexToInt,
// and any other type reads 0.
double TQUVFMXEdit::FloatValue() {
  using enum TQUVEditType;
  const std::string t = Text();
  switch (FEditType) {
    case etString: return rtl::TryStrToFloat(t).value_or(0.0);
    case etNumeric:
    case etFloat:
    case etSignedFloat: return t.empty() || t == "-" ? 0.0 : EStrToFloat(t);
    case etMoney: {
      std::string m = StripThousandSep(t);
      if (!m.empty() && m.back() == rtl::FormatSettings.DecimalSeparator) m.pop_back();
      return m.empty() || m == "-" ? 0.0 : EStrToFloat(m);
    }
    case etHex: return t.empty() ? 0.0 : double(HexToInt(t));
    default: return 0.0;
  }
}

// Each type is written in its own format, then sent through SetText and so through FormatValue
// once more. SetModified comes last, because SetText clears the flag.
void TQUVFMXEdit::SetFloatValue(double AValue) {
  using enum TQUVEditType;
  switch (FEditType) {
    case etString:
    case etFloat:
    case etSignedFloat: SetText(FixedFormat(AValue)); break;
    case etNumeric: SetText(GroupedFormat(AValue)); break;
    case etMoney:
      SetText(FixedFormat(AValue));
      AutoSeparators();
      break;
    case etHex: {
      // NaN and values beyond 64 bits are clamped before the cut to an integer.
      constexpr double kLimit = 9223372036854775807.0;
      // Without this clamping, converting a NaN or an out-of-range double to int64_t would be
      // undefined behaviour.
      const int64_t v = std::isnan(AValue) ? 0
                        : AValue >= kLimit  ? std::numeric_limits<int64_t>::max()
                        : AValue <= -kLimit ? std::numeric_limits<int64_t>::min()
                                            : int64_t(AValue);
      SetText(rtl::Format("%x", {v}));
      break;
    }
    default: break;
  }
  SetModified(true);
}

// Reads the integer part through ValStr. Money first drops its thousand separators; any type not
// listed reads 0.
int32_t TQUVFMXEdit::IntValue() {
  using enum TQUVEditType;
  switch (FEditType) {
    case etNumeric:
    case etSignedNumeric:
    case etFloat:
    case etSignedFloat: return ValStr(Text());
    case etMoney: return ValStr(StripThousandSep(Text()));
    case etHex: return Text().empty() ? 0 : HexToInt(Text());
    default: return 0;
  }
}

void TQUVFMXEdit::SetIntValue(int32_t AValue) {
  using enum TQUVEditType;
  switch (FEditType) {
    case etNumeric:
    case etSignedNumeric:
    case etFloat:
    case etSignedFloat: SetText(std::to_string(AValue)); break;
    case etMoney:
      SetText(std::to_string(AValue));
      AutoSeparators();
      break;
    case etHex: SetText(rtl::Format("%x", {AValue})); break;
    default: break;
  }
  SetModified(true);
}

// Rebuilds the integer part of the money text with separators and keeps the sign and the fraction
// as typed. With ',' and '.', "-0012345.6" becomes "-12,345.6". Leading zeros are dropped, but one
// stays, so "000" gives "0". The caret moves by the change in UTF-16 length, here -1, so it stays
// next to the same digit.
void TQUVFMXEdit::AutoSeparators() {
  const std::string text = Text();
  if (text.empty()) return;
  std::string rest = text, sign;
  if (rest[0] == '-') {
    sign = "-";
    rest.erase(0, 1);
  }
  const size_t dec = rest.find(rtl::FormatSettings.DecimalSeparator);
  // The fraction keeps its decimal separator in front, so it can be appended as it is.
  const std::string fraction = dec == std::string::npos ? "" : rest.substr(dec, 256);
  // The integer digits as typed, grouped exactly (a float would round long numbers).
  std::string digits;
  for (char c : rest.substr(0, dec))
    if (c >= '0' && c <= '9') digits += c;
  // find_first_not_of returns npos for an all-zero string; taking the minimum with size minus one
  // keeps the last zero.
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.empty() ? 0 : digits.size() - 1));
  if (digits.empty()) digits = '0';
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (FAutoThousandSeparator && i > 0 && (digits.size() - i) % 3 == 0)
      grouped += rtl::FormatSettings.ThousandSeparator;
    grouped += digits[i];
  }
  const std::string result = sign + grouped + fraction;
  if (result == text) return;
  const int oldStart = SelStart();
  const int growth = int(rtl::Utf8ToUtf16(result).size()) - int(rtl::Utf8ToUtf16(text).size());
  // Not through the formats: they would round a typed fraction away. A typed change stays
  // a modification.
  const bool modified = FIsModified;
  SetTextUnformatted(result);
  FIsModified = modified;
  SetSelStart(oldStart + growth);
}

// A text that is empty and allowed to stay empty is kept. Any other text that does not fit the new
// type is reset to zero: numeric needs class 0, floats need class 0 or 1, and hex accepts class 0
// or 5.
void TQUVFMXEdit::SetEditType(TQUVEditType AValue) {
  using enum TQUVEditType;
  FEditType = AValue;
  if (IsLoading() || (Text().empty() && FAllowNumericNullValue)) return;
  const int type = IsType(Text());
  if (AValue == etNumeric && type != 0) SetIntValue(0);
  else if (IsFloatType() && type > 1) SetFloatValue(0);
  else if (AValue == etHex && type != 0 && type != 5) SetIntValue(0);
}

// Only string and float types take a precision; for any other type the call is ignored. The
// current value is written again in the new precision, or reset to 0 when it is not a number.
void TQUVFMXEdit::SetPrecision(int16_t AValue) {
  using enum TQUVEditType;
  if (FEditType != etString && !IsFloatType()) return;
  FPrecision = AValue;
  if (Text().empty() && FAllowNumericNullValue) return;
  if (IsType(Text()) > 1) SetFloatValue(0);
  else SetFloatValue(FloatValue());
}

// Writes the current value again, so the new display mode shows at once.
void TQUVFMXEdit::SetPrecisionDisplay(TPrecisionDisplay AValue) {
  FPrecisionDisplay = AValue;
  SetFloatValue(FloatValue());
}

void TQUVFMXEdit::SetAutoThousandSeparator(bool AValue) {
  FAutoThousandSeparator = AValue;
  if (IsFloatType()) AutoSeparators();
}

void TQUVFMXEdit::SetEmptyText(const std::string& AValue) {
  FEmptyText = AValue;
  Repaint();
}

// ---- Typing

bool TQUVFMXEdit::FilterChar(char32_t& AChar, TShiftState Shift) const {
  using enum TQUVEditType;
  const bool plain = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl);
  const std::string text = Text();
  const bool hasDecimal = text.find(rtl::FormatSettings.DecimalSeparator) != std::string::npos;
  switch (FEditType) {
    case etNumeric:
    case etSignedNumeric: return IsDigit(AChar);
    case etFloat:
    case etSignedFloat: return IsDigit(AChar) || (AChar == kDecimal && !hasDecimal);
    case etUppercase:
      if (plain && AChar >= 'a' && AChar <= 'z') AChar -= 32;
      return true;
    case etLowerCase:
      if (plain && AChar >= 'A' && AChar <= 'Z') AChar += 32;
      return true;
    case etMoney: return IsDigit(AChar) || AChar == kDecimal || AChar == kThousand;
    case etHex: return IsHexDigit(AChar);
    case etAlphaNumeric: return IsNumber(AChar) || IsLetter(AChar);
    case etValidChars: {
      if (FValidChars.empty()) return true;
      const std::u32string valid = ToU32(FValidChars);
      return std::any_of(valid.begin(), valid.end(),
                         [&](char32_t V) { return ToUpperCase(V) == ToUpperCase(AChar); });
    }
    default: return true;
  }
}

// FLengthLimit counts the integer digits without thousand separators. With a limit of 3, the text
// "123.4" refuses digits while the caret is at or before the decimal separator, but still accepts
// fraction digits after it.
bool TQUVFMXEdit::IntegerDigitsFull() const {
  if (FLengthLimit <= 0) return false;
  const std::string text = Text();
  const size_t dec = text.find(rtl::FormatSettings.DecimalSeparator);
  const std::string integer = StripThousandSep(text.substr(0, dec));
  if (int(rtl::Utf8ToUtf16(integer).size()) < FLengthLimit) return false;
  if (dec == std::string::npos) return true;
  return CaretPosition() <= int(rtl::Utf8ToUtf16(text.substr(0, dec)).size());
}

// Adds a leading minus or removes the first minus in the text. The caret moves by one so it stays
// at the same character.
void TQUVFMXEdit::ToggleSign() {
  const std::string text = Text();
  const int caret = CaretPosition();
  const size_t minus = text.find('-');
  if (minus == std::string::npos) {
    SetText("-" + text);
    SetCaretPosition(caret + 1);
  } else {
    std::string t = text;
    t.erase(minus, 1);
    SetText(t);
    SetCaretPosition(caret - (int(minus) < caret ? 1 : 0));
  }
}

void TQUVFMXEdit::EditKeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  using enum TQUVEditType;
  // before is the text on entry; changed() compares the current text with it after the base edit
  // has handled the key.
  const std::string before = Text();
  const auto changed = [&] { return Text() != before; };
  // A nonzero Key is a key-code event, handled here; character events come with Key 0 and are
  // handled below.
  if (Key != 0) {
    // Keys by code: every type lets the base edit handle them (shortcuts, arrows, Delete),
    // but for the lookup list's Enter, Up and Down while it shows.
    const uint16_t key = Key;
    if (key == vk::Menu) CloseLookup();
    if (LookupOpen()) {
      TListBoxTab& box = *FLookupListBox;
      switch (key) {
        case vk::Return: Key = 0; DoneLookup(); return;
        // The selection stops at the first and last entry instead of wrapping around, and the list
        // scrolls to keep the selected entry in view.
        case vk::Up: Key = 0; box.SetItemIndex(std::max(box.ItemIndex() - 1, 0)); box.ScrollToItem(box.ItemIndex()); return;
        case vk::Down: Key = 0; box.SetItemIndex(std::min(box.ItemIndex() + 1, box.Count() - 1)); box.ScrollToItem(box.ItemIndex()); return;
        case vk::Tab: case vk::Prior: case vk::Next: case vk::End: case vk::Home: case vk::Left: case vk::Right:
          // The tail auto-complete selected is given up with the list.
          if (FAutoComplete && HasSelection()) FLookupList->ClosePopup();
          break;
        default: break;
      }
    }
    TQUVFMXCustomEdit::EditKeyDown(Key, KeyChar, Shift);
    if (changed()) {
      if (FEditType == etMoney) AutoSeparators();
      SetModified(true);
      // An edit emptied by Backspace reports its change at once.
      if (key == vk::Back && Text().empty()) Change();
    }
    // The lookup list is refreshed after every Backspace, even one that changed nothing.
    if (key == vk::Back) UpdateLookup();
    return;
  }
  if (KeyChar == 0) return;
  const bool ctrl = Shift.Contains(ssCtrl) || Shift.Contains(ssCommand);
  // Character 22 with Ctrl or Command, and no Alt or Shift, pastes through PasteFromClipboard, so
  // the paste rules of this edit apply.
  if (KeyChar == 22 && ctrl && !Shift.Contains(ssAlt) && !Shift.Contains(ssShift)) {
    PasteFromClipboard();
    KeyChar = 0;
    return;
  }
  // Control characters and Ctrl combinations go straight to the base edit, without the length
  // checks or the filter.
  if (KeyChar < 32 || ctrl) {
    TQUVFMXCustomEdit::EditKeyDown(Key, KeyChar, Shift);
    return;
  }
  // A full integer part or a full MaxLength refuses characters only.
  if (!HasSelection() && IntegerDigitsFull() && KeyChar != kDecimal) return;
  // MaxLength counts UTF-16 units. With a selection, the typed character replaces it, so the limit
  // is not checked here.
  if (MaxLength() > 0 && !HasSelection() && int(rtl::Utf8ToUtf16(before).size()) >= MaxLength()) return;
  const char32_t typed = KeyChar;
  const bool sign = FEditType == etSignedNumeric || FEditType == etSignedFloat || FEditType == etMoney;
  // In the signed and money types, '-' toggles the sign wherever the caret is, and the character
  // itself is never inserted.
  if (typed == '-' && sign) {
    KeyChar = 0;
    ToggleSign();
    SetModified(true);
    return;
  }
  if (!FilterChar(KeyChar, Shift)) {
    KeyChar = 0;
    return;
  }
  TQUVFMXCustomEdit::EditKeyDown(Key, KeyChar, Shift);
  if (!changed()) return;
  SetModified(true);
  if (FEditType == etMoney) AutoSeparators();
  // The lookup list is refreshed only for a character typed without modifier keys.
  if (!Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt) && !Shift.Contains(ssCommand))
    UpdateLookup();
}

// Mixed case is applied to the whole text after each key. SetText moves the caret, so the
// selection start is saved and restored around it.
void TQUVFMXEdit::KeyUp(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TQUVFMXCustomEdit::KeyUp(Key, KeyChar, Shift);
  if (FEditType == TQUVEditType::etMixedCase) {
    const std::string cased = ShiftCase(Text());
    if (cased != Text()) {
      const int start = SelStart();
      SetText(cased);
      SetSelStart(start);
    }
  }
  if (KeyChar != 0 && KeyChar != 8) UpdateAutoComplete();
}

// Decides whether a pasted text is accepted by the edit type. The case types accept any text but
// rewrite it into their case first.
bool TQUVFMXEdit::AcceptPaste(std::string& AText) const {
  using enum TQUVEditType;
  const int type = IsType(AText);
  switch (FEditType) {
    case etNumeric:
    case etSignedNumeric: return type == 0;
    case etFloat:
    case etSignedFloat:
    case etMoney: return type == 0 || type == 1;
    case etHex: {
      // Hexadecimal digits only: other letters are no hex number.
      const std::u32string s = ToU32(AText);
      return !s.empty() && std::all_of(s.begin(), s.end(), IsHexDigit);
    }
    case etUppercase: AText = AsciiCase(AText, true); return true;
    case etLowerCase: AText = AsciiCase(AText, false); return true;
    case etMixedCase: AText = ShiftCase(AText); return true;
    default: return true;
  }
}

// Only the first line is pasted. The whole paste is refused when the result would go past
// MaxLength: with MaxLength 10, eight characters of text, two selected and five pasted, the result
// would be 11, so nothing is pasted.
void TQUVFMXEdit::PasteText(const std::string& AText) {
  if (ReadOnly()) return;
  const std::u16string units = rtl::Utf8ToUtf16(AText);
  std::string line = rtl::Utf16ToUtf8(units.substr(0, units.find(u'\n')));
  if (!AcceptPaste(line)) return;
  const int length = int(rtl::Utf8ToUtf16(Text()).size()) - SelLength() + int(rtl::Utf8ToUtf16(line).size());
  if (MaxLength() > 0 && length > MaxLength()) return;
  const std::string before = Text();
  TQUVFMXCustomEdit::PasteText(line);
  if (Text() != before) FIsModified = !ReadOnly();
}

// ---- Lookup list

std::string TQUVFMXEdit::LookupSearchText() const {
  const std::string text = Text();
  if (!FLookup.Multi()) return text;
  std::string separator;
  rtl::AppendCodePoint(separator, FLookup.Separator());
  const size_t at = text.rfind(separator);
  return at == std::string::npos ? text : text.substr(at + separator.size());
}

namespace {

// Upper case by the Unicode rules of one code point each.
std::u32string UpperU32(const std::string& AText) {
  std::u32string s = ToU32(AText);
  for (char32_t& c : s) c = ToUpperCase(c);
  return s;
}

}  // namespace

bool TQUVFMXEdit::LookupStarts(const std::string& AEntry, const std::string& ASearch) const {
  return FLookup.CaseSensitive() ? AEntry.starts_with(ASearch) : UpperU32(AEntry).starts_with(UpperU32(ASearch));
}

// Fills and shows the popup with the display entries that begin with the search text. When the
// search is not case sensitive and FFullTextSearch is on, entries that only contain the text also
// count. The popup closes when the search is shorter than NumChars or nothing matches. Each row
// keeps its display-list index as data, so DoneLookup can find the matching value.
void TQUVFMXEdit::UpdateLookup() {
  if (!FLookup.Enabled()) return;
  const std::string search = LookupSearchText();
  if (int(rtl::Utf8ToUtf16(search).size()) < FLookup.NumChars()) {
    FLookupList->ClosePopup();
    return;
  }
  TListBoxTab& box = *FLookupListBox;
  box.SetColor(FLookup.Color());
  box.SetHandleTab(FLookup.AcceptOnTab());
  const int displayCount = FLookup.DisplayCount();
  // The height is set for DisplayCount rows plus a margin of 4, and shrinks to the matches when
  // there are fewer: eight rows with three matches gives 3*12+4 = 40.
  float height = float(displayCount) * kLookupRowHeight + 4;
  const rtl::TStringList& list = FLookup.DisplayList();
  // The search text is converted once, each entry once.
  const bool caseSensitive = FLookup.CaseSensitive();
  const std::u32string searchUpper = caseSensitive ? std::u32string() : UpperU32(search);
  box.BeginUpdate();
  box.Clear();
  for (int i = 0; i < list.Count(); ++i) {
    const std::string& entry = list[i];
    bool match;
    if (caseSensitive) {
      match = entry.starts_with(search);
    } else {
      const std::u32string upper = UpperU32(entry);
      match = upper.starts_with(searchUpper) || (FFullTextSearch && upper.find(searchUpper) != std::u32string::npos);
    }
    if (match) box.AddItem(CleanString(entry))->SetData(i);
  }
  const int matches = box.Count();
  // Only a match is selected: an empty list has no first entry.
  if (matches > 0) box.SetItemIndex(0);
  if (matches < displayCount) height = float(matches) * kLookupRowHeight + 4;
  box.Sort();
  box.EndUpdate();
  float width = 50;
  if (matches > 0) {
    // Measured in the edit's resulting font, as it would be on its canvas.
    const TTextWidths widths(ResultingTextSettings().Font());
    for (int i = 0; i < matches; ++i) width = std::max(width, std::round(widths.Width(box.ListItems(i)->Text())));
    // The extra width is 26 when there are more matches than visible rows, so there is room for a
    // scroll bar, and 8 otherwise.
    width += matches > displayCount ? 26 : 8;
  }
  // A width or height greater than zero in the settings replaces the computed value.
  if (FLookup.Width() > 0) width = float(FLookup.Width());
  if (FLookup.Height() > 0) height = float(FLookup.Height());
  if (matches == 0) {
    FLookupList->ClosePopup();
    return;
  }
  FLookupList->SetSize(width, height);
  FLookupList->Popup();
}

// Takes the value from ValueList at the entry's display index when that index exists, and the
// shown text otherwise. Both select events fire before the text changes.
void TQUVFMXEdit::DoneLookup() {
  const TListBoxItem* item = FLookupListBox->Selected();
  if (!item) return;
  const int index = int(item->Data());
  const rtl::TStringList& values = FLookup.ValueList();
  std::string value = index >= 0 && index < values.Count() ? values[index] : item->Text();
  if (OnLookupSelect) OnLookupSelect(this, value);
  if (OnLookupIndexSelect) OnLookupIndexSelect(this, index, value);
  if (FLookup.Multi()) {
    std::string separator;
    rtl::AppendCodePoint(separator, FLookup.Separator());
    const std::string text = Text();
    const size_t at = text.rfind(separator);
    // Keeps the text up to and including the last separator, so "red;gr" with "green" chosen
    // becomes "red;green;" with the caret at the end.
    const std::string kept = at == std::string::npos ? "" : text.substr(0, at + separator.size());
    SetText(kept + value + separator);
    SetSelStart(TextLength());
  } else {
    SetText(value);
    SelectAll();
  }
  CloseLookup();
}

// Focus goes back to the edit before the popup closes, so typing continues in the edit after a
// choice made with the mouse.
void TQUVFMXEdit::CloseLookup() {
  if (!IsFocused()) SetFocus();
  FLookupList->ClosePopup();
}

// Fills in the first display entry that starts with the text and selects the part the user has not
// typed, so the next key replaces it: "ap" with "apple" gives the text "apple" with selection
// start 2 and length 3.
void TQUVFMXEdit::UpdateAutoComplete() {
  if (!FAutoComplete) return;
  const std::string text = Text();
  if (text.empty()) return;
  const rtl::TStringList& list = FLookup.DisplayList();
  for (int i = 0; i < list.Count(); ++i) {
    if (!LookupStarts(list[i], text)) continue;
    const int typed = TextLength();
    SetText(CleanString(list[i]));
    SetSelStart(typed);
    SetSelLength(TextLength() - typed);
    return;
  }
}

// ---- Focus and the empty text

void TQUVFMXEdit::DoEnter() {
  TQUVFMXCustomEdit::DoEnter();
  Repaint();
}

// On leaving the control, in this order: the float value is reformatted to its precision with the
// modified flag kept, an empty value that is not allowed becomes zero, and with History on the
// trimmed text is added to the display list if it is not already there.
void TQUVFMXEdit::DoExit() {
  using enum TQUVEditType;
  TQUVFMXCustomEdit::DoExit();
  if (IsLoading()) return;
  FLookupList->ClosePopup();
  if (FPrecision > 0 && IsFloatType() && (!Text().empty() || !FAllowNumericNullValue)) {
    const bool modified = FIsModified;
    SetFloatValue(FloatValue());
    FIsModified = modified;
  }
  if (Text().empty() && !FAllowNumericNullValue) {
    if (FEditType == etNumeric) SetText("0");
    else if (IsFloatType()) SetFloatValue(0);
  }
  if (FLookup.Enabled() && FLookup.History()) {
    const std::string t = rtl::Trim(Text());
    if (!t.empty() && FLookup.DisplayList().IndexOf(t) < 0) FLookup.DisplayList().Add(t);
  }
  Repaint();
}

// The hint text shows only while the edit is unfocused and empty; DoEnter and DoExit repaint so it
// appears and disappears.
bool TQUVFMXEdit::EmptyTextShown() const {
  return !IsFocused() && !FEmptyText.empty() && Text().empty();
}

void TQUVFMXEdit::Paint() {
  TQUVFMXCustomEdit::Paint();
  if (!EmptyTextShown()) return;
  TCanvas& c = *Canvas();
  const TRectF content = ContentRect();
  TCanvasStateGuard guard(c);
  c.IntersectClipRect(content);
  TTextLayout l;
  l.SetText(FEmptyText);
  l.SetFont(ResultingTextSettings().Font());
  l.SetColor(EmptyTextColor);
  l.SetOpacity(AbsoluteOpacity());
  // The hint is centred vertically in the content rectangle and drawn in the edit's own font.
  l.SetTopLeft({content.Left, content.Top + (content.Height() - l.TextHeight()) / 2});
  l.RenderLayout(c);
}

// ---- TQUVFMXEditBtn

TQUVFMXEditBtn::TQUVFMXEditBtn(rtl::TComponent* AOwner)
    : TQUVFMXEdit(AOwner), FPopup(new TQUVFMXEditPopup(this)), FBitmap(std::make_unique<TBitmap>()) {
  // FAcceptChild is raised only around the edit's own AddObject calls, because DoInsertObject
  // refuses any other child. The popup is not stored, so it is never streamed with the form.
  SetCanFocus(true);
  SetAutoCapture(true);
  TQUVFMXBitmapHelper::LoadFromResource(*FBitmap, "QUVFMXTOOLBAREXPAND");
  FAcceptChild = true;
  AddObject(FPopup);
  FAcceptChild = false;
  FPopup->SetPlacement(TPlacement::Bottom);
  FPopup->SetPlacementTarget(this);
  FPopup->SetStored(false);
  FPopup->SetSize(PopupWidth, PopupHeight);
}

// Clearing FAlive lets ButtonClicked and EditKeyDown, still running on the stack, see that the
// edit is gone after DropDown returns.
TQUVFMXEditBtn::~TQUVFMXEditBtn() {
  *FAlive = false;
  // The control stays its owner's: it leaves the popup before the popup goes.
  if (FPopupControl) {
    FPopupControl->RemoveFreeNotification(this);
    if (FPopupControl->Parent() == FPopup || FPopupControl->Parent() == static_cast<TFmxObject*>(FPopup->PopupForm()))
      FPopupControl->SetParent(nullptr);
  }
  delete FPopup;
}

void TQUVFMXEditBtn::DoInsertObject(int AIndex, TFmxObject* AObject) {
  // The edit holds its own parts only.
  if (FAcceptChild) TQUVFMXEdit::DoInsertObject(AIndex, AObject);
}

// The button sits at the right edge and does not take focus. Its bitmap fills the button with a
// margin of 2 and does not take mouse hits, so clicks reach the button. A double click sets
// FBlockDropDown, so the click that comes with it does not open the popup.
void TQUVFMXEditBtn::MakeButton() {
  FButton = new TButton(this);
  FButton->SetCanFocus(false);
  FButton->SetStyleName("button");
  FButton->SetWidth(ButtonWidth);
  FButton->SetAlign(TAlignLayout::Right);
  FButtonBitmap = new TQUVFMXBitmap(this);
  FButtonBitmap->SetHitTest(false);
  FButtonBitmap->Margins().SetRect({2, 2, 2, 2});
  FButtonBitmap->SetStyleName("buttonbitmap");
  FButtonBitmap->SetAlign(TAlignLayout::Client);
  FButton->AddObject(FButtonBitmap);
  FButton->OnClick = [this](TFmxObject*) { ButtonClicked(); };
  FButton->OnDblClick = [this](TFmxObject*) { FBlockDropDown = true; };
  FAcceptChild = true;
  AddObject(FButton);
  FAcceptChild = false;
}

TFmxObject* TQUVFMXEditBtn::GetStyleObject() {
  TFmxObject* style = TQUVFMXEdit::GetStyleObject();
  // The edit's style is shared by every edit: the button is a part of this edit's own.
  if (!FButton) MakeButton();
  return style;
}

void TQUVFMXEditBtn::ApplyStyle() {
  TQUVFMXEdit::ApplyStyle();
  if (FButtonBitmap) FButtonBitmap->SetBitmap(*FBitmap);
}

// Runs the style lookup first, which creates the button when it does not exist yet, so the button
// can be used right after construction.
TButton* TQUVFMXEditBtn::Button() {
  ApplyStyleLookup();
  return FButton;
}

TQUVFMXBitmap* TQUVFMXEditBtn::ButtonBitmap() {
  ApplyStyleLookup();
  return FButtonBitmap;
}

// The text area loses the width of a visible button, but its right edge never moves left of its
// left edge.
TRectF TQUVFMXEditBtn::ContentRect() const {
  TRectF r = TQUVFMXEdit::ContentRect();
  if (FButton && FButton->Visible()) r.Right = std::max(r.Left, r.Right - FButton->Width());
  return r;
}

// Looks up the style again so ApplyStyle copies the new bitmap into the button.
void TQUVFMXEditBtn::SetBitmap(const TBitmap& AValue) {
  *FBitmap = AValue;
  NeedStyleLookup();
  ApplyStyleLookup();
  Repaint();
}

// The control is watched for its own destruction and the popup takes its size. At design time it
// stays where it is rather than moving into the popup.
void TQUVFMXEditBtn::SetPopupControl(TControl* AValue) {
  if (AValue == FPopupControl) return;
  if (FPopupControl) FPopupControl->RemoveFreeNotification(this);
  FPopupControl = AValue;
  if (!AValue) return;
  AValue->FreeNotification(this);
  FPopup->SetSize(AValue->Width(), AValue->Height());
  if (!ComponentState().Contains(rtl::csDesigning)) {
    FPopup->AddObject(AValue);
    AValue->SetAlign(TAlignLayout::Client);
  }
}

void TQUVFMXEditBtn::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  TQUVFMXEdit::Notification(AComponent, AOperation);
  if (AOperation != rtl::opRemove || AComponent != FPopupControl) return;
  FPopupControl = nullptr;
  // An empty popup closes; a modal drop-down returns with it.
  FPopup->ClosePopup();
}

// After a double click, the next click resets the block instead of dropping down; OnButtonClick
// still fires. A modal drop-down may free the edit, so nothing further runs once FAlive is false.
void TQUVFMXEditBtn::ButtonClicked() {
  if (FBlockDropDown) {
    FBlockDropDown = false;
  } else {
    const std::shared_ptr<bool> alive = FAlive;
    DropDown();
    if (!*alive) return;
  }
  if (OnButtonClick) OnButtonClick(this);
}

// Toggles the popup: it closes when open and opens otherwise, and does nothing without a popup
// control.
void TQUVFMXEditBtn::DropDown() {
  if (!FPopupControl) return;
  if (FPopup->IsOpen()) FPopup->ClosePopup();
  else FPopup->Popup(FModalPopup);
}

// F4 toggles the drop-down after the normal key handling, unless that handling freed the edit.
void TQUVFMXEditBtn::EditKeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  const uint16_t key = Key;
  const std::shared_ptr<bool> alive = FAlive;
  TQUVFMXEdit::EditKeyDown(Key, KeyChar, Shift);
  if (*alive && key == kF4) DropDown();
}
