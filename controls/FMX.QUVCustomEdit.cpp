/*
 * Implements a single-line styled text edit whose text lives in FTextService as UTF-16 units, with
 * the selection kept as FSelStart plus a signed FSelLength (negative when it runs leftwards from
 * the anchor) and the caret drawn by FCaret. Horizontal scrolling is held in the 1-based
 * FFirstVisibleChar and the matching FInvisibleTextWidth; ContentRect, RealignContent,
 * UpdateFirstVisibleChar and UpdateCaretPoint turn these into pixels, each step using the one
 * before. Keys, mouse, clipboard and the input method all edit through InsertUnits, SetTextUnits
 * or SetText, which raise OnChangeTracking at once and leave OnChange pending in FNeedChange until
 * Change runs. Spell checking caches misspelt word boxes until FUpdateSpelling marks them stale,
 * and the context menu is built once, with suggestions inserted above its fixed entries.
 * TEditSettingsInfo forwards text-setting changes to its edit once that edit is fully built.
 */
#include "controls/FMX.QUVCustomEdit.h"

#include <algorithm>
#include <cmath>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// Runs at static initialization so the class is in the registry before any lookup by name; the
// bool exists only to run the lambda.
const bool GClassesRegistered = [] {
  rtl::RegisterClass<TQUVFMXCustomEdit>();
  return true;
}();

// Callers treat a null result as having no clipboard and do nothing.
IFMXClipboardService* Clipboard() {
  return TPlatformServices::Current().GetPlatformService<IFMXClipboardService>();
}

bool IsHighSurrogate(char16_t C) { return C >= 0xD800 && C <= 0xDBFF; }
bool IsLowSurrogate(char16_t C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The first line of AText (a carriage return before the line feed stays).
std::u16string FirstLine(std::u16string AText) {
  // Keeps everything before the first line feed, e.g. "ab\r\ncd" gives "ab\r".
  const size_t lf = AText.find(u'\n');
  if (lf != std::u16string::npos) AText.resize(lf);
  return AText;
}

// AText cut to at most AUnits units, never inside a surrogate pair.
std::u16string CutUnits(std::u16string AText, int AUnits) {
  // A negative AUnits counts as 0. Example: "a" followed by a surrogate pair is 3 units; AUnits 2
  // would end on the high half, so n drops to 1 and the result is "a".
  size_t n = size_t(std::max(AUnits, 0));
  if (AText.size() <= n) return AText;
  if (n > 0 && IsHighSurrogate(AText[n - 1])) --n;
  AText.resize(n);
  return AText;
}

}  // namespace

// ---- TEditSettingsInfo

namespace {
// The settings object keeps a reference to this edit, so the owner must be an edit and must
// outlive it; any other owner throws.
TQUVFMXCustomEditEx& EditOwner(rtl::TObject* AOwner) {
  auto* edit = dynamic_cast<TQUVFMXCustomEditEx*>(AOwner);
  if (!edit)
    throw rtl::EArgumentException(rtl::Format("You can use only the inheritors of class \"%s\"",
                                              {std::string(TQUVFMXCustomEditEx::StaticClass().Name)}));
  return *edit;
}
}  // namespace

// Plain edit defaults (no wrap, leading horizontal, centred vertical, opaque black font) become
// the current settings before the first resulting calculation.
TEditSettingsInfo::TEditSettingsInfo(rtl::TObject* AOwner)
    : fmx::TTextSettingsInfo(AOwner), FOwner(EditOwner(AOwner)) {
  TTextSettings& defaults = DefaultTextSettings();
  defaults.SetWordWrap(false);
  defaults.SetHorzAlign(TTextAlign::Leading);
  defaults.SetVertAlign(TTextAlign::Center);
  defaults.SetFontColor(0xFF000000);
  TextSettings() = defaults;
  RecalculateResulting();
  FReady = true;  // the edit hears of changes from now on (it is still being made before)
}

// Before recalculation the owner is told through DoChanged, which does nothing in this class.
void TEditSettingsInfo::DoBeforeCalculate() {
  if (FReady) FOwner.DoChanged();
}

// After the resulting settings are known the owner realigns, rescrolls and repaints.
void TEditSettingsInfo::DoCalculatedTextSettings() {
  if (FReady) FOwner.SettingsChanged();
}

// ---- TQUVFMXCustomEditEx

TQUVFMXCustomEditEx::TQUVFMXCustomEditEx(rtl::TComponent* AOwner)
    : TStyledControl(AOwner), FCaret([this] { Repaint(); }) {
  // Made in the body, not the initializer list, because TEditSettingsInfo casts this owner to the
  // edit type; FReady keeps its callbacks quiet until its constructor ends.
  FTextSettingsInfo = std::make_unique<TEditSettingsInfo>(this);
  SetCanFocus(true);
  SetCursor(crIBeam);
  SetAutoCapture(true);
  FTextService.SetImeMode(TImeMode::imDontCare);
  FCaret.SetVisible(false);
  FCaret.SetReadOnly(FReadOnly);
  const TSizeF size = DefaultControlSize(TComponentKind::Edit);
  // Falls back to 100 by 22 where the platform reports no default edit size.
  SetSize(size.Width > 0 ? size.Width : 100, size.Height > 0 ? size.Height : 22);
  SetInteractiveGestures(InteractiveGestures() + TInteractiveGestures{TInteractiveGesture::LongTap, TInteractiveGesture::DoubleTap});
  // The buttons container is not streamed and ignores hits, so clicks go to the edit; it is added
  // as the last child.
  FButtonsContent = new TQUVFMXContentEdit(this);
  FButtonsContent->SetStored(false);
  FButtonsContent->SetHitTest(false);
  TStyledControl::DoInsertObject(ChildrenCount(), FButtonsContent);
  RealignContent();
}

TQUVFMXCustomEditEx::~TQUVFMXCustomEditEx() = default;

// ---- Text

std::string TQUVFMXCustomEditEx::GetText() const { return FTextService.CombinedText(); }

void TQUVFMXCustomEditEx::PutText(const std::u16string& AUnits) {
  FTextService.SetText(rtl::Utf16ToUtf8(AUnits));
}

