// The placeholder language of the logger: column formats and the texts of an entry.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

namespace {

using rtti::TValue;

constexpr std::string_view kBeginPicture = "#BEGINPIC#";
constexpr std::string_view kEndPicture = "#ENDPIC#";

// A digit count comes from the format text; it is capped before it sizes a text, since one
// count applies to every byte of a stream (IntToHex stops at the same count).
constexpr int kMaxDigits = 32;

// The text between the first and the second double quote of a spec.
std::string_view QuotedPart(std::string_view ASpec) {
  size_t first = ASpec.find('"');
  if (first == std::string_view::npos) return {};
  size_t second = ASpec.find('"', first + 1);
  if (second == std::string_view::npos) return {};
  return ASpec.substr(first + 1, second - first - 1);
}

bool Has(std::string_view AUpperSpec, std::string_view ALetters) {
  return AUpperSpec.find(ALetters) != std::string_view::npos;
}

bool HasAny(std::string_view AUpperSpec, std::string_view ALetters) {
  return AUpperSpec.find_first_of(ALetters) != std::string_view::npos;
}

// The whole content of a stream, whatever position an earlier reader left it at; the position
// is given back afterwards.
std::string StreamBytes(rtl::TStream& AStream) {
  const int64_t position = AStream.Position();
  const int64_t size = AStream.Size();
  std::string bytes(size_t(std::max<int64_t>(size, 0)), '\0');
  AStream.SetPosition(0);
  int64_t read = 0;
  while (read < size) {
    int64_t n = AStream.Read(bytes.data() + read, size - read);
    if (n <= 0) break;
    read += n;
  }
  bytes.resize(size_t(read));
  AStream.SetPosition(position);
  return bytes;
}

std::string ByteDigits(std::string_view ABytes, bool AHex, int ADigits) {
  std::string result;
  if (AHex && ADigits == 2) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    result.reserve(ABytes.size() * 2);
    for (unsigned char byte : ABytes) {
      result += kHex[byte >> 4];
      result += kHex[byte & 0xF];
    }
    return result;
  }
  result.reserve(ABytes.size() * size_t(std::max(ADigits, 1)));
  for (unsigned char byte : ABytes)
    result += AHex ? rtl::IntToHex(byte, ADigits) : TQUVLoggerUtils::IntToBinByte(byte, ADigits);
  return result;
}

std::string MarkPicture(const std::string& AText) {
  std::string result;
  result.reserve(kBeginPicture.size() + AText.size() + kEndPicture.size());
  result += kBeginPicture;
  result += AText;
  result += kEndPicture;
  return result;
}

std::string FormatSize(std::string_view AUnit, std::string_view ANumberFormat, long double ASize) {
  static constexpr std::array<std::string_view, 5> kUnits = {"Bytes", "KB", "MB", "GB", "TB"};
  if (ASize <= -1) return {};
  size_t index = 0;
  if (AUnit.empty()) {
    // Sizes of 1024 TB and more stay in TB.
    while (ASize >= 1024 && index + 1 < kUnits.size()) {
      ASize /= 1024;
      ++index;
    }
  } else {
    for (size_t i = 1; i < kUnits.size(); ++i)
      if (rtl::SameText(AUnit, kUnits[i])) index = i;
    for (size_t i = 0; i < index; ++i) ASize /= 1024;
  }
  std::string result = index == 0 ? rtl::FloatToStr(double(ASize))
                                   : rtl::FormatFloat(ANumberFormat.empty() ? "0.00" : ANumberFormat, double(ASize));
  result += ' ';
  result += kUnits[index];
  return result;
}

std::string SizeText(std::string_view ASpec, const TValue& AValue) {
  if (!AValue.IsOrdinal()) return {};
  std::string_view quoted = QuotedPart(ASpec);
  size_t hash = quoted.find('#');
  std::string_view unit = quoted.substr(0, hash);
  std::string_view number;
  if (hash != std::string_view::npos) {
    number = quoted.substr(hash + 1);
    number = number.substr(0, number.find('#'));
  }
  long double size = AValue.IsInteger() && !AValue.FitsInt64() ? static_cast<long double>(AValue.AsUInt64())
                                                                : static_cast<long double>(AValue.AsOrdinal());
  return FormatSize(unit, number, size);
}

