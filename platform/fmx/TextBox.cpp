/*
 * A single- or multi-line text editor. The text, caret and selection live in FService. FLayout is
 * refilled from FService on every Layout() call and shifted by the scroll offset, and FCaret is
 * drawn over it. Each edit goes through InsertText or Replace and then TextChanged, which fires
 * OnChangeTracking (and OnTyping for typed edits), scrolls and places the caret. OnChange fires
 * later, through Change, on Return, on leaving focus or after SetText. The look is a private style
 * object whose "background" child paints a QStyle line-edit frame.
 */
#include "platform/fmx/TextBox.h"

#include <QApplication>
#include <QStyleOptionFrame>
#include <algorithm>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/QtBridge.h"
#include "platform/fmx/QtCanvas.h"
#include "platform/fmx/QtStyle.h"
#include "platform/fmx/Styles.h"
#include "platform/rtl/Strings.h"

namespace fmx {

namespace {

// Horizontal and vertical inset of the text area inside the control's bounds.
constexpr float kSpacingX = 3, kSpacingY = 2;

IFMXClipboardService* Clipboard() {
  return TPlatformServices::Current().GetPlatformService<IFMXClipboardService>();
}

// The part of AText a single line takes: up to its first line break.
std::string FirstLine(const std::string& AText) {
  // Either break character ends the line, so "ab\r\ncd" gives "ab".
  const size_t end = AText.find_first_of("\r\n");
  return end == std::string::npos ? AText : AText.substr(0, end);
}

// AText cut to at most AUnits UTF-16 units, never inside a character.
std::string CutToUnits(const std::string& AText, int AUnits) {
  std::u16string units = rtl::Utf8ToUtf16(AText);
  if (int(units.size()) <= AUnits) return AText;
  // A zero or negative budget gives an empty result.
  size_t n = size_t(std::max(AUnits, 0));
  // A high surrogate left last would split a pair, so it is dropped too. Cutting "a" followed by a
  // two-unit character to 2 units keeps only "a".
  if (n > 0 && units[n - 1] >= 0xD800 && units[n - 1] <= 0xDBFF) --n;
  return rtl::Utf16ToUtf8(std::u16string_view(units).substr(0, n));
}

}  // namespace

TTextBox::TTextBox(rtl::TComponent* AOwner)
    : TStyledControl(AOwner), FCaret([this] { Repaint(); }) {
  SetCanFocus(true);
  SetCursor(crIBeam);
  SetAutoCapture(true);
  FTextSettings.SetHorzAlign(TTextAlign::Leading);
  // Font or alignment changes move the caret, because the caret rectangle comes from the layout.
  FTextSettings.OnChanged = [this] {
    PlaceCaret();
    Repaint();
  };
  // FLook is owned by this control and returned by GetStyleObject, so the style lookup never
  // searches the scene's style.
  FLook = new TStyleObject(this);
  auto* background = new TStyleObject(FLook);
  background->SetStyleName("background");
  background->SetSource([this](TCanvas& C, const TRectF& R, float AOpacity) { PaintFrame(C, R, AOpacity); });
  FLook->AddObject(background);
  // Contents alignment makes the background fill FLook, which ApplyStyle and Resize size to the
  // control.
  background->SetAlign(TAlignLayout::Contents);
}

TTextBox::~TTextBox() = default;

// ---- Text

void TTextBox::SetText(const std::string& AValue) {
  // Single-line boxes keep only the first line.
  std::string value = MultiLine() ? AValue : FirstLine(AValue);
  if (value == FService.Text()) return;
  FService.SetText(value);
  // The old caret index may fall inside a grapheme of the new text, so it is snapped.
  FService.SetCaretPosition(Layout().SnapToGrapheme(FService.CaretPosition()));
  // This is not a typed edit, so OnTyping stays quiet; Change then fires OnChange at once.
  TextChanged(false);
  Change();
}

void TTextBox::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  FCaret.SetReadOnly(AValue);
  FService.SetReadOnly(AValue);
}

void TTextBox::TextChanged(bool ATyped) {
  // FNeedChange collects edits so that Change fires OnChange once for all of them.
  FNeedChange = true;
  if (OnChangeTracking) OnChangeTracking(this);
  if (ATyped && OnTyping) OnTyping(this);
  ScrollToCaret();
  PlaceCaret();
  Repaint();
}