void TQUVFMXCustomEditEx::SetText(const std::string& AValue) {
  const std::u16string units = rtl::Utf8ToUtf16(AValue);
  // Setting the same text is a no-op only when no composition is in progress.
  if (units == FTextService.Units() && !FTextService.IsComposing()) return;
  PutText(units);
  // The old caret may lie past the end of shorter new text.
  if (FTextService.CaretPosition() > TextLength()) FTextService.SetCaretPosition(TextLength());
  // While loading, OnChangeTracking is not raised and Change below also returns early, so
  // FNeedChange stays set.
  if (!IsLoading()) DoChangeTracking();
  FNeedChange = true;
  FSelStart = 0;
  FSelLength = 0;
  UpdateFirstVisibleChar();
  // FNeedChange was just set, so OnChange fires here unless loading.
  Change();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::SetTextInternal(const std::string& AValue) {
  SetTextUnits(rtl::Utf8ToUtf16(AValue));
}

// Unlike SetText, this leaves selection, caret and scroll to the caller and raises no OnChange;
// that waits for Change on Return, on exit or from SetText.
void TQUVFMXCustomEditEx::SetTextUnits(const std::u16string& AUnits) {
  PutText(AUnits);
  if (!IsLoading()) DoChangeTracking();
  FNeedChange = true;
  Repaint();
}

void TQUVFMXCustomEditEx::Change() {
  // The flag is cleared before the handler runs, so several edits give one OnChange.
  if (!FNeedChange || IsLoading()) return;
  FNeedChange = false;
  if (OnChange) OnChange(this);
}

void TQUVFMXCustomEditEx::DoChangeTracking() {
  // Any text change makes the cached spelling boxes stale.
  FUpdateSpelling = true;
  FNeedChange = true;
  if (OnChangeTracking) OnChangeTracking(this);
}

void TQUVFMXCustomEditEx::DoTyping() {
  if (OnTyping) OnTyping(this);
}

void TQUVFMXCustomEditEx::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  FSaveReadOnly = AValue;
  FCaret.SetReadOnly(AValue);
  FTextService.SetReadOnly(AValue);
}