// The default date and time text. Entries come many to a second, so each thread keeps the
// text of the last second it wrote, found by the millisecond count that decoding rounds the
// value to; a time at or before day 0 or exactly at midnight (whose text has no time) is not
// kept. The cache is plain data, so it is still there for entries written while the thread
// ends.
void AppendDefaultDateTimeText(std::string& AResult, rtl::TDateTime AValue) {
  struct TCache {
    int64_t Second;  // since day 0
    uint8_t Length;  // 0 while empty
    char Text[63];
  };
  thread_local TCache tCache{};
  const int64_t msec = static_cast<int64_t>(std::nearbyint(AValue.Value * double(rtl::MSecsPerDay)));
  const bool kept = msec > 0 && msec % rtl::MSecsPerDay != 0;
  if (kept && tCache.Length > 0 && tCache.Second == msec / 1000) {
    AResult.append(tCache.Text, tCache.Length);
    return;
  }
  std::string text = rtl::DateTimeToStr(AValue);
  if (kept && !text.empty() && text.size() <= sizeof(tCache.Text)) {
    tCache.Second = msec / 1000;
    tCache.Length = uint8_t(text.size());
    std::memcpy(tCache.Text, text.data(), text.size());
  }
  AResult += text;
}

void AppendDateTimeText(std::string& AResult, std::string_view ASpec, const TValue& AValue) {
  if (!AValue.IsDateTime()) return;
  // A number outside the years 1 to 9999 is no date to show; the logged value never makes
  // the logging call fail.
  constexpr long double kFirstDay = -693593.0L, kDayAfterLast = 2958466.0L;
  long double days = AValue.AsExtended();
  if (!(days >= kFirstDay && days < kDayAfterLast)) return;
  std::string_view pattern = QuotedPart(ASpec);
  rtl::TDateTime value{double(days)};
  if (pattern.empty())
    AppendDefaultDateTimeText(AResult, value);
  else
    AResult += rtl::FormatDateTime(pattern, value);
}

// "True"/"False", or "-1"/"0" when the digits between "%" and the next "B" read as a number
// whose lowest byte is 0.
std::string BooleanText(std::string_view AUpperSpec, const TValue& AValue) {
  if (!AValue.IsBoolean()) return {};
  bool value = AValue.AsBoolean();
  size_t percent = AUpperSpec.find('%');
  size_t b = percent == std::string_view::npos ? percent : AUpperSpec.find('B', percent + 1);
  if (b != std::string_view::npos && b > percent + 1) {
    std::string_view digits = AUpperSpec.substr(percent + 1, b - percent - 1);
    if (digits.find_first_not_of("+-0123456789") == std::string_view::npos)
      if (auto number = rtl::TryStrToInt64(digits); number && (*number & 0xFF) == 0) return value ? "-1" : "0";
  }
  return value ? "True" : "False";
}

std::string ArrayText(const TValue& AValue) {
  if (!AValue.IsArray()) return {};
  std::string result = "[";
  for (size_t i = 0; i < AValue.ArrayLength(); ++i) {
    if (i > 0) result += ',';
    result += AValue.ArrayElement(i).ToString();
  }
  result += ']';
  return result;
}

// A format with one placeholder between literal texts, as the column formats are
// ("[Value: {%s}]"): the text before its opening brace, its spec and the text after its closing
// brace. The scan of such a format gives exactly the three parts with the placeholder's text.
struct TSinglePlaceholder {
  std::string_view Prefix, Spec, Suffix;
};

std::optional<TSinglePlaceholder> SinglePlaceholder(std::string_view AFormat) {
  const size_t open = AFormat.find('{');
  if (open == std::string_view::npos || open + 1 >= AFormat.size() || AFormat[open + 1] == '{') return std::nullopt;
  const size_t close = AFormat.find('}', open);
  if (close == std::string_view::npos || close == open + 1) return std::nullopt;
  const std::string_view suffix = AFormat.substr(close + 1);
  if (suffix.find('{') != std::string_view::npos) return std::nullopt;
  return TSinglePlaceholder{AFormat.substr(0, open), AFormat.substr(open + 1, close - open - 1), suffix};
}

