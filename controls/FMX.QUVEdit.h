#pragma once
// The typed edit TQUVFMXEdit: the kit's single-line edit with an edit type that filters typed
// characters and pasted texts, keeps numbers in a fixed format (precision, thousand
// separators, money, hexadecimal), converts letter case, limits the integer digits, toggles
// a minus sign and shows a grey empty text while empty and unfocused; with the character
// routines its types use. Separators are the fixed format settings' ("," and ".").
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/FMX.QUVCustomEdit.h"
#include "platform/fmx/ListBox.h"
#include "platform/fmx/Popup.h"
#include "platform/fmx/StdCtrls.h"
#include "platform/rtl/StringList.h"

enum class TQUVEditType : uint8_t {
  etString, etNumeric, etSignedNumeric, etFloat, etSignedFloat, etUppercase, etMixedCase,
  etLowerCase, etMoney, etHex, etAlphaNumeric, etValidChars
};
enum class TPrecisionDisplay : uint8_t { pdNormal, pdShortest };

// 0: digits only; 1: digits with "." and "," in number form; 5: letters and digits; 2: other.
int IsType(const std::string& AText);
// One of the 16 characters after which ShiftCase starts a capital.
bool CheckTerminator(char32_t AChar);
// Capitals after terminators and in "Mc", "Mac", " II", " III"; every other letter small.
std::string ShiftCase(const std::string& AText);
std::string StripThousandSep(const std::string& AText);
int CharVal(char32_t AChar);  // one hexadecimal digit; 0 for anything else
// The digits from the right in 32-bit arithmetic that wraps (the last eight digits count).
int32_t HexToInt(const std::string& AText);
int32_t ValStr(const std::string& AText);  // 0 when not a whole number
// Without the first carriage return, the first line feed and the first vertical tab.
std::string CleanString(std::string AText);

// The settings of the lookup list: the entries offered (kept sorted, duplicates ignored), the
// values paired with them by index, and how the list matches, measures and takes an entry.
class TLookupSettings : public rtl::TPersistent {
  QUV_CLASS(TLookupSettings, rtl::TPersistent)
 public:
  TLookupSettings();

  rtl::TStringList& DisplayList() { return FDisplayList; }
  void SetDisplayList(const rtl::TStringList& AValue) { FDisplayList.Assign(AValue); }
  rtl::TStringList& ValueList() { return FValueList; }
  void SetValueList(const rtl::TStringList& AValue) { FValueList.Assign(AValue); }
  int DisplayCount() const { return FDisplayCount; }
  void SetDisplayCount(int AValue) { FDisplayCount = AValue; }
  fmx::TAlphaColor Color() const { return FColor; }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  int NumChars() const { return FNumChars; }
  void SetNumChars(int AValue) { if (AValue >= 1) FNumChars = AValue; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool AValue) { FCaseSensitive = AValue; }
  bool History() const { return FHistory; }
  void SetHistory(bool AValue) { FHistory = AValue; }
  bool Multi() const { return FMulti; }
  void SetMulti(bool AValue) { FMulti = AValue; }
  char32_t Separator() const { return FSeparator; }
  void SetSeparator(char32_t AValue) { FSeparator = AValue; }
  bool AcceptOnTab() const { return FAcceptOnTab; }
  // 0: computed from the matches.
  int Width() const { return FWidth; }
  void SetWidth(int AValue) { FWidth = AValue; }
  int Height() const { return FHeight; }
  void SetHeight(int AValue) { FHeight = AValue; }

  // Copies another TLookupSettings; any other source is ignored.
  void Assign(rtl::TPersistent* Source) override;

 private:
  rtl::TStringList FDisplayList, FValueList;
  int FDisplayCount = 4;
  fmx::TAlphaColor FColor = fmx::TAlphaColors::White;
  bool FEnabled = false;
  int FNumChars = 2;
  bool FCaseSensitive = false, FHistory = false, FMulti = false;
  char32_t FSeparator = ';';
  bool FAcceptOnTab = false;
  int FWidth = 0, FHeight = 0;
};

