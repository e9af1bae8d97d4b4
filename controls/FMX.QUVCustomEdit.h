#pragma once
// The kit's single-line edit: TQUVFMXCustomEditEx holds one line of text in a text service
// (UTF-16 inside, UTF-8 at the interface), with a caret and a signed selection that stand on
// grapheme boundaries, word moves, the clipboard, a built-in context menu, input-method
// composition, a prompt and MaxLength. It scrolls by a first visible character; a long text
// is measured in pieces, again only where it changed, and only its visible part is drawn.
// Its look comes from the "editstyle" resource: "background" (drawn under the text),
// "content" (the text area, by its margins), "selection", "foreground" and "prompt".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/fmx/Caret.h"
#include "platform/fmx/Graphics.h"
#include "platform/fmx/LineLayout.h"
#include "platform/fmx/Menus.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/Shapes.h"
#include "platform/fmx/StyledControl.h"
#include "platform/fmx/TextLayout.h"
#include "platform/fmx/TextService.h"

class TQUVFMXCustomEditEx;

enum class TQUVFMXSelectionMode : uint8_t { smNone, smTextSelection, smCursorPosChanging };

// The edit's text settings: the defaults the style gives, the user's, and the resulting ones
// (the user's where StyledSettings leave them to the user, else the defaults).
class TEditSettingsInfo {
 public:
  // AOwner must be a TQUVFMXCustomEditEx or a descendant (EArgumentException otherwise).
  explicit TEditSettingsInfo(rtl::TObject* AOwner);
  fmx::TTextSettings& DefaultTextSettings() { return FDefault; }
  fmx::TTextSettings& TextSettings() { return FUser; }
  const fmx::TTextSettings& ResultingTextSettings() const { return FResulting; }
  fmx::TStyledSettings StyledSettings() const { return FStyled; }
  void SetStyledSettings(fmx::TStyledSettings AValue);
  // Works the resulting settings out again; the edit hears of it first (DoChanged).
  void RecalculateResulting();

 private:
  TQUVFMXCustomEditEx& FOwner;
  fmx::TTextSettings FDefault, FUser, FResulting;
  fmx::TStyledSettings FStyled = fmx::AllStyledSettings;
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

 protected:
  virtual void Change();
  virtual void DoChangeTracking();
  virtual void SetTextInternal(const std::string& AValue);
  // The edit's own handling of a key, after OnKeyDown (which may have eaten it).
  virtual void EditKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift);
  virtual void DoTyping();
  virtual void SetInputSupport(bool AValue);
  virtual void RealignContent();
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

 private:
  friend class TEditSettingsInfo;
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
};

// Publishes the edit's properties; no code of its own.
class TQUVFMXCustomEdit : public TQUVFMXCustomEditEx {
  QUV_CLASS(TQUVFMXCustomEdit, TQUVFMXCustomEditEx)
 public:
  using TQUVFMXCustomEditEx::TQUVFMXCustomEditEx;
};