// The string rule's text: an enumeration's value name, an object's class name, else the text
// form.
std::string StringText(const TValue& AValue) {
  if (AValue.IsEnumeration()) return AValue.EnumName();
  if (AValue.IsObject()) return AValue.TypeName();
  return AValue.ToString();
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

// Hexadecimal or binary digits of a stream, a picture or an ordinal.
std::string TQUVCustomLogger::DigitsPlaceholder(std::string_view AUpperSpec, std::string_view ASpec,
                                                const TValue& AValue) {
  const bool hex = Has(AUpperSpec, "HEX");
  const bool picture = Has(AUpperSpec, "PICHEX");
  std::string_view quoted = QuotedPart(ASpec);
  int digits = quoted.empty() ? (hex ? 2 : 8) : std::min(rtl::StrToInt(quoted), kMaxDigits);
  std::string text;
  if (AValue.IsStream()) {
    if (rtl::TStream* stream = AValue.AsStream()) text = ByteDigits(StreamBytes(*stream), hex, digits);
  } else if (IsPicture(AValue)) {
    if (std::unique_ptr<rtl::TStream> stream = GetPictureAsStream(AValue))
      text = ByteDigits(StreamBytes(*stream), hex, digits);
  } else if (AValue.IsOrdinal()) {
    uint64_t ordinal = static_cast<uint64_t>(AValue.AsOrdinal());
    text = hex ? rtl::IntToHex(ordinal, digits) : TQUVLoggerUtils::IntToBinByte(uint8_t(ordinal), digits);
  }
  return picture ? MarkPicture(text) : text;
}

// A stream or a picture as text.
std::string TQUVCustomLogger::StreamPlaceholder(std::string_view AUpperSpec, const TValue& AValue) {
  const bool picture = Has(AUpperSpec, "PIC");
  std::string text;
  if (AValue.IsStream()) {
    if (rtl::TStream* stream = AValue.AsStream()) text = StreamBytes(*stream);
  } else if (IsPicture(AValue)) {
    if (std::unique_ptr<rtl::TStream> stream = GetPictureAsStream(AValue)) text = StreamBytes(*stream);
  } else if (picture) {
    text = GetPictureAsString(AValue);
  }
  return picture ? MarkPicture(text) : text;
}

void TQUVCustomLogger::AppendPlaceholderText(std::string& AResult, std::string_view ASpec, const TValue& AValue,
                                             bool AGiven) {
  // The common column placeholders, without the detour through the format function.
  if (ASpec.size() == 2 && ASpec[0] == '%' && ASpec[1] == 's') {
    if (AGiven && AValue.IsString())
      AResult += AValue.AsString();
    else if (AGiven)
      AResult += StringText(AValue);
    return;
  }
  if (ASpec.size() == 3 && ASpec[0] == '%' && ASpec[1] == 'd' && ASpec[2] == 't')
    return AppendDateTimeText(AResult, ASpec, AValue);
  AResult += PlaceholderText(std::string(ASpec), AValue, AGiven);
}

std::string TQUVCustomLogger::PlaceholderText(const std::string& ASpec, const TValue& AValue, bool AGiven) {
  const std::string upper = rtl::UpperCase(ASpec);
  // The first rule whose letters the spec holds decides.
  if (Has(upper, "HEX") || Has(upper, "BIN")) return DigitsPlaceholder(upper, ASpec, AValue);
  if (Has(upper, "ST") || Has(upper, "PIC")) return StreamPlaceholder(upper, AValue);
  if (Has(upper, "BT")) return SizeText(ASpec, AValue);
  if (Has(upper, "DT")) {
    std::string text;
    AppendDateTimeText(text, ASpec, AValue);
    return text;
  }
  if (Has(upper, "B")) return BooleanText(upper, AValue);
  if (Has(upper, "A")) return ArrayText(AValue);
  if (HasAny(upper, "DX")) {
    if (!AValue.IsInteger() || !AValue.FitsInt64()) return {};
    if (ASpec == "%d") return rtl::IntToStr(AValue.AsInt64());
    return rtl::Format(ASpec, {AValue.AsInt64()});
  }
  if (HasAny(upper, "EGFNM")) return AValue.IsNumber() ? rtl::Format(ASpec, {AValue.AsExtended()}) : std::string();
  if (Has(upper, "P")) return AValue.IsPointer() ? rtl::Format(ASpec, {AValue.AsPointer()}) : std::string();
  if (Has(upper, "S")) return rtl::Format(ASpec, {AGiven ? StringText(AValue) : std::string()});
  if (Has(upper, "U"))
    return AValue.IsInteger() && AValue.FitsUInt64() ? rtl::Format(ASpec, {AValue.AsUInt64()}) : std::string();
  std::string text;
  if (OnCustomFormat) OnCustomFormat(this, AValue, ASpec, text);
  return text;
}

std::string TQUVCustomLogger::ParseOutputFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues) {
  std::string result;
  // The column formats, expanded once per column of every entry, without the scan.
  if (const std::optional<TSinglePlaceholder> single = SinglePlaceholder(AFormat)) {
    result += single->Prefix;
    if (AValues.empty())
      AppendPlaceholderText(result, single->Spec, TValue(), false);
    else
      AppendPlaceholderText(result, single->Spec, AValues[0], true);
    result += single->Suffix;
    return result;
  }
  const TValue empty;
  std::string_view rest = AFormat;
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
    const std::string_view spec = rest.substr(open + 1, close - open - 1);
    rest.remove_prefix(close + 1);
    if (spec.empty()) {
      result += "{}";
      continue;
    }
    // A placeholder past the last value reads an empty value, which shows as no text.
    const bool given = valueIndex < AValues.size();
    AppendPlaceholderText(result, spec, given ? AValues[valueIndex] : empty, given);
    ++valueIndex;
  }
  return result;
}