// The lookup list box: rows 12 high; Color, when not white, fills its background.
class TListBoxTab : public fmx::TListBox {
  QUV_CLASS(TListBoxTab, fmx::TListBox)
 public:
  static constexpr fmx::TAlphaColor DefaultColor = fmx::TAlphaColors::White;
  using fmx::TListBox::TListBox;
  bool HandleTab() const { return FHandleTab; }
  void SetHandleTab(bool AValue) { FHandleTab = AValue; }
  fmx::TAlphaColor Color() const { return FColor; }
  void SetColor(fmx::TAlphaColor AValue);

 protected:
  void Paint() override;

 private:
  bool FHandleTab = false;
  fmx::TAlphaColor FColor = DefaultColor;
};

// The value a taken entry puts into the edit; a handler may change it.
using TLookupSelectEvent = std::function<void(fmx::TFmxObject* Sender, std::string& Value)>;
// The same with the entry's index in the display list.
using TLookupIndexSelectEvent = std::function<void(fmx::TFmxObject* Sender, int Index, std::string& Value)>;

class TQUVFMXEdit : public TQUVFMXCustomEdit {
  QUV_CLASS(TQUVFMXEdit, TQUVFMXCustomEdit)
 public:
  static constexpr fmx::TAlphaColor EmptyTextColor = 0xFFC0C0C0;

  explicit TQUVFMXEdit(rtl::TComponent* AOwner);

  std::string Version() const;
  void SetVersion(const std::string&) {}

  TQUVEditType EditType() const { return FEditType; }
  void SetEditType(TQUVEditType AValue);
  const std::string& EmptyText() const { return FEmptyText; }
  void SetEmptyText(const std::string& AValue);
  const std::string& ValidChars() const { return FValidChars; }
  void SetValidChars(const std::string& AValue) { FValidChars = AValue; }
  bool AllowNumericNullValue() const { return FAllowNumericNullValue; }
  void SetAllowNumericNullValue(bool AValue) { FAllowNumericNullValue = AValue; }
  bool AutoThousandSeparator() const { return FAutoThousandSeparator; }
  void SetAutoThousandSeparator(bool AValue);
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool AValue) { FAutoComplete = AValue; }
  bool FullTextSearch() const { return FFullTextSearch; }
  void SetFullTextSearch(bool AValue) { FFullTextSearch = AValue; }
  int16_t LengthLimit() const { return FLengthLimit; }
  void SetLengthLimit(int16_t AValue) { FLengthLimit = AValue; }
  int16_t Precision() const { return FPrecision; }
  void SetPrecision(int16_t AValue);
  TPrecisionDisplay PrecisionDisplay() const { return FPrecisionDisplay; }
  void SetPrecisionDisplay(TPrecisionDisplay AValue);
  TLookupSettings& Lookup() { return FLookup; }
  void SetLookup(TLookupSettings& AValue) { FLookup.Assign(&AValue); }
  bool CanEditObserve() const { return FCanEditObserve; }
  void SetCanEditObserve(bool AValue) { FCanEditObserve = AValue; }

  bool Modified() const { return FIsModified; }
  void SetModified(bool AValue);
  double FloatValue();
  void SetFloatValue(double AValue);
  int32_t IntValue();
  void SetIntValue(int32_t AValue);

  // ---- Lookup list (opens while typing when Lookup().Enabled())
  fmx::TPopup* LookupList() const { return FLookupList; }
  TListBoxTab* LookupListbox() const { return FLookupListBox; }
  // Fills the list with the entries matching the text typed and opens or closes it.
  void UpdateLookup();
  // Takes the selected entry (or its paired value) into the text and closes the list.
  void DoneLookup();
  void CloseLookup();
  // Completes the text with the first display-list entry it starts and selects the tail.
  void UpdateAutoComplete();
  TLookupSelectEvent OnLookupSelect;
  TLookupIndexSelectEvent OnLookupIndexSelect;

  void SetText(const std::string& AValue) override;
  void KeyUp(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;
  std::string GetDefaultStyleLookupName() const override { return "Editstyle"; }

 protected:
  void EditKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  // Off (CanEditObserve False): no observer at all.
  bool CanObserve(int AID) const override {
    return FCanEditObserve && TQUVFMXCustomEdit::CanObserve(AID);
  }
  void PasteText(const std::string& AText) override;
  void Paint() override;

 private:
  bool IsFloatType() const;
  // The empty value and the formats of steps 1 to 4 of the text setter.
  std::string FormatValue(const std::string& AValue) const;
  // The base's text setter (events, no selection) and Modified off.
  void SetTextUnformatted(const std::string& AValue);
  // Kept or eaten by the type; a kept character may be converted.
  bool FilterChar(char32_t& AChar, fmx::TShiftState Shift) const;
  // The pasted text as the type accepts it; false: refused.
  bool AcceptPaste(std::string& AText) const;
  bool IntegerDigitsFull() const;
  void ToggleSign();
  // Groups a money text's integer digits, keeps its fraction, moves the caret by the growth.
  void AutoSeparators();
  std::string FixedFormat(double AValue) const;
  std::string GroupedFormat(double AValue) const;
  bool EmptyTextShown() const;
  bool LookupOpen() const { return FLookupList->IsOpen(); }
  // The text the lookup matches: all of it, or with Multi the part after the last separator.
  std::string LookupSearchText() const;
  bool LookupStarts(const std::string& AEntry, const std::string& ASearch) const;

  TQUVEditType FEditType = TQUVEditType::etString;
  std::string FValidChars;
  std::string FEmptyText;
  fmx::TPopup* FLookupList;
  TListBoxTab* FLookupListBox;
  TLookupSettings FLookup;
  bool FIsModified = false;
  int16_t FLengthLimit = 0;
  bool FFullTextSearch = false;
  bool FAutoThousandSeparator = true;
  int16_t FPrecision = 0;
  TPrecisionDisplay FPrecisionDisplay = TPrecisionDisplay::pdNormal;
  bool FAllowNumericNullValue = false;
  bool FAutoComplete = false;
  bool FCanEditObserve = true;
};

