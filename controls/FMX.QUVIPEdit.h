#pragma once
// TQUVFMXIPEdit: an IPv4, IPv6 or MAC address as a row of typed edits, one per field, with a
// separator label between neighbours, on the fill and frame of the kit's base control.
// IPAddress is the whole text; a change in any field is reported through OnChange with the
// address edit as the sender. Typing moves between the fields: a full field or a typed
// separator goes on to the next one, Left and Right at a field's ends go across.
#include <cstdint>
#include <string>
#include <vector>

#include "controls/FMX.QUVBaseControl.h"
#include "controls/FMX.QUVEdit.h"
#include "platform/fmx/StdCtrls.h"

enum class TQUVFMXIPAddressType : uint8_t { IPv4, IPv6, Mac };
enum class TQUVFMXNumericInputMode : uint8_t { Numbers, Hex };

class TQUVFMXIPEdit : public TQUVFMXBaseControl {
  QUV_CLASS(TQUVFMXIPEdit, TQUVFMXBaseControl)
 public:
  static constexpr int MaxFields = 8;

  explicit TQUVFMXIPEdit(rtl::TComponent* AOwner);
  ~TQUVFMXIPEdit() override;

  std::string Version() const;
  void SetVersion(const std::string&) {}

  // The fields' texts joined by the type's separator (what the user sees).
  std::string IPAddress() const;
  // A value other than the one last set is stored and split into the fields again. Never
  // throws: a text the fields cannot show leaves them reading differently.
  void SetIPAddress(const std::string& AValue);
  TQUVFMXIPAddressType IPAddressType() const { return FIPAddressType; }
  void SetIPAddressType(TQUVFMXIPAddressType AValue);
  fmx::TFont& Font() { return FFont; }
  void SetFont(const fmx::TFont& AValue);
  fmx::TAlphaColor FontColor() const { return FFontColor; }
  void SetFontColor(fmx::TAlphaColor AValue);

  // The field edits and separator labels (index = field number).
  TQUVFMXEdit* Field(int AIndex) const { return FOctets.at(size_t(AIndex)); }
  fmx::TLabel* SeparatorLabel(int AIndex) const { return FOctetLbls.at(size_t(AIndex)); }
  int FieldCount() const { return FNumOctets; }

  void SetAdaptToStyle(bool Value) override;
  fmx::TNotifyEvent OnChange;

 protected:
  void Resize() override;
  void ApplyDefaultStyle() override;
  void ApplyBackgroundFill(const fmx::TBrush& AFill) override;
  void ApplyBackgroundStroke(const fmx::TStrokeBrush& AStroke) override;

 private:
  // Places and sizes the fields and labels; the texts stay.
  void LayoutFields();
  // Splits the stored address text into the fields.
  void FillFields();
  std::string Extend(const std::string& APart) const;
  void FieldKeyDown(TQUVFMXEdit& AField, uint16_t& Key, char32_t& KeyChar);
  void FieldKeyUp(TQUVFMXEdit& AField, uint16_t Key);
  void FocusField(int AIndex, bool AAtEnd);

  bool FBlockUpdate = false;
  std::vector<TQUVFMXEdit*> FOctets;
  std::vector<fmx::TLabel*> FOctetLbls;
  int FOctetLen = 3;
  int FNumOctets = 4;
  TQUVFMXNumericInputMode FMode = TQUVFMXNumericInputMode::Numbers;
  char FSeparator = '.';
  std::string FEMP = "0";
  std::string FIPAddress;
  TQUVFMXIPAddressType FIPAddressType = TQUVFMXIPAddressType::IPv4;
  fmx::TFont FFont;
  fmx::TAlphaColor FFontColor = 0xFF000000;
  // The field whose last key-down was a character, and its text before it.
  TQUVFMXEdit* FCharField = nullptr;
  std::string FTextBeforeChar;
};