void TQUVCustomLogger::ParseOutputResult(TQUVLoggerOutputInformation& AOutputInformation) {
  auto& info = AOutputInformation;
  const TQUVLoggerOutputs outputs = info.Outputs;
  // The formats of this entry, read together; the host may change them meanwhile.
  std::string timeStampFormat, processIDFormat, threadIDFormat, memoryUsageFormat, logLevelFormat, nameFormat,
      valueFormat, typeFormat;
  {
    const TQUVLoggerOutputFormats& formats = *FOutputFormats;
    std::lock_guard lock(formats.FGuard);
    if (outputs.Contains(loTimeStamp)) timeStampFormat = formats.FTimeStampFormat;
    if (outputs.Contains(loProcessID)) processIDFormat = formats.FProcessIDFormat;
    if (outputs.Contains(loThreadID)) threadIDFormat = formats.FThreadIDFormat;
    if (outputs.Contains(loMemoryUsage)) memoryUsageFormat = formats.FMemoryUsageFormat;
    if (outputs.Contains(loLogLevel)) logLevelFormat = formats.FLogLevelFormat;
    if (outputs.Contains(loName)) nameFormat = formats.FNameFormat;
    if (outputs.Contains(loValue)) valueFormat = formats.FValueFormat;
    if (outputs.Contains(loType)) typeFormat = formats.FTypeFormat;
  }
  // Every column format is expanded with one value; one array serves them all.
  TQUVLoggerValueArray one;
  one.reserve(1);
  auto apply = [&](const std::string& AFormat, auto&& AValue) {
    one.clear();
    one.emplace_back(std::forward<decltype(AValue)>(AValue));
    return ParseOutputFormat(AFormat, one);
  };
  auto append = [](std::string& AColumn, std::string AText) {
    if (AColumn.empty())
      AColumn = std::move(AText);
    else
      AColumn += AText;
  };
  if (outputs.Contains(loTimeStamp))
    info.TimeStampOutput = FTimeStampOutputMode == tsomDateTime ? apply(timeStampFormat, info.TimeStamp.Value)
                                                                : apply(timeStampFormat, int64_t(FTime));
  if (outputs.Contains(loProcessID)) info.ProcessIDOutput = apply(processIDFormat, int64_t(info.ProcessID));
  if (outputs.Contains(loThreadID)) info.ThreadIDOutput = apply(threadIDFormat, int64_t(info.ThreadID));
  if (outputs.Contains(loMemoryUsage)) info.MemoryUsageOutput = apply(memoryUsageFormat, int64_t(info.MemoryUsage));
  if (outputs.Contains(loLogLevel) && info.LogLevel != TQUVLoggerLogLevel::All)
    info.LogLevelOutput = apply(logLevelFormat, TQUVLoggerLogLevelHelper::ToString(info.LogLevel));
  for (size_t i = 0; i < info.Values.size(); ++i) {
    const TValue& value = info.Values[i];
    if (outputs.Contains(loName) && i < info.ValueNames.size() && !info.ValueNames[i].empty())
      append(info.NameOutput, apply(nameFormat, info.ValueNames[i]));
    if (outputs.Contains(loValue) && info.Format.empty()) {
      if (value.IsException())
        append(info.ValueOutput, apply(valueFormat, value.ExceptionMessage()));
      else if (std::string text = value.ToString(); !text.empty())
        append(info.ValueOutput, apply(valueFormat, std::move(text)));
    }
    if (outputs.Contains(loType))
      if (std::string type = value.TypeName(); !type.empty()) append(info.TypeOutput, apply(typeFormat, std::move(type)));
  }
  if (outputs.Contains(loValue) && !info.Format.empty())
    info.ValueOutput = apply(valueFormat, ParseOutputFormat(info.Format, info.Values));
}