// The popup of the edit with button; Escape or a press outside closes it.
class TQUVFMXEditPopup : public fmx::TPopup {
  QUV_CLASS(TQUVFMXEditPopup, fmx::TPopup)
 public:
  using fmx::TPopup::TPopup;
};

class TQUVFMXBitmap;

// The typed edit with a small drop-down button at its right end that opens a popup holding
// PopupControl (the button's part is made when the edit's style has none: 16 wide, with the
// picture Bitmap 2 inside each edge).
class TQUVFMXEditBtn : public TQUVFMXEdit {
  QUV_CLASS(TQUVFMXEditBtn, TQUVFMXEdit)
 public:
  static constexpr float ButtonWidth = 16;
  static constexpr float PopupWidth = 240, PopupHeight = 160;

  explicit TQUVFMXEditBtn(rtl::TComponent* AOwner);
  ~TQUVFMXEditBtn() override;

  // The button's picture (copied in); a down arrow by default.
  fmx::TBitmap& Bitmap() { return *FBitmap; }
  void SetBitmap(const fmx::TBitmap& AValue);
  fmx::TControl* PopupControl() const { return FPopupControl; }
  // The popup takes the control's size and, outside the designer, holds it client-aligned.
  void SetPopupControl(fmx::TControl* AValue);
  bool ModalPopup() const { return FModalPopup; }
  void SetModalPopup(bool AValue) { FModalPopup = AValue; }
  TQUVFMXEditPopup* Popup() const { return FPopup; }
  fmx::TButton* Button();
  TQUVFMXBitmap* ButtonBitmap();

  // Opens the popup, or closes it when open; nothing without a PopupControl. A modal
  // drop-down returns once the popup has closed or the popup, its control or the edit went.
  virtual void DropDown();
  // The text area leaves room for the button.
  fmx::TRectF ContentRect() const override;

  fmx::TNotifyEvent OnButtonClick;

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;
  void EditKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  fmx::TFmxObject* GetStyleObject() override;
  void ApplyStyle() override;
  void DoInsertObject(int AIndex, fmx::TFmxObject* AObject) override;

 private:
  void ButtonClicked();
  void MakeButton();
  bool FBlockDropDown = false;
  TQUVFMXEditPopup* FPopup;
  fmx::TButton* FButton = nullptr;
  TQUVFMXBitmap* FButtonBitmap = nullptr;
  fmx::TControl* FPopupControl = nullptr;
  std::unique_ptr<fmx::TBitmap> FBitmap;
  bool FModalPopup = false;
  bool FAcceptChild = false;  // only while the edit puts its own parts in
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};