void TTextBox::Change() {
  if (!FNeedChange) return;
  FNeedChange = false;
  if (OnChange) OnChange(this);
}

// ---- Caret and selection

void TTextBox::MoveCaret(int APos, bool AExtend) {
  // Snapping keeps the caret and the selection end off positions inside a grapheme cluster.
  APos = Layout().SnapToGrapheme(APos);
  if (AExtend)
    FService.ExtendSelection(APos);
  else
    FService.SetCaretPosition(APos);
  ScrollToCaret();
  PlaceCaret();
  Repaint();
}

void TTextBox::SetCaretPosition(int APos) { MoveCaret(APos, false); }

void TTextBox::SetSelLength(int ALength) {
  const int start = SelStart();
  // Collapsing to the start first makes the extension run forwards from SelStart. A negative
  // length leaves nothing selected.
  FService.SetCaretPosition(start);
  MoveCaret(start + std::max(ALength, 0), true);
}

void TTextBox::SelectAll() {
  FService.SetCaretPosition(0);
  MoveCaret(FService.Length(), true);
}

void TTextBox::SelectWord() {
  const TTextRange word = Layout().WordAt(CaretPosition());
  FService.SetCaretPosition(word.Pos);
  MoveCaret(word.End(), true);
}

void TTextBox::DeleteSelection() {
  if (FReadOnly || !HasSelection()) return;
  FService.Replace(FService.Selection(), "");
  TextChanged(true);
}

void TTextBox::InsertText(const std::string& AText) {
  if (FReadOnly) return;
  std::string text = MultiLine() ? AText : FirstLine(AText);
  const TTextRange selection = FService.Selection();
  // Lengths count UTF-16 units. An insert that would go past FMaxLength is dropped whole: with
  // maximum 10, length 8 and 2 selected, inserting 5 units gives 11 and is refused.
  // PasteFromClipboard cuts its text to fit before calling here.
  if (FMaxLength > 0 &&
      FService.Length() - selection.Length + int(rtl::Utf8ToUtf16(text).size()) > FMaxLength)
    return;
  FService.Replace(selection, text);
  TextChanged(true);
}

void TTextBox::CopyToClipboard() {
  IFMXClipboardService* clipboard = Clipboard();
  if (clipboard && HasSelection()) clipboard->SetText(SelText());
}

void TTextBox::CutToClipboard() {
  if (FReadOnly || !HasSelection()) return;
  // Copying runs before the deletion, while the selection still exists.
  CopyToClipboard();
  DeleteSelection();
}

void TTextBox::PasteFromClipboard() {
  IFMXClipboardService* clipboard = Clipboard();
  if (FReadOnly || !clipboard || !clipboard->HasText()) return;
  std::string text = clipboard->GetText();
  if (!MultiLine()) text = FirstLine(text);
  if (FMaxLength > 0)
    text = CutToUnits(text, FMaxLength - (FService.Length() - FService.Selection().Length));
  InsertText(text);
}

// ---- Text settings

void TTextBox::SetStyledSettings(TStyledSettings AValue) {
  FStyledSettings = AValue;
  PlaceCaret();
  Repaint();
}

TFont TTextBox::ResultingFont() const {
  // Each setting named in FStyledSettings takes the default-constructed font's value instead of
  // the TextSettings value.
  const TFont look;
  TFont f = FTextSettings.Font();
  if (FStyledSettings.Contains(TStyledSetting::Family)) f.SetFamily(look.Family());
  if (FStyledSettings.Contains(TStyledSetting::Size)) f.SetSize(look.Size());
  if (FStyledSettings.Contains(TStyledSetting::Style)) f.SetStyle(look.Style());
  return f;
}

TAlphaColor TTextBox::ResultingFontColor() const {
  return FStyledSettings.Contains(TStyledSetting::FontColor) ? TAlphaColors::Black
                                                              : FTextSettings.FontColor();
}

void TTextBox::SetDisableFocusEffect(bool AValue) {
  FDisableFocusEffect = AValue;
  Repaint();
}

// ---- Layout and caret

