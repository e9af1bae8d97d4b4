// The placeholder language of the logger: column formats and the texts of an entry.
#include <array>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace {

using rtti::TValue;

// The text between the first and the second double quote of a spec.
std::string QuotedPart(std::string_view ASpec) {
  size_t first = ASpec.find('"');
  if (first == std::string_view::npos) return {};
  size_t second = ASpec.find('"', first + 1);
  if (second == std::string_view::npos) return {};
  return std::string(ASpec.substr(first + 1, second - first - 1));
}

std::string FormatSize(std::string_view AUnit, std::string_view ANumberFormat, long double ASize) {
  static constexpr std::array<std::string_view, 5> kUnits = {"Bytes", "KB", "MB", "GB", "TB"};
  if (ASize <= -1) return {};
  size_t index = 0;
  if (AUnit.empty()) {
    while (ASize >= 1024 && index + 1 < kUnits.size()) {
      ASize /= 1024;
      ++index;
    }
  } else {
    for (size_t i = 1; i < kUnits.size(); ++i)
      if (rtl::SameText(AUnit, kUnits[i])) index = i;
    for (size_t i = 0; i < index; ++i) ASize /= 1024;
  }
  std::string number = index == 0 ? rtl::FloatToStr(double(ASize))
                                   : rtl::FormatFloat(ANumberFormat.empty() ? "0.00" : ANumberFormat, double(ASize));
  return number + " " + std::string(kUnits[index]);
}

std::string SizeText(std::string_view ASpec, const TValue& AValue) {
  if (!AValue.IsOrdinal()) return {};
  std::vector<std::string> pieces = rtl::Split(QuotedPart(ASpec), "#");
  std::string unit = pieces.size() > 0 ? pieces[0] : std::string();
  std::string number = pieces.size() > 1 ? pieces[1] : std::string();
  return FormatSize(unit, number, static_cast<long double>(AValue.AsOrdinal()));
}

std::string DateTimeText(std::string_view ASpec, const TValue& AValue) {
  // A number outside the years 1 to 9999 is no date to show.
  constexpr long double kFirstDay = -693593.0L, kDayAfterLast = 2958466.0L;
  if (!AValue.IsDateTime() || !(AValue.AsExtended() >= kFirstDay && AValue.AsExtended() < kDayAfterLast)) return {};
  std::string pattern = QuotedPart(ASpec);
  return pattern.empty() ? rtl::DateTimeToStr(AValue.AsDateTime()) : rtl::FormatDateTime(pattern, AValue.AsDateTime());
}

std::string StringText(const TValue& AValue) {
  if (AValue.IsEnumeration()) return AValue.EnumName();
  if (AValue.IsObject()) return AValue.TypeName();
  return AValue.ToString();
}

bool Has(std::string_view AUpperSpec, std::string_view ALetters) {
  return AUpperSpec.find(ALetters) != std::string_view::npos;
}

bool HasAny(std::string_view AUpperSpec, std::string_view ALetters) {
  return AUpperSpec.find_first_of(ALetters) != std::string_view::npos;
}

// Digits of an ordinal: upper-case hexadecimal with at least the digit count, or the binary
// digits of its lowest byte.
std::string DigitsText(std::string_view AUpperSpec, std::string_view ASpec, const TValue& AValue) {
  bool hex = Has(AUpperSpec, "HEX");
  std::string quoted = QuotedPart(ASpec);
  int digits = quoted.empty() ? (hex ? 2 : 8) : rtl::StrToInt(quoted);
  if (!AValue.IsOrdinal()) return {};
  uint64_t ordinal = static_cast<uint64_t>(AValue.AsOrdinal());
  return hex ? rtl::IntToHex(ordinal, digits) : TQUVLoggerUtils::IntToBinByte(uint8_t(ordinal), digits);
}

// "True"/"False", or "-1"/"0" when the digits between "%" and "B" read as a number whose
// lowest byte is 0.
std::string BooleanText(std::string_view AUpperSpec, const TValue& AValue) {
  if (!AValue.IsBoolean()) return {};
  bool value = AValue.AsBoolean();
  size_t percent = AUpperSpec.find('%');
  size_t b = percent == std::string_view::npos ? percent : AUpperSpec.find('B', percent + 1);
  if (b != std::string_view::npos) {
    auto number = rtl::TryStrToInt64(AUpperSpec.substr(percent + 1, b - percent - 1));
    if (number && (*number & 0xFF) == 0) return value ? "-1" : "0";
  }
  return value ? "True" : "False";
}

std::string ArrayText(const TValue& AValue) {
  if (!AValue.IsArray()) return {};
  std::string result = "[";
  for (size_t i = 0; i < AValue.ArrayLength(); ++i) {
    if (i > 0) result += ",";
    result += AValue.ArrayElement(i).ToString();
  }
  return result + "]";
}

}  // namespace

