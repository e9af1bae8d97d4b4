#pragma once
// The typed edit TQUVFMXEdit: the kit's single-line edit with an edit type that filters typed
// characters and pasted texts, keeps numbers in a fixed format (precision, thousand
// separators, money, hexadecimal), converts letter case, limits the integer digits, toggles
// a minus sign and shows a grey empty text while empty and unfocused; with the character
// routines its types use. Separators are the fixed format settings' ("," and ".").
#include <cstdint>
#include <string>
#include <vector>

#include "controls/FMX.QUVCustomEdit.h"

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

// The settings of the auto-complete lookup list; the list itself is built on top of this.
class TLookupSettings {
 public:
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue) { FEnabled = AValue; }
  bool History() const { return FHistory; }
  void SetHistory(bool AValue) { FHistory = AValue; }
  // The entries the list offers.
  std::vector<std::string>& DisplayList() { return FDisplayList; }

 private:
  bool FEnabled = false, FHistory = false;
  std::vector<std::string> FDisplayList;
};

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
  bool CanEditObserve() const { return FCanEditObserve; }
  void SetCanEditObserve(bool AValue) { FCanEditObserve = AValue; }

  bool Modified() const { return FIsModified; }
  void SetModified(bool AValue);
  double FloatValue();
  void SetFloatValue(double AValue);
  int32_t IntValue();
  void SetIntValue(int32_t AValue);

  void SetText(const std::string& AValue) override;
  void KeyUp(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
  void DoEnter() override;
  void DoExit() override;
  std::string GetDefaultStyleLookupName() const override { return "Editstyle"; }

 protected:
  void EditKeyDown(uint16_t& Key, char32_t& KeyChar, fmx::TShiftState Shift) override;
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

  TQUVEditType FEditType = TQUVEditType::etString;
  std::string FValidChars;
  std::string FEmptyText;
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