TRectF TTextBox::ContentRect() const {
  TRectF r = LocalRect();
  r.Inflate(-kSpacingX, -kSpacingY);
  // A box smaller than twice the inset collapses to zero width or height instead of inverting.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

const TTextLayout& TTextBox::Layout() {
  // The layout is refilled from the service's combined text, composition included, on every call,
  // so positions match what is shown.
  FLayout.SetText(FService.CombinedText());
  FLayout.SetFont(ResultingFont());
  const TRectF content = ContentRect();
  float top = content.Top;
  if (!MultiLine()) {
    // A single line is centred vertically, with the caret height at position 0 taken as the line
    // height.
    top += (content.Height() - FLayout.CaretRect(0).Height()) / 2;
  }
  // The scroll offset shifts the text up and to the left.
  FLayout.SetTopLeft({content.Left - FScroll.X, top - FScroll.Y});
  return FLayout;
}

int TTextBox::LinePosition(int APos, bool AEnd) {
  const TTextLayout& l = Layout();
  const float y = l.CaretRect(APos).CenterPoint().Y;
  // The huge X values land on the start or end of the line at the caret's height.
  return l.PositionAtPoint({AEnd ? 1e9f : -1e9f, y});
}

int TTextBox::VerticalPosition(int APos, int ALines) {
  const TTextLayout& l = Layout();
  const TRectF caret = l.CaretRect(APos);
  // The target is one caret height per line up or down, at the caret's X.
  return l.PositionAtPoint({caret.Left, caret.CenterPoint().Y + ALines * caret.Height()});
}

void TTextBox::ScrollToCaret() {
  const TRectF content = ContentRect();
  const TTextLayout& l = Layout();
  const TRectF caret = l.CaretRect(FService.CombinedCaret());
  // Room is kept at the right edge for the caret's width.
  const float right = content.Right - FCaret.Width();
  if (caret.Left > right) FScroll.X += caret.Left - right;
  if (caret.Left < content.Left) FScroll.X -= content.Left - caret.Left;
  if (!MultiLine()) {
    // No room left empty behind the text while it is wider than the box.
    const float textRight = l.PositionX(l.Length()) + FScroll.X;
    // The scroll is capped so that the end of the text is not pulled left of the right edge. Text
    // narrower than the box gets no horizontal scroll.
    FScroll.X = std::min(FScroll.X, std::max(0.0f, textRight - right));
  } else {
    if (caret.Bottom > content.Bottom) FScroll.Y += caret.Bottom - content.Bottom;
    if (caret.Top < content.Top) FScroll.Y -= content.Top - caret.Top;
  }
  // Neither scroll offset goes below 0.
  FScroll.X = std::max(FScroll.X, 0.0f);
  FScroll.Y = std::max(FScroll.Y, 0.0f);
}

void TTextBox::PlaceCaret() {
  const TRectF content = ContentRect();
  const TRectF caret = Layout().CaretRect(FService.CombinedCaret());
  FCaret.SetColor(ResultingFontColor());
  // The caret is kept inside the content area even when its position lies past the right edge.
  FCaret.Place({std::min(caret.Left, content.Right - FCaret.Width()), caret.Top}, caret.Height());
}

TRectF TTextBox::GetCaretRect() { return LocalToAbsolute(FCaret.Bounds()); }

// ---- Input method

void TTextBox::IMECommit(const std::string& AText, TTextRange AReplace) {
  if (FReadOnly) return;
  // Selecting the range first makes InsertText overwrite it, and the single-line and length rules
  // still apply.
  FService.Select(AReplace);
  InsertText(AText);
}

void TTextBox::IMEStateUpdated() {
  ScrollToCaret();
  PlaceCaret();
  Repaint();
}

// ---- Keys

bool TTextBox::HandleKey(uint16_t Key, TShiftState Shift) {
  // Command counts as Ctrl for these shortcuts.
  const bool ctrl = Shift.Contains(ssCtrl) || Shift.Contains(ssCommand);
  const bool shift = Shift.Contains(ssShift);
  const int caret = CaretPosition(), length = FService.Length();
  const TTextLayout& l = Layout();
  switch (Key) {
    case vk::Left:
      // Returning false leaves the key to the caller, as with Left at the start and no selection.
      if (caret == 0 && !HasSelection()) return false;
      // A negative word start is clamped to 0.
      MoveCaret(ctrl ? std::max(l.PreviousWordStart(caret), 0) : l.PreviousGrapheme(caret), shift);
      return true;
    case vk::Right: {
      if (caret == length && !HasSelection()) return false;
      const int next = ctrl ? l.NextWordStart(caret) : l.NextGrapheme(caret);
      // A negative next position means there is none, so the caret goes to the end.
      MoveCaret(next < 0 ? length : next, shift);
      return true;
    }
    case vk::Home:
      // Ctrl+Home, or Home in a single-line box, goes to the very start.
      MoveCaret(MultiLine() && !ctrl ? LinePosition(caret, false) : 0, shift);
      return true;
    case vk::End:
      MoveCaret(MultiLine() && !ctrl ? LinePosition(caret, true) : length, shift);
      return true;
    case vk::Up:
    case vk::Down:
      if (!MultiLine()) return false;
      MoveCaret(VerticalPosition(caret, Key == vk::Up ? -1 : 1), shift);
      return true;
    case vk::Back:
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret > 0 && !FReadOnly) {
        // Ctrl+Backspace deletes back to the previous word start.
        const int from = ctrl ? std::max(l.PreviousWordStart(caret), 0) : l.PreviousGrapheme(caret);
        FService.Replace({from, caret - from}, "");
        TextChanged(true);
      }
      return true;
    case vk::Delete:
      if (HasSelection()) {
        // Shift+Delete with a selection cuts, matching Shift+Insert for paste and Ctrl+Insert for
        // copy.
        if (shift && !ctrl) CutToClipboard();
        else DeleteSelection();
      } else if (caret < length && !FReadOnly) {
        const int next = ctrl ? l.NextWordStart(caret) : l.NextGrapheme(caret);
        const int to = next < 0 ? length : next;
        FService.Replace({caret, to - caret}, "");
        TextChanged(true);
      }
      return true;
    case vk::Insert:
      if (shift && !ctrl) PasteFromClipboard();
      else if (ctrl && !shift) CopyToClipboard();
      else return false;
      return true;
    case vk::Return:
      if (!MultiLine()) {
        // A single-line box fires any pending OnChange on Return.
        Change();
        return false;  // left to DialogKey
      }
      InsertText("\n");
      return true;
    default:
      break;
  }
  // Letter shortcuts need Ctrl or Command without Alt.
  if (!ctrl || Shift.Contains(ssAlt)) return false;
  switch (Key) {
    // Letter key codes run consecutively from vk::KeyA.
    case vk::KeyA + ('A' - 'A'): SelectAll(); return true;
    case vk::KeyA + ('C' - 'A'): CopyToClipboard(); return true;
    case vk::KeyA + ('X' - 'A'): CutToClipboard(); return true;
    case vk::KeyA + ('V' - 'A'): PasteFromClipboard(); return true;
    default: return false;
  }
}

