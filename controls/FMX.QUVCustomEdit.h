#pragma once
// The kit's single-line edit: TQUVFMXCustomEditEx holds one line of text in a text service
// (UTF-16 inside, UTF-8 at the interface), with a caret and a signed selection that stand on
// grapheme boundaries, word moves, the clipboard, a built-in context menu, input-method
// composition, a prompt and MaxLength. It scrolls by a first visible character; a long text
// is measured in pieces, again only where it changed, and only its visible part is drawn.
// Its look comes from the "editstyle" resource: "background" (drawn under the text),
// "content" (the text area, by its margins), "selection", "foreground", "prompt",
// "caretcolor", "font", "buttons" and "leftbuttons" (room for buttons), and the two selection
// points. Edit buttons go into a container of the edit's own; data-binding observers guard
// its edits.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Caret.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/LineLayout.h"
#include "platform/fmx/Menus.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/StyledControl.h"
#include "platform/fmx/TextLayout.h"
#include "platform/fmx/TextService.h"
#include "platform/fmx/TextSettingsInfo.h"
#include "platform/rtl/Observers.h"
#include "platform/rtti/Value.h"

namespace fmx {
class TSelectionPoint;
}

class TQUVFMXCustomEditEx;

enum class TQUVFMXSelectionMode : uint8_t { smNone, smTextSelection, smCursorPosChanging };

// The container of an edit's buttons (controls with the edit-button interface), laid over
// the style's "buttons" part; a button taken out of it makes the edit lay its buttons out
// again.
class TQUVFMXContentEdit : public fmx::TContent {
  QUV_CLASS(TQUVFMXContentEdit, fmx::TContent)
 public:
  using fmx::TContent::TContent;

 protected:
  void DoRemoveObject(fmx::TFmxObject* AObject) override;
};

// The edit's text settings (the platform's text-settings info) for an edit only; the edit
// hears of every recalculation first (DoChanged) and lays its line out after it.
class TEditSettingsInfo : public fmx::TTextSettingsInfo {
 public:
  // AOwner must be a TQUVFMXCustomEditEx or a descendant (EArgumentException otherwise).
  explicit TEditSettingsInfo(rtl::TObject* AOwner);

 protected:
  void DoBeforeCalculate() override;
  void DoCalculatedTextSettings() override;

 private:
  TQUVFMXCustomEditEx& FOwner;
  bool FReady = false;
};

class TQUVFMXCustomEditEx : public fmx::TStyledControl, public fmx::ITextInput {
  QUV_CLASS(TQUVFMXCustomEditEx, fmx::TStyledControl)
 public:
  static constexpr fmx::TAlphaColor DefaultSelectionColor = 0x802A8ADF;

  explicit TQUVFMXCustomEditEx(rtl::TComponent* AOwner);
  ~TQUVFMXCustomEditEx() override;

