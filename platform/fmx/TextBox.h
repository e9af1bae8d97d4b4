#pragma once
// TTextBox: what TEdit and TMemo share: a styled control that holds text in a text service,
// with a caret, a selection (mouse, Shift+keys), typing from character events and from the
// input method, Backspace, Delete, Home, End, Ctrl+A/C/X/V over the clipboard service, font
// and colour settings that the look overrides where StyledSettings say so, a focus effect,
// and a look of its own: a "background" style object whose picture can be cleared (the
// control is then transparent). Enter, Escape, Tab and F2 are left to DialogKey (a memo
// takes Enter). Positions count UTF-16 units; the text is UTF-8.
#include <memory>
#include <string>

#include "platform/fmx/Caret.h"
#include "platform/fmx/EditorValue.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/StyledControl.h"
#include "platform/fmx/TextLayout.h"
#include "platform/fmx/TextService.h"

namespace fmx {

class TStyleObject;

class TTextBox : public TStyledControl, public ITextInput, public ITextValue {
  QUV_CLASS(TTextBox, TStyledControl)
 public:
  static constexpr TAlphaColor DefaultSelectionColor = 0x802A8ADF;

  explicit TTextBox(rtl::TComponent* AOwner);
  ~TTextBox() override;

  // ---- Text
  std::string Text() const { return FService.Text(); }
  // A new text leaves no selection, keeps the caret where it fits and fires OnChangeTracking
  // and OnChange once; the same text fires nothing.
  void SetText(const std::string& AValue) override;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  int MaxLength() const { return FMaxLength; }  // in UTF-16 units; 0: no limit
  void SetMaxLength(int AValue) { FMaxLength = AValue < 0 ? 0 : AValue; }

  // ---- Caret and selection
  int CaretPosition() const { return FService.CaretPosition(); }
  void SetCaretPosition(int APos);  // clamped and kept off the inside of a grapheme
  int SelStart() const { return FService.Selection().Pos; }
  int SelLength() const { return FService.Selection().Length; }
  void SetSelStart(int APos) { SetCaretPosition(APos); }
  // Selects from SelStart on (the caret at its end).
  void SetSelLength(int ALength);
  std::string SelText() const { return FService.TextIn(FService.Selection()); }
  bool HasSelection() const { return FService.HasSelection(); }
  void SelectAll();
  void SelectWord();  // the word around the caret
  void GoToTextBegin() { SetCaretPosition(0); }
  void GoToTextEnd() { SetCaretPosition(FService.Length()); }
  void DeleteSelection();
  void ClearSelection() { DeleteSelection(); }
  // Inserts AText in place of the selection as typed text (refused past MaxLength).
  void InsertText(const std::string& AText);
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  TCaret& Caret() { return FCaret; }

  // ---- Text settings: the user's; where StyledSettings name an item, the look's wins
  TTextSettings& TextSettings() { return FTextSettings; }
  TFont& Font() { return FTextSettings.Font(); }
  TAlphaColor FontColor() const { return FTextSettings.FontColor(); }
  void SetFontColor(TAlphaColor AValue) { FTextSettings.SetFontColor(AValue); }
  TStyledSettings StyledSettings() const { return FStyledSettings; }
  void SetStyledSettings(TStyledSettings AValue);
  // The font and colour the text is drawn with.
  TFont ResultingFont() const;
  TAlphaColor ResultingFontColor() const;
  TBrush& SelectionFill() { return FSelectionFill; }
  // Off: the focused control's frame shows the platform style's focus look.
  bool DisableFocusEffect() const { return FDisableFocusEffect; }
  void SetDisableFocusEffect(bool AValue);

  // ---- Input hints
  TTextService& TextService() { return FService; }

  TNotifyEvent OnChange, OnChangeTracking, OnTyping;

  // ---- ITextValue ("Text" for an owner such as a grid's cell editing)
  ITextValue* TextValue() override { return this; }
  std::string GetText() const override { return Text(); }

  // ---- ITextInput
  TTextService& GetTextService() override { return FService; }
  TRectF GetCaretRect() override;
  void IMECommit(const std::string& AText, TTextRange AReplace) override;
  void IMEStateUpdated() override;

  // ---- Input
  void KeyDown(uint16_t& Key, char32_t& KeyChar, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void MouseMove(TShiftState Shift, float X, float Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, float X, float Y) override;
  void DoEnter() override;
  void DoExit() override;

 protected:
  // The line of an edit or the lines of a memo.
  virtual bool MultiLine() const = 0;
  // The rectangle the text lies in (the local rectangle less the frame and spacing).
  TRectF ContentRect() const;
  // Fires OnChange when the text changed since the last time.
  void Change();
  TFmxObject* GetStyleObject() override;
  void ApplyStyle() override;
  void Paint() override;
  void Resize() override;

 private:
  void TextChanged(bool ATyped);
  // Lays the displayed text out at the current scroll offset.
  const TTextLayout& Layout();
  int LinePosition(int APos, bool AEnd);  // start or end of APos's line
  int VerticalPosition(int APos, int ALines);
  void MoveCaret(int APos, bool AExtend);
  void ScrollToCaret();
  void PlaceCaret();
  // The background's picture: the platform style's edit panel and frame (with the focus
  // effect unless it is disabled).
  void PaintFrame(TCanvas& ACanvas, const TRectF& ARect, float AOpacity);
  void PaintText(TCanvas& ACanvas, float AOpacity);
  bool HandleKey(uint16_t Key, TShiftState Shift);

  TTextService FService{*this};
  TCaret FCaret;
  TTextLayout FLayout;
  TTextSettings FTextSettings;
  TStyledSettings FStyledSettings = AllStyledSettings;
  TBrush FSelectionFill{TBrushKind::Solid, DefaultSelectionColor};
  // The look: a style tree of this control's own (owned as a component), so that clearing
  // its background's picture changes no other control.
  TStyleObject* FLook = nullptr;
  TPointF FScroll;
  int FMaxLength = 0;
  bool FReadOnly = false, FDisableFocusEffect = false, FSelecting = false, FNeedChange = false;
};

}  // namespace fmx