void TTextBox::KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) {
  TStyledControl::KeyDown(Key, KeyChar, Shift);
  // A nonzero Key is a virtual key. A handled key is zeroed so that it goes no further.
  if (Key != 0) {
    if (HandleKey(Key, Shift)) Key = 0;
    return;
  }
  // A character: typed unless it is a control character or a Ctrl shortcut's.
  if (KeyChar < 0x20 || KeyChar == 0x7F) return;
  if ((Shift.Contains(ssCtrl) || Shift.Contains(ssCommand)) && !Shift.Contains(ssAlt)) return;
  std::string typed;
  rtl::AppendCodePoint(typed, KeyChar);
  InsertText(typed);
  // Clearing KeyChar marks the character as consumed.
  KeyChar = 0;
}

// ---- Mouse and focus

void TTextBox::MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  // A click ends any composition before the caret moves.
  FService.FinishComposition();
  const int pos = Layout().PositionAtPoint({X, Y});
  if (Shift.Contains(ssDouble)) {
    MoveCaret(pos, false);
    // A double-click selects the word under the pointer and does not start a drag selection.
    SelectWord();
    return;
  }
  MoveCaret(pos, Shift.Contains(ssShift));
  // Later MouseMove calls extend the selection until the left button is released.
  FSelecting = true;
}