  // ---- Text (the committed text with the composition inserted)
  std::string Text() const { return GetText(); }
  virtual std::string GetText() const;
  virtual void SetText(const std::string& AValue);
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue);
  int MaxLength() const { return FMaxLength; }  // UTF-16 units; 0: no limit
  void SetMaxLength(int AValue) { FMaxLength = AValue < 0 ? 0 : AValue; }
  bool Password() const { return FPassword; }
  void SetPassword(bool AValue);
  bool KillFocusByReturn() const { return FKillFocusByReturn; }
  void SetKillFocusByReturn(bool AValue) { FKillFocusByReturn = AValue; }
  // Shown while the text is empty, when the style has a "prompt" part.
  const std::string& TextPrompt() const { return FTextPrompt; }
  void SetTextPrompt(const std::string& AValue);
  fmx::TImeMode ImeMode() const { return FImeMode; }
  void SetImeMode(fmx::TImeMode AValue);
  fmx::TVirtualKeyboardType KeyboardType() const { return FTextService.KeyboardType(); }
  void SetKeyboardType(fmx::TVirtualKeyboardType AValue) { FTextService.SetKeyboardType(AValue); }
  fmx::TReturnKeyType ReturnKeyType() const { return FTextService.ReturnKeyType(); }
  void SetReturnKeyType(fmx::TReturnKeyType AValue) { FTextService.SetReturnKeyType(AValue); }

  // ---- Caret and selection (UTF-16 positions)
  int CaretPosition() const { return FTextService.CaretPosition(); }
  void SetCaretPosition(int AValue);
  int SelStart() const;
  void SetSelStart(int AValue);
  int SelLength() const { return FSelLength < 0 ? -FSelLength : FSelLength; }
  void SetSelLength(int AValue);
  std::string SelText() const;
  bool HasSelection() const { return SelLength() > 0; }
  void SelectAll();
  void SelectWord();
  void ResetSelection();
  void ClearSelection() { DeleteSelection(); }
  void DeleteSelection();
  void GoToTextBegin() { SetCaretPosition(0); }
  void GoToTextEnd() { SetCaretPosition(TextLength()); }
  // Replaces the selection by AText as typed text.
  void InsertText(const std::string& AText);
  void CopyToClipboard();
  void CutToClipboard();
  // Takes the clipboard's text, when editable, through PasteText.
  void PasteFromClipboard();
  // The x of a position in local coordinates, as hit testing maps it.
  float GetCharX(int APos);
  virtual fmx::TRectF ContentRect() const;
  fmx::TCaret& Caret() { return FCaret; }
  fmx::TBrush& SelectionFill() { return FSelectionFill; }
  // The first character drawn, 1-based.
  int FirstVisibleChar() const { return FFirstVisibleChar; }
  float LineTop() const { return FLineTop; }
  float LineHeight() const { return FLineHeight; }
  // Opens the built-in menu (or the user's PopupMenu) at a screen point.
  virtual void ShowContextMenu(fmx::TPointF AScreenPoint);
  fmx::TPopupMenu* EditPopupMenu() const { return FEditPopupMenu; }
  // On: misspelt words (those the platform's spell checker has suggestions for) are
  // underlined, and the menu offers the suggestions for the word under the pointer. Never
  // on a password edit.
  bool CheckSpelling() const { return FCheckSpelling; }
  void SetCheckSpelling(bool AValue);
  // The misspelt words' boxes in text coordinates (x from the text's start).
  const std::vector<fmx::TRectF>& SpellingRegions();
  // Off: the style's "background" part is not drawn (the parent's fill shows through).
  void SetBackgroundVisible(bool AValue);

  // ---- Text settings
  TEditSettingsInfo& TextSettingsInfo() { return *FTextSettingsInfo; }
  fmx::TTextSettings& TextSettings() { return FTextSettingsInfo->TextSettings(); }
  fmx::TTextSettings& DefaultTextSettings() { return FTextSettingsInfo->DefaultTextSettings(); }
  const fmx::TTextSettings& ResultingTextSettings() const {
    return FTextSettingsInfo->ResultingTextSettings();
  }
  fmx::TStyledSettings StyledSettings() const { return FTextSettingsInfo->StyledSettings(); }
  void SetStyledSettings(fmx::TStyledSettings AValue) { FTextSettingsInfo->SetStyledSettings(AValue); }
  fmx::TFont& Font() { return TextSettings().Font(); }
  fmx::TAlphaColor FontColor() const { return FTextSettingsInfo->ResultingTextSettings().FontColor(); }
  void SetFontColor(fmx::TAlphaColor AValue) { TextSettings().SetFontColor(AValue); }

  fmx::TNotifyEvent OnChange, OnChangeTracking, OnTyping;

  // ---- ITextInput
  fmx::TTextService& GetTextService() override { return FTextService; }
  fmx::TRectF GetCaretRect() override;
  void IMECommit(const std::string& AText, fmx::TTextRange AReplace) override;
  void IMEStateUpdated() override;

  // ---- Input
  void KeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  void MouseDown(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void MouseMove(fmx::TShiftState Shift, float X, float Y) override;
  void MouseUp(fmx::TMouseButton Button, fmx::TShiftState Shift, float X, float Y) override;
  void DoEnter() override;
  void DoExit() override;
  std::string GetDefaultStyleLookupName() const override { return "editstyle"; }

  // Runs when the resulting text settings change.
  virtual void DoChanged();

  // ---- Buttons: an object with the edit-button interface goes into the buttons container
  // (and takes the arrow cursor); the items are the container's children.
  TQUVFMXContentEdit* ButtonsContent() const { return FButtonsContent; }
  int ItemsCount() const { return FButtonsContent->ChildrenCount(); }
  fmx::TFmxObject* Items(int AIndex) const { return FButtonsContent->Children(AIndex); }

  // ---- Data binding: edit-link and control-value observers only.
  rtti::TValue GetData() const { return rtti::TValue(Text()); }
  // Empty: no text; a notify event (rtti::TValue::FromMethod): the new OnChange; anything
  // else: its text form.
  void SetData(const rtti::TValue& AValue);

  // ---- Gestures and touch handles
  void CMGesture(const fmx::TGestureEventInfo& EventInfo, bool& Handled) override;
  TQUVFMXSelectionMode SelectionMode() const { return FSelectionMode; }
  // The edit's own selection handles, made when its style has "leftselectionpoint" and
  // "rightselectionpoint" parts (nullptr otherwise).
  fmx::TSelectionPoint* LeftSelectionPoint() const { return FLeftSelPt; }
  fmx::TSelectionPoint* RightSelectionPoint() const { return FRightSelPt; }

  // ---- Spell checking of the word at the caret
  bool IsCurrentWordWrong();
  std::vector<std::string> GetListOfPrepositions();
  // Marks the word at the caret (its box in content coordinates; the caret hides).
  void HighlightSpell();
  void HideHighlightSpell();
  const fmx::TRectF& SpellHighlightRect() const { return FSpellHighlightRect; }
  // Replaces the word at the caret by AWord; the caret goes behind it.
  void Spell(const std::string& AWord);

 protected:
  virtual void Change();
  virtual void DoChangeTracking();
  virtual void SetTextInternal(const std::string& AValue);
  // The edit's own handling of a key, after OnKeyDown (which may have eaten it).
  virtual void EditKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift);
  virtual void DoTyping();
  virtual void SetInputSupport(bool AValue);
  virtual void RealignContent();
  // Lays the buttons container over the style's "buttons" part, as wide as its buttons.
  virtual void RealignButtonsContainer();
  virtual void UpdatePopupMenuItems();
  // Puts the first line of AText in place of the selection, cut to MaxLength, through
  // SetText; every paste (keys, menu) lands here.
  virtual void PasteText(const std::string& AText);
  bool InputSupport() const { return FInputSupport; }
  int TextLength() const { return FTextService.Length(); }

  void ApplyStyle() override;
  void FreeStyle() override;
  void Paint() override;
  void Resize() override;
  void DoAddObject(fmx::TFmxObject* AObject) override;
  void DoInsertObject(int AIndex, fmx::TFmxObject* AObject) override;
  bool CanObserve(int AID) const override;
  void ObserverAdded(int AID, const std::shared_ptr<rtl::IObserver>& AObserver) override;
  // Before an edit: asks the edit link to begin (a refusal resets it: False) and tells the
  // observers the value is being modified.
  bool ObserversBeforeEdit();
  // The link and the control value observer hear that the value is being modified.
  void ObserversModified();
  // The edit link's and the control value observer's part of a key; False: the key is eaten.
  bool ObserversKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift);
  // The value is taken: the edit link writes it and the control value observer hears of it.
  void ObserversUpdate();

 private:
  friend class TEditSettingsInfo;
  friend class TQUVFMXContentEdit;
  void SettingsChanged();
  // The whole text (with the composition) in the resulting font, measured again only where
  // it changed.
  const fmx::TLineLayout& Layout();
  float TextX(int APos);  // x of a position in Layout(), or in the password's cells
  void PutText(const std::u16string& AUnits);
  void SetTextUnits(const std::u16string& AUnits);
  void InsertUnits(const std::u16string& AUnits);
  // The first position up to AUpTo whose x is at least X.
  int FirstPositionFrom(float X, int AUpTo);
  void UpdateFirstVisibleChar();
  void UpdateCaretPoint();
  void ClearSelectionState();
  int SnapEnd(int APos);  // a selection end: the boundary at or after APos
  int PositionAt(float X);
  void DeleteRange(int AFrom, int ATo);
  bool HandleKey(uint16_t Key, fmx::TShiftState Shift);
  void PaintBackground(fmx::TCanvas& ACanvas, float AOpacity);
  void PaintContent(fmx::TCanvas& ACanvas, float AOpacity);
  void CreatePopupMenu();
  // Puts the suggestions for the misspelt word at ALocal on top of the built-in menu.
  void AddSpellSuggestions(fmx::TPointF ALocal);
  void PaintSpelling(fmx::TCanvas& ACanvas, float AOpacity);
  float PasswordCell() const;
  // The right and left buttons' widths the content leaves room for.
  float ButtonsWidth() const;
  float LeftButtonsWidth() const;
  // The parts beyond the text area: buttons layouts, caret colour, font, touch handles.
  void ApplyEditParts();
  void FreeEditParts();
  void DeleteSelectionChecked();
  void MakeSelectionPoints(fmx::TFmxObject* ALeftPart);
  // A desktop style shows selection handles only while touch is in use: they and their bars
  // show while the current selection is one a touch made (a double tap or a handle drag).
  void MarkTouchSelection();
  bool HasTouchSelection();
  void UpdateSelectionPoints();
  void TrackSelectionPoint(bool ALeft, float X);
  void PaintSelectionBars(fmx::TCanvas& ACanvas, float AOpacity);
  fmx::TTextRange CurrentWord();

  fmx::TTextService FTextService{*this};
  bool FReadOnly = false;
  int FSelStart = 0, FSelLength = 0;
  int FMaxLength = 0;
  int FFirstVisibleChar = 1;
  float FInvisibleTextWidth = 0;
  TQUVFMXSelectionMode FSelectionMode = TQUVFMXSelectionMode::smNone;
  bool FPassword = false;
  bool FTyping = false;
  fmx::TBrush FSelectionFill{fmx::TBrushKind::Solid, DefaultSelectionColor};
  fmx::TImeMode FImeMode = fmx::TImeMode::imDontCare;
  std::unique_ptr<TEditSettingsInfo> FTextSettingsInfo;
  fmx::TFmxObject* FContent = nullptr;
  fmx::TText* FPrompt = nullptr;
  fmx::TFmxObject* FBackground = nullptr;
  float FTextHeight = 0, FLineHeight = 0, FLineTop = 0;
  bool FInputSupport = true;
  bool FKillFocusByReturn = false;
  fmx::TLineLayout FTextLayout;
  std::u16string FCharsBuffer;
  fmx::TCaret FCaret;
  fmx::TPopupMenu* FEditPopupMenu = nullptr;
  bool FNeedChange = false;
  bool FBackgroundVisible = true;
  bool FCheckSpelling = false, FUpdateSpelling = false;
  fmx::IFMXSpellCheckerService* FSpellService = nullptr;
  std::vector<fmx::TRectF> FSpellingRegions;
  std::vector<fmx::TMenuItem*> FSpellMenuItems;
  std::string FTextPrompt;
  TQUVFMXContentEdit* FButtonsContent = nullptr;
  fmx::TControl* FLeftLayout = nullptr;
  fmx::TControl* FButtonsLayout = nullptr;
  fmx::TSelectionPoint* FLeftSelPt = nullptr;
  fmx::TSelectionPoint* FRightSelPt = nullptr;
  bool FTouchSelection = false;
  int FTouchSelStart = 0, FTouchSelLength = 0;  // the selection the touch made
  bool FSaveReadOnly = false;
  fmx::TRectF FSpellHighlightRect;
  fmx::TBrush FSpellFill{fmx::TBrushKind::Solid, 0xFFFF0000};
};

// Publishes the edit's properties; no code of its own.
class TQUVFMXCustomEdit : public TQUVFMXCustomEditEx {
  QUV_CLASS(TQUVFMXCustomEdit, TQUVFMXCustomEditEx)
 public:
  using TQUVFMXCustomEditEx::TQUVFMXCustomEditEx;
};