void TQUVLoggerOutputFormats::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVLoggerOutputFormats*>(Source);
  if (!source) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  std::scoped_lock lock(FGuard, source->FGuard);
  FTimeStampFormat = source->FTimeStampFormat;
  FTypeFormat = source->FTypeFormat;
  FValueFormat = source->FValueFormat;
  FLogLevelFormat = source->FLogLevelFormat;
  FNameFormat = source->FNameFormat;
  FThreadIDFormat = source->FThreadIDFormat;
  FProcessIDFormat = source->FProcessIDFormat;
  FMemoryUsageFormat = source->FMemoryUsageFormat;
}

std::string TQUVCustomLogger::ParseOutputFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues) {
  std::string_view rest = AFormat;
  std::string result;
  size_t valueIndex = 0;
  while (!rest.empty()) {
    // Of a run of opening braces only the last opens a placeholder.
    size_t open = rest.find('{');
    while (open != std::string_view::npos && open + 1 < rest.size() && rest[open + 1] == '{') ++open;
    size_t close = open == std::string_view::npos ? open : rest.find('}', open);
    if (close == std::string_view::npos) {
      result += rest;
      break;
    }
    result += rest.substr(0, open);
    std::string spec(rest.substr(open + 1, close - open - 1));
    rest.remove_prefix(close + 1);
    if (spec.empty()) {
      result += "{}";
      continue;
    }
    const TValue value = valueIndex < AValues.size() ? AValues[valueIndex] : TValue();
    ++valueIndex;
    std::string upper = rtl::UpperCase(spec);
    std::string text;
    // The first rule whose letters the spec holds decides.
    if (Has(upper, "HEX") || Has(upper, "BIN"))
      text = DigitsText(upper, spec, value);
    else if (Has(upper, "ST") || Has(upper, "PIC"))
      text.clear();  // stream and picture placeholders give no text in this form
    else if (Has(upper, "BT"))
      text = SizeText(spec, value);
    else if (Has(upper, "DT"))
      text = DateTimeText(spec, value);
    else if (Has(upper, "B"))
      text = BooleanText(upper, value);
    else if (Has(upper, "A"))
      text = ArrayText(value);
    else if (HasAny(upper, "DX")) {
      if (value.IsInteger() && value.FitsInt64()) text = rtl::Format(spec, {value.AsInt64()});
    } else if (HasAny(upper, "EGFNM")) {
      if (value.IsNumber()) text = rtl::Format(spec, {value.AsExtended()});
    } else if (Has(upper, "P")) {
      if (value.IsPointer()) text = rtl::Format(spec, {value.AsPointer()});
    } else if (Has(upper, "S")) {
      text = rtl::Format(spec, {StringText(value)});
    } else if (Has(upper, "U")) {
      if (value.IsInteger() && value.FitsUInt64()) text = rtl::Format(spec, {value.AsUInt64()});
    } else if (OnCustomFormat) {
      OnCustomFormat(this, value, spec, text);
    }
    result += text;
  }
  return result;
}

void TQUVCustomLogger::ParseOutputResult(TQUVLoggerOutputInformation& AOutputInformation) {
  auto& info = AOutputInformation;
  const TQUVLoggerOutputFormats& formats = *FOutputFormats;
  auto apply = [this](const std::string& AFormat, TValue AValue) { return ParseOutputFormat(AFormat, {std::move(AValue)}); };
  TQUVLoggerOutputs outputs = info.Outputs;
  if (outputs.Contains(loTimeStamp))
    info.TimeStampOutput = FTimeStampOutputMode == tsomDateTime
                               ? apply(formats.TimeStampFormat(), info.TimeStamp.Value)
                               : apply(formats.TimeStampFormat(), int64_t(FTime));
  if (outputs.Contains(loProcessID)) info.ProcessIDOutput = apply(formats.ProcessIDFormat(), int64_t(info.ProcessID));
  if (outputs.Contains(loThreadID)) info.ThreadIDOutput = apply(formats.ThreadIDFormat(), int64_t(info.ThreadID));
  if (outputs.Contains(loMemoryUsage))
    info.MemoryUsageOutput = apply(formats.MemoryUsageFormat(), int64_t(info.MemoryUsage));
  if (outputs.Contains(loLogLevel) && info.LogLevel != TQUVLoggerLogLevel::All)
    info.LogLevelOutput = apply(formats.LogLevelFormat(), TQUVLoggerLogLevelHelper::ToString(info.LogLevel));
  for (size_t i = 0; i < info.Values.size(); ++i) {
    const TValue& value = info.Values[i];
    const std::string name = i < info.ValueNames.size() ? info.ValueNames[i] : std::string();
    if (outputs.Contains(loName) && !name.empty()) info.NameOutput += apply(formats.NameFormat(), name);
    if (outputs.Contains(loValue) && info.Format.empty()) {
      if (value.IsException())
        info.ValueOutput += apply(formats.ValueFormat(), value.ExceptionMessage());
      else if (std::string text = value.ToString(); !text.empty())
        info.ValueOutput += apply(formats.ValueFormat(), text);
    }
    if (outputs.Contains(loType))
      if (std::string type = value.TypeName(); !type.empty()) info.TypeOutput += apply(formats.TypeFormat(), type);
  }
  if (outputs.Contains(loValue) && !info.Format.empty())
    info.ValueOutput = apply(formats.ValueFormat(), ParseOutputFormat(info.Format, info.Values));
}