void TTextBox::MouseMove(TShiftState Shift, float X, float Y) {
  TStyledControl::MouseMove(Shift, X, Y);
  if (FSelecting) MoveCaret(Layout().PositionAtPoint({X, Y}), true);
}

void TTextBox::MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) {
  TStyledControl::MouseUp(Button, Shift, X, Y);
  if (Button == TMouseButton::mbLeft) FSelecting = false;
}

void TTextBox::DoEnter() {
  TStyledControl::DoEnter();
  FCaret.SetVisible(true);
  PlaceCaret();
}

void TTextBox::DoExit() {
  // Composition and drag selection end and the caret hides before the base class handles the exit.
  FService.FinishComposition();
  FSelecting = false;
  FCaret.SetVisible(false);
  TStyledControl::DoExit();
  // Leaving the box fires OnChange if edits are pending.
  Change();
}

// ---- Look and painting

TFmxObject* TTextBox::GetStyleObject() { return FLook; }

void TTextBox::ApplyStyle() {
  // FLook is sized by hand to the control, here and in Resize.
  FLook->SetSize(Width(), Height());
}

void TTextBox::Resize() {
  FLook->SetSize(Width(), Height());
  ScrollToCaret();
  PlaceCaret();
  TStyledControl::Resize();
}

void TTextBox::Paint() {
  TCanvas& c = *Canvas();
  const float opacity = AbsoluteOpacity();
  const TMatrix matrix = c.Matrix();
  // The canvas matrix is restored after the look is drawn, so text and caret use the control's own
  // transform.
  FLook->DrawToCanvas(c, LocalRect(), opacity);
  c.SetMatrix(matrix);
  TCanvasStateGuard guard(c);
  // Text and caret are clipped to the inset area; the guard restores the clip afterwards.
  c.IntersectClipRect(ContentRect());
  PaintText(c, opacity);
  FCaret.Paint(c, opacity);
}

void TTextBox::PaintFrame(TCanvas& ACanvas, const TRectF& ARect, float AOpacity) {
  auto* canvas = dynamic_cast<TQtCanvas*>(&ACanvas);
  // The frame is drawn only on a Qt canvas in a scene; on any other canvas the background paints
  // nothing.
  if (!canvas || !canvas->InScene()) return;
  QStyleOptionFrame o;
  InitStyleOption(o, *this, ARect);
  // With the focus effect off, the frame is drawn as if unfocused.
  if (FDisableFocusEffect) o.state &= ~(QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange);
  o.state |= QStyle::State_Sunken;
  o.lineWidth = AppStyle().pixelMetric(QStyle::PM_DefaultFrameWidth, &o);
  o.midLineWidth = 0;
  AppStyle().drawPrimitive(QStyle::PE_PanelLineEdit, &o, &canvas->StylePainter(AOpacity));
}

void TTextBox::PaintText(TCanvas& C, float AOpacity) {
  const TTextLayout& l = Layout();
  // The selection is shown only while the box has focus and no composition is in progress.
  if (IsFocused() && HasSelection() && !FService.IsComposing()) {
    TCanvasStateGuard guard(C);
    C.SetFill(FSelectionFill);
    for (const TRectF& box : l.RegionForRange(FService.Selection())) C.FillRect(box, AOpacity);
  }
  // Disabled, the text takes the platform style's disabled text colour.
  FLayout.SetColor(AbsoluteEnabled()
                       ? ResultingFontColor()
                       : FromQColor(QApplication::palette().color(QPalette::Disabled, QPalette::Text)));
  FLayout.SetOpacity(AOpacity);
  FLayout.RenderLayout(C);
  if (FService.IsComposing()) {
    // The marked text is underlined until it is committed.
    TCanvasStateGuard guard(C);
    C.Stroke().SetKind(TBrushKind::Solid);
    C.Stroke().SetColor(ResultingFontColor());
    C.Stroke().SetThickness(1);
    // The marked text starts at the caret, and its length is counted in UTF-16 units like the
    // other positions.
    const int marked = int(rtl::Utf8ToUtf16(FService.MarkedText()).size());
    for (const TRectF& box : l.RegionForRange({CaretPosition(), marked}))
      C.DrawLine({box.Left, box.Bottom - 0.5f}, {box.Right, box.Bottom - 0.5f}, AOpacity);
  }
}

}  // namespace fmx