// Password text draws as fixed cells, so scroll and caret are recomputed; the input method is off
// while a password is shown, and FImeMode comes back when it is turned off.
void TQUVFMXCustomEditEx::SetPassword(bool AValue) {
  if (FPassword == AValue) return;
  FPassword = AValue;
  FTextService.SetPassword(AValue);
  FTextService.SetImeMode(AValue ? TImeMode::imDisable : FImeMode);
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::SetImeMode(TImeMode AValue) {
  FImeMode = AValue;
  // The stored mode only reaches the text service when the edit is not a password.
  FTextService.SetImeMode(FPassword ? TImeMode::imDisable : AValue);
}

void TQUVFMXCustomEditEx::SetTextPrompt(const std::string& AValue) {
  FTextPrompt = AValue;
  Repaint();
}

void TQUVFMXCustomEditEx::SetInputSupport(bool AValue) {
  FInputSupport = AValue;
  // The caret shows only where input is supported and the edit has focus.
  FCaret.SetVisible(AValue && IsFocused());
}

void TQUVFMXCustomEditEx::SetBackgroundVisible(bool AValue) {
  FBackgroundVisible = AValue;
  Repaint();
}

// ---- Caret and selection

int TQUVFMXCustomEditEx::SelStart() const {
  // A backward selection starts at FSelStart + FSelLength, e.g. anchor 5 and length -3 give 2;
  // with no selection the caret is the start.
  if (FSelLength > 0) return FSelStart;
  if (FSelLength < 0) return FSelStart + FSelLength;
  return CaretPosition();
}

// Rounds a position up to a grapheme boundary instead of down. Example: a surrogate pair at units
// 2 and 3 with APos 3 snaps down to 2, which is below 3, so the result is NextGrapheme(2) = 4.
int TQUVFMXCustomEditEx::SnapEnd(int APos) {
  const int snapped = Layout().SnapToGrapheme(APos);
  return snapped < std::clamp(APos, 0, TextLength()) ? Layout().NextGrapheme(snapped) : snapped;
}

void TQUVFMXCustomEditEx::SetCaretPosition(int AValue) {
  // Clamped then snapped down; an existing selection is kept, and FSelStart follows the caret only
  // when there is none.
  const int pos = Layout().SnapToGrapheme(std::clamp(AValue, 0, TextLength()));
  FTextService.SetCaretPosition(pos);
  UpdateFirstVisibleChar();
  if (FSelLength == 0) FSelStart = pos;
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::SetSelStart(int AValue) {
  FTouchSelection = false;  // the program's selection, even where it matches a touch one
  FSelLength = 0;
  FSelStart = Layout().SnapToGrapheme(std::clamp(AValue, 0, TextLength()));
  SetCaretPosition(FSelStart);
}

// Any backward selection is first turned into its start; negative lengths count as 0 and the end
// is rounded up. Example: anchor 5, length -3, AValue 4 gives start 2 and length 4. The caret does
// not move.
void TQUVFMXCustomEditEx::SetSelLength(int AValue) {
  FTouchSelection = false;
  const int start = SelStart();
  FSelStart = start;
  FSelLength = SnapEnd(start + std::max(AValue, 0)) - start;
  UpdateCaretPoint();
  Repaint();
}

std::string TQUVFMXCustomEditEx::SelText() const {
  if (!HasSelection()) return {};
  // Takes SelLength units from SelStart and converts them to UTF-8.
  return rtl::Utf16ToUtf8(std::u16string_view(FTextService.Units()).substr(size_t(SelStart()), size_t(SelLength())));
}

void TQUVFMXCustomEditEx::SelectAll() {
  if (!FInputSupport) return;
  FTouchSelection = false;  // made anew, even where it matches a touch one
  FSelStart = 0;
  FSelLength = TextLength();
  // The caret goes to the end; without input support nothing is selected.
  FTextService.SetCaretPosition(TextLength());
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::SelectWord() {
  // With no word at the caret the selection collapses at word.Pos and the caret stays where it
  // was.
  const TTextRange word = Layout().WordAt(CaretPosition());
  FTouchSelection = false;  // made anew, even where it matches a touch one
  FSelStart = word.Pos;
  FSelLength = word.Length;
  if (word.Length > 0) FTextService.SetCaretPosition(word.End());
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::ResetSelection() {
  // Collapses the selection onto its leftmost end.
  const int start = SelStart();
  FSelLength = 0;
  SetCaretPosition(start);
}

// Only the fields change; callers update the caret and repaint.
void TQUVFMXCustomEditEx::ClearSelectionState() {
  FSelLength = 0;
  FSelStart = CaretPosition();
}

void TQUVFMXCustomEditEx::DeleteSelection() {
  // Goes through SetTextUnits, so OnChangeTracking fires while OnChange stays pending; the caret
  // lands where the selection began.
  if (FReadOnly || !FInputSupport || !HasSelection()) return;
  const int start = SelStart();
  std::u16string units = FTextService.Units();
  units.erase(size_t(start), size_t(SelLength()));
  SetTextUnits(units);
  FSelLength = 0;
  SetCaretPosition(start);
}

void TQUVFMXCustomEditEx::InsertUnits(const std::u16string& AUnits) {
  // Replaces the selection with AUnits. Past a positive FMaxLength the whole insertion is refused
  // and only the selection is dropped: MaxLength 5, text "abcd" and "xy" would make 6 units, so
  // nothing changes.
  if (FReadOnly || !FInputSupport) return;
  const int start = SelStart();
  std::u16string units = FTextService.Units();
  units.replace(size_t(start), size_t(SelLength()), AUnits);
  if (FMaxLength > 0 && int(units.size()) > FMaxLength) {
    FSelLength = 0;
    return;
  }
  SetTextUnits(units);
  FSelLength = 0;
  SetCaretPosition(start + int(AUnits.size()));
}

void TQUVFMXCustomEditEx::InsertText(const std::string& AText) { InsertUnits(rtl::Utf8ToUtf16(AText)); }

void TQUVFMXCustomEditEx::CopyToClipboard() {
  IFMXClipboardService* clipboard = Clipboard();
  if (FPassword || !clipboard) return;
  // Without input support there is no selection to use, so the whole text is copied; empty text
  // leaves the clipboard as it was.
  const std::string text = FInputSupport ? SelText() : Text();
  if (!text.empty()) clipboard->SetText(text);
}

void TQUVFMXCustomEditEx::CutToClipboard() {
  // Only what was copied goes: nothing from a password edit or without a clipboard.
  if (FPassword || !Clipboard() || FReadOnly || !FInputSupport || !HasSelection()) return;
  // Bound observers can refuse the edit, in which case nothing is copied or deleted.
  if (!ObserversBeforeEdit()) return;
  CopyToClipboard();
  DeleteSelection();
  DoChangeTracking();
}

void TQUVFMXCustomEditEx::PasteFromClipboard() {
  IFMXClipboardService* clipboard = Clipboard();
  if (FReadOnly || !FInputSupport || !clipboard || !clipboard->HasText()) return;
  // Bound observers can refuse the edit before anything is read from the clipboard.
  if (!ObserversBeforeEdit()) return;
  PasteText(clipboard->GetText());
}

void TQUVFMXCustomEditEx::PasteText(const std::string& AText) {
  if (FReadOnly || !FInputSupport) return;
  // Only the first line is pasted, since the edit holds one line; empty input changes nothing.
  std::u16string pasted = FirstLine(rtl::Utf8ToUtf16(AText));
  if (pasted.empty()) return;
  std::u16string units = FTextService.Units();
  const int start = SelStart();
  // The selection is removed first so the room left under FMaxLength counts only the text that
  // stays.
  units.erase(size_t(start), size_t(SelLength()));
  // Over MaxLength the pasted part is cut, never the text behind it.
  if (FMaxLength > 0) {
    // Example: MaxLength 10, 8 units kept and "hello" pasted cut it to "he"; with no room left
    // CutUnits gives an empty string.
    pasted = CutUnits(pasted, FMaxLength - int(units.size()));
    TTextLayout whole;
    whole.SetText(rtl::Utf16ToUtf8(pasted));
    // Snapped down against a layout of the pasted part alone, so a base character is not kept
    // without its following marks.
    pasted.resize(size_t(whole.SnapToGrapheme(int(pasted.size()))));
  }
  units.insert(size_t(start), pasted);
  // SetText raises OnChange and clears the selection; the caret is then put just after the pasted
  // part.
  SetText(rtl::Utf16ToUtf8(units));
  SetCaretPosition(start + int(pasted.size()));
}

// ---- Geometry

void TQUVFMXCustomEditEx::SettingsChanged() {
  // Line geometry first, then scroll, then caret, since each uses the one before.
  RealignContent();
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::DoChanged() {}

// Rebuilt on every call from the current units; during composition the marked text is inserted at
// the caret so every position and width counts it.
const TLineLayout& TQUVFMXCustomEditEx::Layout() {
  if (FTextService.IsComposing()) {
    std::u16string combined = FTextService.Units();
    combined.insert(size_t(CaretPosition()), rtl::Utf8ToUtf16(FTextService.MarkedText()));
    FTextLayout.SetText(combined);
  } else {
    FTextLayout.SetText(FTextService.Units());
  }
  FTextLayout.SetFont(ResultingTextSettings().Font());
  return FTextLayout;
}

// One password cell is half the font size, with the font counted as at least 2 so the cell is at
// least 1, e.g. font 14 gives 7.
float TQUVFMXCustomEditEx::PasswordCell() const {
  // A font below 2 would give no cell at all.
  return std::max(ResultingTextSettings().Font().Size(), 2.0f) / 2;
}

// X of a position measured from the start of the text, before scrolling and alignment.
float TQUVFMXCustomEditEx::TextX(int APos) {
  return FPassword ? APos * PasswordCell() : Layout().PositionX(APos);
}

// Without a "content" style part the whole control is used. Otherwise margins and both button
// strips come off, with negative left and top margins ignored: width 200, right buttons 40,
// margins 2 and 2 give a 156-wide box from x 2 to 158.
TRectF TQUVFMXCustomEditEx::ContentRect() const {
  auto* content = dynamic_cast<TControl*>(FContent);
  if (!content) return LocalRect();
  const TRectF m = content->Margins().Rect();
  const float left = std::max(m.Left, 0.0f), top = std::max(m.Top, 0.0f);
  const float buttons = ButtonsWidth(), leftButtons = LeftButtonsWidth();
  const float w = std::max(Width() - buttons - leftButtons - m.Right - left, 0.0f);
  const float h = std::max(Height() - m.Bottom - top, 0.0f);
  return {left + leftButtons, top, left + leftButtons + w, top + h};
}

// The probe mixes ascenders, descenders and a bar so its height covers a full line.
void TQUVFMXCustomEditEx::RealignContent() {
  TTextLayout probe;
  probe.SetText("Lb|y");
  probe.SetFont(ResultingTextSettings().Font());
  FTextHeight = probe.TextHeight();
  const TRectF content = ContentRect();
  const float h = content.Height();
  // Line height adds a gap of a tenth of the text height, at least 1, capped by the content
  // height: text 17 gives 17 + 2 = 19.
  FLineHeight = std::max(0.0f, std::min(h, FTextHeight + std::max(1.0f, std::nearbyint(FTextHeight / 10))));
  // Leading puts the line at the top, Trailing at the bottom and anything else in the middle,
  // never above the content top.
  switch (ResultingTextSettings().VertAlign()) {
    case TTextAlign::Leading: FLineTop = content.Top; break;
    case TTextAlign::Trailing: FLineTop = std::max(h - FLineHeight, 0.0f) + content.Top; break;
    default: FLineTop = std::max((h - FLineHeight) / 2, 0.0f) + content.Top; break;
  }
}

// Returns the first position up to AUpTo whose x is at least X. Password example: cell 7, X 20,
// AUpTo 10 gives 3, since TextX(2) is 14 and TextX(3) is 21.
int TQUVFMXCustomEditEx::FirstPositionFrom(float X, int AUpTo) {
  if (!FPassword) return std::min(Layout().PositionAtX(X), AUpTo);
  // Halving, since x grows with the position.
  int lo = 0, hi = AUpTo;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (TextX(mid) >= X) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}

void TQUVFMXCustomEditEx::UpdateFirstVisibleChar() {
  const int length = TextLength();
  const int c = FTextService.CombinedCaret();
  const float room = ContentRect().Width();
  int& f = FFirstVisibleChar;
  // The left edge is at position f - 1, so 1 means unscrolled.
  f = std::clamp(f, 1, std::max(length, 1));
  // A caret at or left of the left edge scrolls the view so the edge sits one position before it,
  // e.g. caret 3 with f 6 gives f 3.
  if (c + 1 <= f) {
    f = std::max(c, 1);
  } else {
    // The earliest first character from which the text up to the caret fits: where stepping
    // forward until it fits and back while it still fits ends, found by halving (x grows
    // with the position).
    const int p = FirstPositionFrom(TextX(c) - room, c);
    // Password example: cell 7, room 50, caret 10 gives x 70, so p is the first position with x at
    // least 20, which is 3; f becomes 4 and the 49 pixels up to the caret fit.
    f = std::clamp(p + 1, 1, std::max(length, 1));
  }
  // Never start inside a character (a low surrogate, a mark on its base).
  if (f > 1 && !FPassword) {
    const int snapped = Layout().SnapToGrapheme(f - 1);
    if (snapped != f - 1) f = Layout().NextGrapheme(snapped) + 1;
  } else if (f > 1 && IsLowSurrogate(FTextService.Units()[size_t(f - 1)])) {
    ++f;
  }
  // GetCharX and the spelling code subtract this scrolled-off width.
  FInvisibleTextWidth = TextX(f - 1);
}

// Local x of a position; for centre or trailing alignment the free room is added, halved for
// centre, only while the visible text is narrower. Content left 4, width 100, text 60 wide,
// centred: 40 free, so x grows by 20.
float TQUVFMXCustomEditEx::GetCharX(int APos) {
  const TRectF content = ContentRect();
  float x = TextX(APos) - FInvisibleTextWidth + content.Left;
  const TTextAlign align = ResultingTextSettings().HorzAlign();
  if (align != TTextAlign::Leading) {
    const float free = content.Width() - (TextX(TextLength()) - FInvisibleTextWidth);
    if (free > 0) x += align == TTextAlign::Center ? free / 2 : free;
  }
  return x;
}

int TQUVFMXCustomEditEx::PositionAt(float X) {
  const TRectF content = ContentRect();
  // Offset is the alignment shift of the left edge.
  const float offset = GetCharX(FFirstVisibleChar - 1) - content.Left;
  if (FPassword) {
    // In password mode the cell is truncated, so a click anywhere in a dot selects the boundary
    // before it.
    const int pos = int((X - content.Left - offset) / PasswordCell()) + FFirstVisibleChar - 1;
    return std::clamp(pos, 0, TextLength());
  }
  const float x = X - content.Left - offset + FInvisibleTextWidth;
  int pos = FirstPositionFrom(x, TextLength());
  // Boundaries at x 10 and 18 and a click at 13 give 18 first; 13 - 10 = 3 is less than 18 - 13 =
  // 5, so the earlier one wins.
  if (pos > 0 && x - TextX(pos - 1) < TextX(pos) - x) --pos;  // the nearer boundary
  return Layout().SnapToGrapheme(pos);
}

void TQUVFMXCustomEditEx::UpdateCaretPoint() {
  const TRectF content = ContentRect();
  float x = GetCharX(FTextService.CombinedCaret());
  // Keeps the whole caret inside the right edge of the content.
  x = std::min(x, content.Right - FCaret.Width() + 1);
  FCaret.Place({x, std::trunc(FLineTop)}, std::trunc(FLineHeight));
  // Same rule as Paint uses to draw the caret.
  FCaret.SetVisible(IsFocused() && FInputSupport && !HasSelection());
  UpdateSelectionPoints();
}

TRectF TQUVFMXCustomEditEx::GetCaretRect() { return LocalToAbsolute(FCaret.Bounds()); }

void TQUVFMXCustomEditEx::Resize() {
  TStyledControl::Resize();
  // The spelling boxes hold the line's y, which the new size may move.
  FUpdateSpelling = true;
  RealignButtonsContainer();
  RealignContent();
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
}

// ---- Input method

void TQUVFMXCustomEditEx::IMECommit(const std::string& AText, TTextRange AReplace) {
  if (FReadOnly || !FInputSupport) return;
  // The replaced range becomes the selection so InsertText overwrites it; the caret is set to its
  // end so an empty range, where SelStart falls back to the caret, still inserts at AReplace.Pos.
  FSelStart = AReplace.Pos;
  FSelLength = AReplace.Length;
  FTextService.SetCaretPosition(AReplace.End());
  InsertText(AText);
  DoTyping();
}

void TQUVFMXCustomEditEx::IMEStateUpdated() {
  // The composed text changes widths and positions, so selection is dropped and scroll and caret
  // are recomputed.
  ClearSelectionState();
  ObserversModified();
  if (!IsLoading()) DoChangeTracking();
  DoTyping();
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

// ---- Keys

void TQUVFMXCustomEditEx::DeleteRange(int AFrom, int ATo) {
  // Removes units AFrom to ATo - 1; callers place the caret.
  std::u16string units = FTextService.Units();
  units.erase(size_t(AFrom), size_t(ATo - AFrom));
  SetTextUnits(units);
}

// True: the key was handled and is eaten.
bool TQUVFMXCustomEditEx::HandleKey(uint16_t Key, TShiftState Shift) {
  // Command counts as Ctrl, so shortcuts match on both key layouts.
  const bool ctrl = Shift.Contains(ssCtrl) || Shift.Contains(ssCommand);
  const bool shift = Shift.Contains(ssShift), alt = Shift.Contains(ssAlt);
  const int caret = CaretPosition(), length = TextLength();
  switch (Key) {
    case vk::Back:
      // Returning false lets a read-only edit pass Backspace on instead of eating it.
      if (FReadOnly) return false;
      if (HasSelection()) {
        DeleteSelection();
        DoTyping();
        return true;
      }
      if (length == 0 || caret == 0) return true;  // nothing to remove: no change reported
      if (ctrl) {
        const int from = Layout().PreviousWordStart(caret);
        // A negative start means no word before the caret; the key is still eaten.
        if (from < 0) return true;
        DeleteRange(from, caret);
        SetCaretPosition(from);
      } else {
        // One code point: both halves of a pair, a mark without its base.
        const auto& u = FTextService.Units();
        const int from = caret >= 2 && IsLowSurrogate(u[size_t(caret - 1)]) && IsHighSurrogate(u[size_t(caret - 2)])
                             ? caret - 2 : caret - 1;
        DeleteRange(from, caret);
        SetCaretPosition(from);
      }
      DoTyping();
      return true;
    case vk::Delete:
      if (FReadOnly) return false;
      if (HasSelection()) {
        // Shift+Delete on a selection cuts it; any other Delete just removes it.
        if (shift && !ctrl && !alt) CutToClipboard();
        else DeleteSelection();
        DoTyping();
        return true;
      }
      if (length == 0 || caret >= length) return true;
      if (ctrl) {
        const int to = Layout().NextWordStart(caret);
        if (to < 0) return true;
        DeleteRange(caret, to);
      } else {
        // Forward delete removes a whole grapheme, where Backspace removes one code point.
        DeleteRange(caret, Layout().NextGrapheme(caret));
      }
      // The caret index stays but is clamped and resnapped, and the scroll follows.
      SetCaretPosition(caret);
      DoTyping();
      return true;
    case vk::Return:
      // Return delivers any pending OnChange and observer update, then returns false so the key
      // still reaches others.
      FTyping = false;
      Change();
      ObserversUpdate();
      if (FKillFocusByReturn && Scene()) Scene()->SetFocused(nullptr);
      return false;
    // Selection growth for these navigation keys is done afterwards in EditKeyDown.
    case vk::End: SetCaretPosition(length); return true;
    case vk::Home: SetCaretPosition(0); return true;
    case vk::Left:
      if (ctrl) {
        // With no earlier word start the caret goes to 0.
        SetCaretPosition(std::max(Layout().PreviousWordStart(caret), 0));
        return true;
      }
      // At the start the key is not eaten, so it can move focus or reach others.
      if (caret == 0 || length == 0) return false;
      SetCaretPosition(Layout().PreviousGrapheme(caret));
      return true;
    case vk::Right:
      if (ctrl) {
        const int next = Layout().NextWordStart(caret);
        // With no later word start the caret goes to the end.
        SetCaretPosition(next < 0 ? length : next);
        return true;
      }
      if (caret >= length) return false;
      SetCaretPosition(Layout().NextGrapheme(caret));
      return true;
    case vk::Insert:
      if (shift && !ctrl && !alt) {
        PasteFromClipboard();
        DoTyping();
        return true;
      }
      if (ctrl && !shift) {
        CopyToClipboard();
        return true;
      }
      return false;
    default:
      break;
  }
  // The letter shortcuts below need Ctrl or Command without Alt.
  if (!ctrl || alt) return false;
  switch (Key) {
    case vk::KeyA + ('A' - 'A'):
      // Ctrl+Shift+A is left to others.
      if (shift) return false;
      SelectAll();
      return true;
    case vk::KeyA + ('C' - 'A'): CopyToClipboard(); return true;
    case vk::KeyA + ('V' - 'A'):
      PasteFromClipboard();
      DoTyping();
      return true;
    case vk::KeyA + ('X' - 'A'):
      if (FReadOnly) return false;
      CutToClipboard();
      DoTyping();
      return true;
    case vk::KeyA + ('Z' - 'A'):
      // There is no local undo: with observers the edit link is reset and the control-value
      // observer gets ValueUpdate; without them the key is eaten and nothing changes.
      if (HasObservers()) {
        if (rtl::IEditLinkObserver* link = Observers().EditLink()) link->Reset();
        if (rtl::IControlValueObserver* value = Observers().ControlValue()) value->ValueUpdate();
      }
      return true;
    default: return false;
  }
}

void TQUVFMXCustomEditEx::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  // Without input support the base handler is skipped too.
  if (!FInputSupport) return;
  // Observers can veto a key, which then reaches neither the base nor the edit.
  if (!ObserversKeyDown(Key, KeyChar, Shift)) {
    Key = 0;
    KeyChar = 0;
    return;
  }
  TStyledControl::KeyDown(Key, KeyChar, Shift);
  // Base handling may have zeroed both, in which case the edit does nothing.
  if (Key != 0 || KeyChar != 0) EditKeyDown(Key, KeyChar, Shift);
}

void TQUVFMXCustomEditEx::EditKeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  const int oldCaret = CaretPosition();
  const bool hadSelection = HasSelection();
  if (Key != 0) {
    const uint16_t key = Key;
    if (HandleKey(key, Shift)) Key = 0;
    // Shift extends from the old caret when there was no selection. Caret 3 and Shift+Right give
    // anchor 3, length 1; Shift+Left twice then gives length 0 and then anchor 3, length -1.
    // Without Shift any selection collapses at the new caret.
    if (key == vk::End || key == vk::Home || key == vk::Left || key == vk::Right) {
      FTouchSelection = false;  // the keys' selection, even where it matches a touch one
      if (Shift.Contains(ssShift)) {
        if (!hadSelection) FSelStart = oldCaret;
        FSelLength = CaretPosition() - FSelStart;
        // A Shift navigation key is eaten even where HandleKey declined it, e.g. at the start.
        Key = 0;
      } else if (hadSelection) {
        FSelLength = 0;
        FSelStart = CaretPosition();
      }
      UpdateCaretPoint();
      Repaint();
    }
    return;
  }
  // Control characters and DEL are not text; they came in as keys.
  if (KeyChar <= 31 || KeyChar == 0x7F) return;
  const bool ctrl = Shift.Contains(ssCtrl) || Shift.Contains(ssCommand);
  if (ctrl && !Shift.Contains(ssAlt)) return;  // a shortcut's character
  // A read-only edit eats printable characters.
  if (FReadOnly) {
    KeyChar = 0;
    return;
  }
  // One code point per event: above the basic plane as its pair; a lone half waits for its
  // partner, an unpaired half is dropped.
  if (KeyChar > 0xFFFF) {
    FCharsBuffer.clear();
    // Example: U+1F600 minus 0x10000 is 0xF600, giving high 0xD800 + 0x3D = 0xD83D and low 0xDC00
    // + 0x200 = 0xDE00.
    FCharsBuffer += char16_t(0xD800 + ((KeyChar - 0x10000) >> 10));
    FCharsBuffer += char16_t(0xDC00 + ((KeyChar - 0x10000) & 0x3FF));
  } else if (IsHighSurrogate(char16_t(KeyChar))) {
    FCharsBuffer.assign(1, char16_t(KeyChar));
    KeyChar = 0;
    return;
  } else if (IsLowSurrogate(char16_t(KeyChar))) {
    if (FCharsBuffer.size() != 1) {
      FCharsBuffer.clear();
      KeyChar = 0;
      return;
    }
    FCharsBuffer += char16_t(KeyChar);
  } else {
    FCharsBuffer.assign(1, char16_t(KeyChar));
  }
  FTyping = true;
  // InsertUnits enforces FMaxLength on the whole code point, so a pair is never half inserted.
  InsertUnits(FCharsBuffer);
  FCharsBuffer.clear();
  DoTyping();
  KeyChar = 0;
}

// ---- Mouse and focus

void TQUVFMXCustomEditEx::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !FInputSupport) return;
  // Composition ends first so the click maps onto committed text.
  FTextService.FinishComposition();
  FTouchSelection = false;  // the mouse's selection, even where it matches a touch one
  // During a selection FSelStart is its anchor even when it runs backwards, so Shift+click extends
  // from the original end.
  const int anchor = HasSelection() ? FSelStart : CaretPosition();
  FTextService.SetCaretPosition(Layout().SnapToGrapheme(PositionAt(X)));
  if (Shift.Contains(ssShift)) {
    FSelStart = anchor;
    FSelLength = CaretPosition() - anchor;
  } else {
    ClearSelectionState();
  }
  // A double click selects the word at the new caret; a single one starts drag selection for
  // MouseMove.
  if (Shift.Contains(ssDouble)) SelectWord();
  else FSelectionMode = TQUVFMXSelectionMode::smTextSelection;
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::MouseMove(TShiftState Shift, float X, float Y) {
  TStyledControl::MouseMove(Shift, X, Y);
  // Long-tap mode only moves the caret.
  if (FSelectionMode == TQUVFMXSelectionMode::smCursorPosChanging) {  // after a long tap
    SetCaretPosition(PositionAt(X));
    return;
  }
  if (FSelectionMode != TQUVFMXSelectionMode::smTextSelection) return;
  int pos = PositionAt(X);
  // Dragging past the right edge reaches one position further, so the text scrolls along with the
  // drag.
  if (X > ContentRect().Right) pos = std::min(pos + 1, TextLength());
  pos = SnapEnd(pos);
  // The anchor is the mouse-down point: FSelStart once a selection exists, otherwise the caret
  // still there.
  const int anchor = FSelLength != 0 ? FSelStart : CaretPosition();
  FTextService.SetCaretPosition(pos);
  FSelStart = anchor;
  FSelLength = pos - anchor;
  UpdateFirstVisibleChar();
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  FSelectionMode = TQUVFMXSelectionMode::smNone;
  // A right click inside the edit with no popup menu of its own raises OnMouseUp here and shows
  // the built-in menu, skipping the base MouseUp.
  if (Button == TMouseButton::mbRight && !PopupMenu() && PointInObjectLocal(X, Y)) {
    if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
    ShowContextMenu(LocalToScreen({X, Y}));
    return;
  }
  TStyledControl::MouseUp(Button, Shift, X, Y);
}

void TQUVFMXCustomEditEx::DoEnter() {
  TStyledControl::DoEnter();
  // Clears the flag so entering focus reports no change left over from before.
  FNeedChange = false;
  if (!FReadOnly && FInputSupport) SelectAll();
  UpdateCaretPoint();
}

void TQUVFMXCustomEditEx::DoExit() {
  // Composition ends before the base exit; a pending OnChange and the observer update are
  // delivered only while the edit is in a scene.
  FTextService.FinishComposition();
  FSelectionMode = TQUVFMXSelectionMode::smNone;
  TStyledControl::DoExit();
  if (Scene()) {
    Change();
    ObserversUpdate();
  }
  UpdateCaretPoint();
  Repaint();
}

// ---- Context menu

void TQUVFMXCustomEditEx::CreatePopupMenu() {
  // Fixed order: Cut, Copy, Paste, Delete, separator, Select All. UpdatePopupMenuItems enables
  // them by that index and skips index 4, the separator.
  FEditPopupMenu = new TPopupMenu(this);
  struct TEntry {
    const char* Text;
    const char* StyleName;
    void (TQUVFMXCustomEditEx::*Action)();
  } entries[] = {
      {"Cut", "cut", &TQUVFMXCustomEditEx::CutToClipboard},
      {"Copy", "copy", &TQUVFMXCustomEditEx::CopyToClipboard},
      {"Paste", "paste", &TQUVFMXCustomEditEx::PasteFromClipboard},
      {"Delete", "delete", &TQUVFMXCustomEditEx::DeleteSelectionChecked},
      {"-", "", nullptr},
      {"Select All", "selectall", &TQUVFMXCustomEditEx::SelectAll},
  };
  for (const TEntry& e : entries) {
    auto* item = new TMenuItem(FEditPopupMenu);
    item->SetText(e.Text);
    item->SetStyleName(e.StyleName);
    if (e.Action) item->OnClick = [this, action = e.Action](TFmxObject*) { (this->*action)(); };
    FEditPopupMenu->AddObject(item);
  }
}

void TQUVFMXCustomEditEx::UpdatePopupMenuItems() {
  // Select All is enabled only while the selection is not already the whole text.
  const bool selected = !SelText().empty();
  IFMXClipboardService* clipboard = Clipboard();
  const bool canPaste = clipboard && clipboard->HasText() && !clipboard->GetText().empty();
  const bool editable = !FReadOnly && FInputSupport;
  const bool enabled[] = {selected && editable && !FPassword, selected && !FPassword,
                          canPaste && editable, selected && editable, true, SelText() != Text()};
  // Suggestion items and their separator sit above the fixed entries; this runs before the new
  // suggestions are added, so it counts those still in the menu.
  const int first = int(FSpellMenuItems.size());  // the suggestions come first
  for (int i = 0; i < 6 && first + i < FEditPopupMenu->ItemsCount(); ++i)
    if (i != 4) FEditPopupMenu->Items(first + i)->SetEnabled(enabled[i]);
}

void TQUVFMXCustomEditEx::ShowContextMenu(TPointF AScreenPoint) {
  // A popup menu set by the user replaces the built-in one.
  if (PopupMenu()) {
    ShowPopupMenu(*PopupMenu(), AScreenPoint);
    return;
  }
  if (!FEditPopupMenu) CreatePopupMenu();
  UpdatePopupMenuItems();
  AddSpellSuggestions(ScreenToLocal(AScreenPoint));
  FEditPopupMenu->Popup(std::round(AScreenPoint.X), std::round(AScreenPoint.Y));
}

// ---- Style and painting

void TQUVFMXCustomEditEx::ApplyStyle() {
  TStyledControl::ApplyStyle();
  // Style parts are found by name; the prompt is used only when it is text, and the selection fill
  // only when it is a brush object.
  FBackground = FindStyleResource("background");
  FContent = FindStyleResource("content");
  ApplyEditParts();
  TFmxObject* prompt = FindStyleResource("prompt");
  FPrompt = prompt && prompt->Is<TText>() ? static_cast<TText*>(prompt) : nullptr;
  if (TFmxObject* s = FindStyleResource("selection"); s && s->Is<TBrushObject>())
    FSelectionFill = static_cast<TBrushObject*>(s)->Brush();
  TTextSettings& defaults = DefaultTextSettings();
  if (TFmxObject* f = FindStyleResource("foreground"); f && f->Is<TBrushObject>())
    defaults.SetFontColor(static_cast<TBrushObject*>(f)->Brush().Color());
  defaults.SetHorzAlign(TTextAlign::Leading);
  defaults.Font().SetFamily(TFont::DefaultFamily());
  // The new font and alignment change line geometry, scroll and caret.
  SettingsChanged();
}

void TQUVFMXCustomEditEx::FreeStyle() {
  // The pointers into the style are cleared before the base call.
  FBackground = FContent = nullptr;
  FPrompt = nullptr;
  FreeEditParts();
  TStyledControl::FreeStyle();
}

void TQUVFMXCustomEditEx::PaintBackground(TCanvas& ACanvas, float AOpacity) {
  auto* background = dynamic_cast<TControl*>(FBackground);
  auto* resource = dynamic_cast<TControl*>(ResourceLink());
  if (!FBackgroundVisible || !background || !resource) return;
  // The resource is shared: it takes this edit's size for the time of the drawing.
  const TSizeF saved = resource->Size();
  // Opacity is scaled for this paint and the background's own opacity and the canvas matrix are
  // put back afterwards.
  resource->SetSize(Width(), Height());
  const TMatrix matrix = ACanvas.Matrix();
  const TRectF r = background->BoundsRect();
  const float opacity = background->Opacity();
  background->SetOpacity(opacity * AOpacity);
  background->PaintTo(ACanvas, r);
  background->SetOpacity(opacity);
  ACanvas.SetMatrix(matrix);
  resource->SetSize(saved.Width, saved.Height);
}

void TQUVFMXCustomEditEx::Paint() {
  TCanvas& c = *Canvas();
  const float opacity = AbsoluteOpacity();
  PaintBackground(c, opacity);
  // The background is drawn unclipped; text, spelling marks, selection bars and caret are clipped
  // to the content box.
  TCanvasStateGuard guard(c);
  c.IntersectClipRect(ContentRect());
  PaintContent(c, opacity);
  PaintSpelling(c, opacity);
  PaintSelectionBars(c, opacity);
  if (IsFocused() && FInputSupport && !HasSelection()) FCaret.Paint(c, opacity);
}

void TQUVFMXCustomEditEx::PaintContent(TCanvas& C, float AOpacity) {
  const TRectF content = ContentRect();
  const TTextSettings& settings = ResultingTextSettings();
  const std::u16string& units = FTextService.Units();
  // Empty text with no composition shows the prompt, only when the style has a prompt part and a
  // prompt text is set, in the prompt's colour.
  if (units.empty() && !FTextService.IsComposing()) {
    if (FPrompt && !FTextPrompt.empty()) {
      TTextLayout prompt;
      prompt.SetText(FTextPrompt);
      prompt.SetFont(settings.Font());
      prompt.SetColor(FPrompt->Color());
      prompt.SetOpacity(AOpacity);
      prompt.SetTopLeft({content.Left, FLineTop + (FLineHeight - FTextHeight) / 2});
      prompt.RenderLayout(C);
    }
    return;
  }
  const int first = FFirstVisibleChar - 1;
  if (IsFocused() && HasSelection()) {
    int end = SelStart() + SelLength();
    // During composition the layout counts the marked text, so a selection starting at or after
    // the caret is widened by its length.
    if (SelStart() >= CaretPosition() && FTextService.IsComposing())
      end += int(rtl::Utf8ToUtf16(FTextService.MarkedText()).size());
    TRectF box{GetCharX(SelStart()), FLineTop, GetCharX(end), FLineTop + FLineHeight};
    TCanvasStateGuard guard(C);
    C.SetFill(FSelectionFill);
    C.FillRect(box, 0, 0, AllCorners, AOpacity);
  }
  C.SetFill(TBrush(TBrushKind::Solid, settings.FontColor()));
  if (FPassword) {
    // One dot per UTF-16 unit from the first visible one, each cell - 1 across and one cell apart:
    // cell 7 gives 6-pixel dots every 7 pixels, stopping past the right edge.
    const float cell = PasswordCell(), d = cell - 1;
    const float top = FLineTop + (FLineHeight - d) / 2;
    const float x0 = GetCharX(first);
    for (int i = first; i < int(units.size()); ++i) {
      const float x = x0 + (i - first) * (d + 1);
      if (x > content.Right) break;
      C.FillEllipse({x, top, x + d, top + d}, AOpacity);
    }
    return;
  }
  // Only the visible part is laid out and drawn.
  const TLineLayout& whole = Layout();
  // The visible run ends at the grapheme after the first position past the right edge.
  const int last = std::min(whole.Length(), whole.NextGrapheme(FirstPositionFrom(FInvisibleTextWidth + content.Width() + 1, whole.Length())));
  TTextLayout visible;
  visible.SetText(rtl::Utf16ToUtf8(std::u16string_view(whole.Units()).substr(size_t(first), size_t(std::max(last - first, 0)))));
  visible.SetFont(settings.Font());
  visible.SetColor(settings.FontColor());
  visible.SetOpacity(AOpacity);
  visible.SetTopLeft({GetCharX(first), FLineTop + (FLineHeight - FTextHeight) / 2});
  visible.RenderLayout(C);
  if (FTextService.IsComposing()) {
    // The marked text is underlined until it is committed.
    TCanvasStateGuard guard(C);
    C.Stroke().SetKind(TBrushKind::Solid);
    C.Stroke().SetColor(settings.FontColor());
    C.Stroke().SetThickness(1);
    const int marked = int(rtl::Utf8ToUtf16(FTextService.MarkedText()).size());
    const float y = FLineTop + FLineHeight - 0.5f;
    // The underline runs from the caret to the end of the marked text, half a pixel above the line
    // bottom.
    C.DrawLine({GetCharX(CaretPosition()), y}, {GetCharX(CaretPosition() + marked), y}, AOpacity);
  }
}

// ---- Spell checking

void TQUVFMXCustomEditEx::SetCheckSpelling(bool AValue) {
  if (FCheckSpelling == AValue) return;
  FCheckSpelling = AValue;
  // On enabling, spelling is checked only when there is text; disabling deletes the suggestion
  // items and clears every cache.
  if (AValue) {
    FSpellService = TPlatformServices::Current().GetPlatformService<IFMXSpellCheckerService>();
    FUpdateSpelling = TextLength() > 0;
  } else {
    for (TMenuItem* item : FSpellMenuItems) delete item;
    FSpellMenuItems.clear();
    FSpellService = nullptr;
    FSpellingRegions.clear();
    FSpellHighlightRect = {};
  }
  Repaint();
}

const std::vector<TRectF>& TQUVFMXCustomEditEx::SpellingRegions() {
  // A password is never handed to the spell checker.
  if (!FCheckSpelling || !FSpellService || FPassword || FTextService.IsComposing()) {
    FSpellingRegions.clear();
    return FSpellingRegions;
  }
  // The cached boxes are reused until an edit, resize or Spell marks them stale.
  if (!FUpdateSpelling) return FSpellingRegions;
  FUpdateSpelling = false;
  FSpellingRegions.clear();
  const TLineLayout& l = Layout();
  const std::u16string& units = FTextService.Units();
  TTextRange word = l.WordAt(0);
  // The walk starts at 0 when a word is there, otherwise at the next word start; a negative start
  // means no words.
  int pos = word.Length > 0 ? 0 : l.NextWordStart(0);
  while (pos >= 0 && pos < int(units.size())) {
    word = l.WordAt(pos);
    if (word.Length <= 0) break;
    const std::string text = rtl::Utf16ToUtf8(std::u16string_view(units).substr(size_t(word.Pos), size_t(word.Length)));
    // A word counts as misspelt when the service returns any suggestion; boxes use unscrolled text
    // x and the line's y.
    if (!FSpellService->CheckSpelling(text).empty())
      FSpellingRegions.push_back({l.PositionX(word.Pos), FLineTop, l.PositionX(word.End()), FLineTop + FLineHeight});
    pos = l.NextWordStart(word.Pos);
  }
  return FSpellingRegions;
}

void TQUVFMXCustomEditEx::PaintSpelling(TCanvas& C, float AOpacity) {
  const TRectF content = ContentRect();
  TCanvasStateGuard guard(C);
  C.Stroke().SetKind(TBrushKind::Solid);
  // Opaque red dotted underline; the boxes are moved by the content left minus the scrolled width.
  C.Stroke().SetColor(0xFFFF0000);
  C.Stroke().SetDash(TStrokeDash::Dot);
  C.Stroke().SetThickness(1);
  for (const TRectF& r : SpellingRegions()) {
    const float shift = content.Left - FInvisibleTextWidth, y = r.Bottom - 0.5f;
    C.DrawLine({r.Left + shift, y}, {r.Right + shift, y}, AOpacity);
  }
  if (!FSpellHighlightRect.IsEmpty()) {
    TRectF box = FSpellHighlightRect;
    box.Offset(content.Left, content.Top);
    C.SetFill(FSpellFill);
    // The highlight rect is kept relative to the content box and filled at a fifth of the opacity.
    C.FillRect(box, AOpacity * 0.2f);
  }
}

void TQUVFMXCustomEditEx::AddSpellSuggestions(TPointF ALocal) {
  // Suggestions from an earlier showing are removed each time.
  for (TMenuItem* item : FSpellMenuItems) delete item;
  FSpellMenuItems.clear();
  // No suggestion may change a read-only edit.
  if (FReadOnly || !FInputSupport || SpellingRegions().empty()) return;
  const float shift = ContentRect().Left - FInvisibleTextWidth;
  // Only the x of the click is checked against the boxes.
  const bool inRegion = std::any_of(FSpellingRegions.begin(), FSpellingRegions.end(), [&](const TRectF& R) {
    return ALocal.X >= R.Left + shift && ALocal.X <= R.Right + shift;
  });
  if (!inRegion) return;
  const TTextRange word = Layout().WordAt(PositionAt(ALocal.X));
  if (word.Length <= 0) return;
  const std::u16string& units = FTextService.Units();
  const std::string text = rtl::Utf16ToUtf8(std::u16string_view(units).substr(size_t(word.Pos), size_t(word.Length)));
  const std::vector<std::string> suggestions = FSpellService->CheckSpelling(text);
  if (suggestions.empty()) return;
  int index = 0;
  const auto add = [&](const std::string& ACaption) {
    auto* item = new TMenuItem(FEditPopupMenu);
    item->SetText(ACaption);
    // Suggestions go at the top in order, followed by a separator that is also tracked so it goes
    // with them.
    FEditPopupMenu->InsertObject(index++, item);
    FSpellMenuItems.push_back(item);
    return item;
  };
  for (const std::string& s : suggestions) {
    TMenuItem* item = add(s);
    item->Font().SetStyle({TFontStyle::Bold});
    item->SetTag(word.Pos);
    // The word's range is captured when the menu opens; the click rechecks read-only, replaces
    // through SetText, so OnChange fires, and puts the caret after the replacement.
    item->OnClick = [this, word, s](TFmxObject*) {
      if (FReadOnly || !FInputSupport) return;
      std::u16string t = FTextService.Units();
      const std::u16string replacement = rtl::Utf8ToUtf16(s);
      t.replace(size_t(word.Pos), size_t(word.Length), replacement);
      SetText(rtl::Utf16ToUtf8(t));
      DoChangeTracking();
      SetCaretPosition(word.Pos + int(replacement.size()));
    };
  }
  add("-");
}

TTextRange TQUVFMXCustomEditEx::CurrentWord() { return Layout().WordAt(CaretPosition()); }

// True when the word at the caret lies within a cached misspelt box.
bool TQUVFMXCustomEditEx::IsCurrentWordWrong() {
  const TTextRange word = CurrentWord();
  if (word.Length <= 0) return false;
  const float left = Layout().PositionX(word.Pos), right = Layout().PositionX(word.End());
  const std::vector<TRectF>& regions = SpellingRegions();
  return std::any_of(regions.begin(), regions.end(),
                     [&](const TRectF& R) { return R.Left <= left && right <= R.Right; });
}

std::vector<std::string> TQUVFMXCustomEditEx::GetListOfPrepositions() {
  const TTextRange word = CurrentWord();
  // Empty when spelling is off, no service exists, the edit is a password or no word is at the
  // caret.
  if (!FCheckSpelling || !FSpellService || FPassword || word.Length <= 0) return {};
  return FSpellService->CheckSpelling(rtl::Utf16ToUtf8(std::u16string_view(FTextService.Units()).substr(size_t(word.Pos), size_t(word.Length))));
}

void TQUVFMXCustomEditEx::HighlightSpell() {
  const TTextRange word = CurrentWord();
  if (word.Length <= 0) return;
  const TRectF content = ContentRect();
  // Stored relative to the content box, with the scrolled width removed; the caret hides while it
  // shows.
  FSpellHighlightRect = {TextX(word.Pos) - FInvisibleTextWidth, FLineTop - content.Top,
                         TextX(word.End()) - FInvisibleTextWidth, FLineTop - content.Top + FLineHeight};
  FCaret.SetVisible(false);
  Repaint();
}

void TQUVFMXCustomEditEx::HideHighlightSpell() {
  FSpellHighlightRect = {};
  // UpdateCaretPoint brings back the caret that HighlightSpell hid.
  UpdateCaretPoint();
  Repaint();
}

void TQUVFMXCustomEditEx::Spell(const std::string& AWord) {
  // As with the menu's suggestions, a read-only edit stays as it is.
  if (FReadOnly || !FInputSupport) return;
  const TTextRange word = CurrentWord();
  if (word.Length <= 0) return;
  std::u16string t = FTextService.Units();
  const std::u16string replacement = rtl::Utf8ToUtf16(AWord);
  t.replace(size_t(word.Pos), size_t(word.Length), replacement);
  // SetText raises OnChange; the spelling boxes are marked stale again after the change tracking.
  SetText(rtl::Utf16ToUtf8(t));
  DoChangeTracking();
  FUpdateSpelling = true;
  HideHighlightSpell();
  SetCaretPosition(word.Pos + int(replacement.size()));
}
