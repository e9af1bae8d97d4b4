// The placeholder language of the logger: column formats and the texts of an entry.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <typeinfo>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ThreadSpare.h"
#include "platform/rtl/HotPath.h"

namespace {

using rtti::TValue;

constexpr std::string_view kBeginPicture = "#BEGINPIC#";
constexpr std::string_view kEndPicture = "#ENDPIC#";

// A digit count comes from the format text; it is capped before it sizes a text, since one
// count applies to every byte of a stream (IntToHex stops at the same count).
constexpr int kMaxDigits = 32;

// The text between the first and the second double quote of a spec.
QUV_HOT_PATH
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

// The second since day 0 whose default date and time text AValue shows, by the millisecond
// count that decoding rounds it to; 0 for a time at or before day 0 or exactly at midnight
// (whose text has no time), which is not kept.
QUV_HOT_PATH
int64_t KeptSecond(rtl::TDateTime AValue) {
  const int64_t msec = static_cast<int64_t>(std::nearbyint(AValue.Value * double(rtl::MSecsPerDay)));
  return msec > 0 && msec % rtl::MSecsPerDay != 0 ? msec / 1000 + 1 : 0;
}

// The default date and time text between APrefix and ASuffix. Entries come many to a second,
// so each thread keeps the text of the last second it wrote, found by KeptSecond and by AKey,
// which names the prefix and the suffix (0 for none; the time-stamp column passes its formats'
// stamp). The cache is plain data, so it is still there for entries written while the thread
// ends.
QUV_HOT_PATH
void AppendDefaultDateTimeText(std::string& AResult, rtl::TDateTime AValue, std::string_view APrefix = {},
                               std::string_view ASuffix = {}, uint64_t AKey = 0) {
  struct TCache {
    uint64_t Key;
    int64_t Second;
    uint8_t Length;  // 0 while empty
    char Text[111];
  };
  thread_local TCache tCache{};
  const int64_t second = KeptSecond(AValue);
  if (second != 0 && tCache.Length > 0 && tCache.Second == second && tCache.Key == AKey) {
    AResult.append(tCache.Text, tCache.Length);
    return;
  }
  const size_t start = AResult.size();
  AResult += APrefix;
  AResult += rtl::DateTimeToStr(AValue);
  AResult += ASuffix;
  const size_t length = AResult.size() - start;
  tCache.Length = 0;
  if (second != 0 && length <= sizeof(tCache.Text)) {
    tCache.Key = AKey;
    tCache.Second = second;
    tCache.Length = uint8_t(length);
    std::memcpy(tCache.Text, AResult.data() + start, length);
  }
}

// A number outside the years 1 to 9999 (or no number) is no date to show; the logged value
// never makes the logging call fail.
bool IsCalendarDay(long double ADays) {
  constexpr long double kFirstDay = -693593.0L, kDayAfterLast = 2958466.0L;
  return ADays >= kFirstDay && ADays < kDayAfterLast;
}

QUV_HOT_PATH
void AppendDateTimeText(std::string& AResult, std::string_view ASpec, const TValue& AValue) {
  if (!AValue.IsDateTime()) return;
  long double days = AValue.AsExtended();
  if (!IsCalendarDay(days)) return;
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

// What decides the type name of a value whose type alone names it: the type's address; 0
// for objects and exceptions, named by their class, and the types registration names.
QUV_HOT_PATH
uint64_t FixedTypeKey(const TValue& AValue) {
  switch (AValue.Kind()) {
    case rtti::vkInteger:
    case rtti::vkChar:
    case rtti::vkBoolean:
    case rtti::vkFloat:
    case rtti::vkString:
    case rtti::vkPointer:
    case rtti::vkDateTime: return reinterpret_cast<uintptr_t>(AValue.StaticTypeInfo());
    default: return 0;
  }
}

// The string rule's text: an enumeration's value name, an object's class name, else the text
// form.
std::string StringText(const TValue& AValue) {
  if (AValue.IsEnumeration()) return AValue.EnumName();
  if (AValue.IsObject()) return AValue.TypeName();
  return AValue.ToString();
}

// The placeholder rules, in the order their letters are tested.
enum class TRule { Digits, Stream, Size, DateTime, Boolean, Array, Signed, Float, Pointer, String, Unsigned, Custom };

// The first rule whose letters the upper-cased spec holds.
TRule RuleOf(std::string_view AUpperSpec) {
  if (Has(AUpperSpec, "HEX") || Has(AUpperSpec, "BIN")) return TRule::Digits;
  if (Has(AUpperSpec, "ST") || Has(AUpperSpec, "PIC")) return TRule::Stream;
  if (Has(AUpperSpec, "BT")) return TRule::Size;
  if (Has(AUpperSpec, "DT")) return TRule::DateTime;
  if (Has(AUpperSpec, "B")) return TRule::Boolean;
  if (Has(AUpperSpec, "A")) return TRule::Array;
  if (HasAny(AUpperSpec, "DX")) return TRule::Signed;
  if (HasAny(AUpperSpec, "EGFNM")) return TRule::Float;
  if (Has(AUpperSpec, "P")) return TRule::Pointer;
  if (Has(AUpperSpec, "S")) return TRule::String;
  if (Has(AUpperSpec, "U")) return TRule::Unsigned;
  return TRule::Custom;
}

// A column's prefix, text and suffix in one append: each append of a string costs a call.
QUV_HOT_PATH
void AppendPieces(std::string& AColumn, std::string_view APrefix, std::string_view AText, std::string_view ASuffix) {
  char joined[128];
  const size_t size = APrefix.size() + AText.size() + ASuffix.size();
  if (size > sizeof(joined)) {
    AColumn += APrefix;
    AColumn += AText;
    AColumn += ASuffix;
    return;
  }
  char* out = TQUVLoggerUtils::CopyBytes(joined, APrefix);
  out = TQUVLoggerUtils::CopyBytes(out, AText);
  TQUVLoggerUtils::CopyBytes(out, ASuffix);
  AColumn.append(joined, size);
}

// The same with an integer's text form, as ToString gives it, for the text.
QUV_HOT_PATH
void AppendIntegerPieces(std::string& AColumn, std::string_view APrefix, const TValue& AValue,
                         std::string_view ASuffix) {
  constexpr size_t kDigits = 20;
  char joined[128];
  if (APrefix.size() + kDigits + ASuffix.size() > sizeof(joined)) {
    AColumn += APrefix;
    AColumn += AValue.ToString();
    AColumn += ASuffix;
    return;
  }
  char* out = TQUVLoggerUtils::CopyBytes(joined, APrefix);
  out = (AValue.FitsInt64() ? std::to_chars(out, out + kDigits, AValue.AsInt64())
                            : std::to_chars(out, out + kDigits, AValue.AsUInt64()))
            .ptr;
  out = TQUVLoggerUtils::CopyBytes(out, ASuffix);
  AColumn.append(joined, size_t(out - joined));
}

// Calls AOnText with each literal piece and AOnSpec with each placeholder of AFormat, in order.
template <class TOnText, class TOnSpec>
void WalkFormat(std::string_view AFormat, TOnText&& AOnText, TOnSpec&& AOnSpec) {
  std::string_view rest = AFormat;
  while (!rest.empty()) {
    // Of a run of opening braces only the last opens a placeholder.
    size_t open = rest.find('{');
    while (open != std::string_view::npos && open + 1 < rest.size() && rest[open + 1] == '{') ++open;
    size_t close = open == std::string_view::npos ? open : rest.find('}', open);
    if (close == std::string_view::npos) {
      AOnText(rest);
      break;
    }
    AOnText(rest.substr(0, open));
    const std::string_view spec = rest.substr(open + 1, close - open - 1);
    rest.remove_prefix(close + 1);
    if (spec.empty())
      AOnText("{}");
    else
      AOnSpec(spec);
  }
}

// Raises the conversion error for a placeholder that no value of its kind can fill (an index
// past the one value, a malformed spec, a digit count that is no number).
void CheckPlaceholder(std::string_view ASpec) {
  const std::string spec(ASpec);
  switch (RuleOf(rtl::UpperCase(spec))) {
    case TRule::Digits:
      if (const std::string_view count = QuotedPart(spec); !count.empty()) rtl::StrToInt(count);
      break;
    case TRule::Signed: rtl::Format(spec, {int64_t(0)}); break;
    case TRule::Float: rtl::Format(spec, {static_cast<long double>(0)}); break;
    case TRule::Pointer: rtl::Format(spec, {static_cast<const void*>(nullptr)}); break;
    case TRule::String: rtl::Format(spec, {std::string()}); break;
    case TRule::Unsigned: rtl::Format(spec, {uint64_t(0)}); break;
    default: break;
  }
}

uint64_t NewFormatsStamp() {
  static std::atomic<uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

struct TFormatsSnapshotTag {};

}  // namespace

void TQUVLoggerOutputFormats::TColumnFormat::Parse(std::string AText) {
  Text = std::move(AText);
  const std::optional<TSinglePlaceholder> single = SinglePlaceholder(Text);
  Single = single.has_value();
  SpecBegin = single ? uint32_t(single->Prefix.size() + 1) : 0;
  SpecLength = single ? uint32_t(single->Spec.size()) : 0;
  PlainText = single && single->Spec == "%s";
  DefaultDateTime = single && single->Spec == "%dt";
  if (!single) {
    Repeatable = false;
    return;
  }
  const TRule rule = RuleOf(rtl::UpperCase(std::string(single->Spec)));
  Repeatable = rule != TRule::Digits && rule != TRule::Stream && rule != TRule::Custom;
}

TQUVLoggerOutputFormats::TQUVLoggerOutputFormats() : FStamp(NewFormatsStamp()) { RestAroundFork(true); }

TQUVLoggerOutputFormats::~TQUVLoggerOutputFormats() { RestAroundFork(false); }

void TQUVLoggerOutputFormats::Set(TColumnFormat& AField, std::string AValue) {
  // A format no entry could expand is refused here, once, rather than by every entry.
  WalkFormat(AValue, [](std::string_view) {}, CheckPlaceholder);
  std::unique_lock lock(FGuard);
  AField.Parse(std::move(AValue));
  FStamp.store(NewFormatsStamp(), std::memory_order_release);
}

QUV_HOT_PATH
void TQUVLoggerOutputFormats::Refresh(TSnapshot& ASnapshot) const {
  if (ASnapshot.Stamp != FStamp.load(std::memory_order_acquire)) Copy(ASnapshot);
}

void TQUVLoggerOutputFormats::Copy(TSnapshot& ASnapshot) const {
  std::shared_lock lock(FGuard);
  ASnapshot.Columns = {FTimeStampFormat, FProcessIDFormat, FThreadIDFormat, FMemoryUsageFormat,
                       FLogLevelFormat,  FNameFormat,      FValueFormat,    FTypeFormat};
  ASnapshot.Stamp = FStamp.load(std::memory_order_relaxed);
  for (auto& [type, text] : ASnapshot.TypeTexts) type = 0;
  const TColumnFormat& level = ASnapshot.Columns[loLogLevel];
  for (size_t i = 0; i < ASnapshot.LogLevelTexts.size(); ++i) {
    std::string& text = ASnapshot.LogLevelTexts[i];
    text.clear();
    if (!level.PlainText) continue;
    text += level.Prefix();
    text += TQUVLoggerLogLevelHelper::Name(TQUVLoggerLogLevel(i));
    text += level.Suffix();
  }
}

const std::string& TQUVLoggerOutputFormats::TSnapshot::TypeText(uint64_t AKey, const TColumnFormat& AFormat,
                                                                const TValue& AValue) {
  auto known = std::find_if(TypeTexts.begin(), TypeTexts.end(), [&](const auto& AText) { return AText.first == AKey; });
  if (known != TypeTexts.end()) return known->second;
  auto& [key, text] = TypeTexts[NextTypeText];
  NextTypeText = uint8_t((NextTypeText + 1) % TypeTexts.size());
  key = 0;
  text.clear();
  AppendPieces(text, AFormat.Prefix(), AValue.TypeName(), AFormat.Suffix());
  key = AKey;
  return text;
}

void TQUVLoggerOutputFormats::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVLoggerOutputFormats*>(Source);
  if (!source) {
    rtl::TPersistent::Assign(Source);
    return;
  }
  if (source == this) return;
  std::unique_lock mine(FGuard, std::defer_lock);
  std::shared_lock theirs(source->FGuard, std::defer_lock);
  std::lock(mine, theirs);
  FTimeStampFormat = source->FTimeStampFormat;
  FTypeFormat = source->FTypeFormat;
  FValueFormat = source->FValueFormat;
  FLogLevelFormat = source->FLogLevelFormat;
  FNameFormat = source->FNameFormat;
  FThreadIDFormat = source->FThreadIDFormat;
  FProcessIDFormat = source->FProcessIDFormat;
  FMemoryUsageFormat = source->FMemoryUsageFormat;
  FStamp.store(NewFormatsStamp(), std::memory_order_release);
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

QUV_HOT_PATH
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
  switch (RuleOf(upper)) {
    case TRule::Digits: return DigitsPlaceholder(upper, ASpec, AValue);
    case TRule::Stream: return StreamPlaceholder(upper, AValue);
    case TRule::Size: return SizeText(ASpec, AValue);
    case TRule::DateTime: {
      std::string text;
      AppendDateTimeText(text, ASpec, AValue);
      return text;
    }
    case TRule::Boolean: return BooleanText(upper, AValue);
    case TRule::Array: return ArrayText(AValue);
    case TRule::Signed:
      if (!AValue.IsInteger() || !AValue.FitsInt64()) return {};
      if (ASpec == "%d") return rtl::IntToStr(AValue.AsInt64());
      return rtl::Format(ASpec, {AValue.AsInt64()});
    case TRule::Float: return AValue.IsNumber() ? rtl::Format(ASpec, {AValue.AsExtended()}) : std::string();
    case TRule::Pointer: return AValue.IsPointer() ? rtl::Format(ASpec, {AValue.AsPointer()}) : std::string();
    case TRule::String: return rtl::Format(ASpec, {AGiven ? StringText(AValue) : std::string()});
    case TRule::Unsigned:
      return AValue.IsInteger() && AValue.FitsUInt64() ? rtl::Format(ASpec, {AValue.AsUInt64()}) : std::string();
    case TRule::Custom: break;
  }
  std::string text;
  if (OnCustomFormat) OnCustomFormat(this, AValue, ASpec, text);
  return text;
}

std::string TQUVCustomLogger::ParseOutputFormat(const std::string& AFormat, const TQUVLoggerValueArray& AValues) {
  std::string result;
  AppendParsedFormat(result, AFormat, AValues.data(), AValues.size());
  return result;
}

void TQUVCustomLogger::AppendParsedFormat(std::string& AResult, std::string_view AFormat, const TValue* AValues,
                                          size_t ACount) {
  // The column formats, expanded once per column of every entry, without the scan.
  if (const std::optional<TSinglePlaceholder> single = SinglePlaceholder(AFormat)) {
    AResult += single->Prefix;
    if (ACount == 0)
      AppendPlaceholderText(AResult, single->Spec, TValue(), false);
    else
      AppendPlaceholderText(AResult, single->Spec, AValues[0], true);
    AResult += single->Suffix;
    return;
  }
  const TValue empty;
  size_t valueIndex = 0;
  WalkFormat(
      AFormat, [&](std::string_view AText) { AResult += AText; },
      [&](std::string_view ASpec) {
        // A placeholder past the last value reads an empty value, which shows as no text.
        const bool given = valueIndex < ACount;
        AppendPlaceholderText(AResult, ASpec, given ? AValues[valueIndex] : empty, given);
        ++valueIndex;
      });
}

#if defined(__GNUC__) && !defined(__clang__)
namespace {
// The function an object's virtual slot holds, through gcc's conversion of a bound member
// function.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
template <class TMember>
const void* SlotFunction(const TQUVCustomLogger* ALogger, TMember AMember) {
  return reinterpret_cast<const void*>(const_cast<TQUVCustomLogger*>(ALogger)->*AMember);
}
#pragma GCC diagnostic pop
}  // namespace
#endif

void TQUVCustomLogger::NoteBaseSlots() {
#if defined(__GNUC__) && !defined(__clang__)
  // While the base constructor runs, the virtual slots hold the base's functions.
  FBaseParseOutputFormat = SlotFunction(this, &TQUVCustomLogger::ParseOutputFormat);
  FBaseParseOutputResult = SlotFunction(this, &TQUVCustomLogger::ParseOutputResult);
#endif
}

QUV_HOT_PATH
bool TQUVCustomLogger::HasOwnParseOutputFormat() const {
#if defined(__GNUC__) && !defined(__clang__)
  return SlotFunction(this, &TQUVCustomLogger::ParseOutputFormat) != FBaseParseOutputFormat;
#else
  return typeid(*this) != typeid(TQUVCustomLogger);
#endif
}

QUV_HOT_PATH
bool TQUVCustomLogger::HasOwnParsing() const {
#if defined(__GNUC__) && !defined(__clang__)
  return HasOwnParseOutputFormat() ||
         SlotFunction(this, &TQUVCustomLogger::ParseOutputResult) != FBaseParseOutputResult;
#else
  return typeid(*this) != typeid(TQUVCustomLogger);
#endif
}

QUV_HOT_PATH
void TQUVCustomLogger::AppendColumnText(std::string& AColumn, const TQUVLoggerOutputFormats::TColumnFormat& AFormat,
                                        const TValue& AValue) {
  if (!AFormat.Single) return AppendParsedFormat(AColumn, AFormat.Text, &AValue, 1);
  AColumn += AFormat.Prefix();
  AppendPlaceholderText(AColumn, AFormat.Spec(), AValue, true);
  AColumn += AFormat.Suffix();
}

QUV_HOT_PATH
void TQUVCustomLogger::ParseOutputResult(TQUVLoggerOutputInformation& AOutputInformation) {
  using TColumnFormat = TQUVLoggerOutputFormats::TColumnFormat;
  auto& info = AOutputInformation;
  const TQUVLoggerOutputs outputs = info.Outputs;
  const bool ownParse = HasOwnParseOutputFormat();

  // The formats of this entry, read together from the thread's snapshot of them: the host may
  // change them meanwhile, also from a placeholder's event.
  const rtl::TThreadSpare<TQUVLoggerOutputFormats::TSnapshot, TFormatsSnapshotTag> snapshot;
  FOutputFormats->Refresh(*snapshot);
  const uint64_t stamp = snapshot->Stamp;
  // The format of a column in Outputs; none for the others, whose texts stay empty.
  auto columnFormat = [&](TQUVLoggerOutput AColumn) -> const TColumnFormat* {
    return outputs.Contains(AColumn) ? &snapshot->Columns[AColumn] : nullptr;
  };

  // The thread's reused record may still hold texts of its last entry: a column this entry
  // would write the same stays as it is (its key, the formats' stamp and a detail such as the
  // second or the level, says so), every other held one is emptied before it is written, or at
  // the end when this entry writes nothing into it.
  TReusedRecord* const reused = FFilling && &FFilling->Record == &info ? FFilling : nullptr;
  uint32_t unsettled = reused ? reused->HeldColumns : 0;
  auto kept = [&](TQUVLoggerOutput AColumn, std::string& AText, uint64_t ADetail) QUV_HOT_PATH {
    const uint32_t bit = 1u << AColumn;
    if (!(unsettled & bit)) return false;
    unsettled &= ~bit;
    if (ADetail != 0 && reused->Held[AColumn] == TColumnKey{stamp, ADetail}) return true;
    reused->HeldColumns &= ~bit;
    AText.clear();
    return false;
  };
  // Notes a column's finished text as the one ADetail gives.
  auto hold = [&](TQUVLoggerOutput AColumn, uint64_t ADetail) QUV_HOT_PATH {
    if (!reused || ADetail == 0) return;
    reused->Held[AColumn] = {stamp, ADetail};
    reused->HeldColumns |= 1u << AColumn;
  };

  // Every column format is expanded with one value and appended to its column. A derived
  // logger's own ParseOutputFormat sees each of them.
  auto apply = [&](std::string& AColumn, const TColumnFormat& AFormat, const TValue& AValue) QUV_HOT_PATH {
    if (!ownParse) return AppendColumnText(AColumn, AFormat, AValue);
    AColumn += ParseOutputFormat(AFormat.Text, TQUVLoggerValueArray{AValue});
  };
  auto applyText = [&](std::string& AColumn, const TColumnFormat& AFormat, std::string_view AText)
                       __attribute__((always_inline)) {
    if (!ownParse && AFormat.PlainText) return AppendPieces(AColumn, AFormat.Prefix(), AText, AFormat.Suffix());
    apply(AColumn, AFormat, TValue(AText));
  };
  if (const TColumnFormat* format = columnFormat(loTimeStamp)) {
    const bool dateTime = FTimeStampOutputMode.load(std::memory_order_relaxed) == tsomDateTime;
    // The whole column is the same for every entry of a second.
    const bool perSecond = dateTime && !ownParse && format->DefaultDateTime && IsCalendarDay(info.TimeStamp.Value);
    const uint64_t second = perSecond ? uint64_t(KeptSecond(info.TimeStamp)) : 0;
    if (!kept(loTimeStamp, info.TimeStampOutput, second)) {
      info.TimeStampOutput.clear();
      if (!dateTime)
        apply(info.TimeStampOutput, *format, int64_t(FTime.load(std::memory_order_relaxed)));
      else if (perSecond)
        AppendDefaultDateTimeText(info.TimeStampOutput, info.TimeStamp, format->Prefix(), format->Suffix(), stamp);
      else
        apply(info.TimeStampOutput, *format, info.TimeStamp.Value);
      hold(loTimeStamp, second);
    }
  }
  // The process id, thread id and memory usage: the same number gives the same text.
  auto numberColumn = [&](TQUVLoggerOutput AColumn, std::string& AText, uint32_t ANumber) {
    const TColumnFormat* format = columnFormat(AColumn);
    if (!format) return;
    const uint64_t detail = format->Repeatable ? uint64_t(ANumber) + 1 : 0;
    if (kept(AColumn, AText, detail)) return;
    AText.clear();
    apply(AText, *format, int64_t(ANumber));
    hold(AColumn, detail);
  };
  if (outputs.Contains(loProcessID) || outputs.Contains(loThreadID) || outputs.Contains(loMemoryUsage)) {
    numberColumn(loProcessID, info.ProcessIDOutput, info.ProcessID);
    numberColumn(loThreadID, info.ThreadIDOutput, info.ThreadID);
    numberColumn(loMemoryUsage, info.MemoryUsageOutput, info.MemoryUsage);
  }
  if (const TColumnFormat* format = columnFormat(loLogLevel); format && info.LogLevel != TQUVLoggerLogLevel::All) {
    const size_t level = size_t(info.LogLevel);
    const uint64_t detail = format->Repeatable ? level + 1 : 0;
    if (!kept(loLogLevel, info.LogLevelOutput, detail)) {
      if (!ownParse && format->PlainText && level < snapshot->LogLevelTexts.size()) {
        info.LogLevelOutput = snapshot->LogLevelTexts[level];
      } else {
        info.LogLevelOutput.clear();
        applyText(info.LogLevelOutput, *format, TQUVLoggerLogLevelHelper::Name(info.LogLevel));
      }
      hold(loLogLevel, detail);
    }
  }
  // The type column of a one-value entry is the same for every value of the same type.
  const TColumnFormat* typeFormat = columnFormat(loType);
  const uint64_t typeDetail =
      typeFormat && typeFormat->Repeatable && info.Values.size() == 1 ? FixedTypeKey(info.Values[0]) : 0;
  if (typeFormat && kept(loType, info.TypeOutput, typeDetail)) typeFormat = nullptr;
  const TColumnFormat* const nameFormat = columnFormat(loName);
  // A format entry's values show through its format, after them.
  const bool formatEntry = outputs.Contains(loValue) && !info.Format.empty();
  const TColumnFormat* const valueFormat = formatEntry ? nullptr : columnFormat(loValue);
  // Another type's column, as the thread wrote it lately.
  if (typeFormat && typeDetail != 0 && !ownParse && typeFormat->PlainText) {
    info.TypeOutput = snapshot->TypeText(typeDetail, *typeFormat, info.Values[0]);
    hold(loType, typeDetail);
    typeFormat = nullptr;
  }
  for (size_t i = 0; i < info.Values.size(); ++i) {
    const TValue& value = info.Values[i];
    if (nameFormat && i < info.ValueNames.size() && !info.ValueNames[i].empty())
      applyText(info.NameOutput, *nameFormat, info.ValueNames[i]);
    if (valueFormat) {
      if (value.IsException())
        applyText(info.ValueOutput, *valueFormat, value.ExceptionMessage());
      else if (value.IsInteger() && !ownParse && valueFormat->PlainText)
        AppendIntegerPieces(info.ValueOutput, valueFormat->Prefix(), value, valueFormat->Suffix());
      else if (value.IsString()) {
        if (!value.AsString().empty()) applyText(info.ValueOutput, *valueFormat, value.AsString());
      } else if (const std::string text = value.ToString(); !text.empty()) {
        applyText(info.ValueOutput, *valueFormat, text);
      }
    }
    if (typeFormat)
      if (const std::string type = value.TypeName(); !type.empty()) applyText(info.TypeOutput, *typeFormat, type);
  }
  if (typeFormat) hold(loType, typeDetail);
  if (formatEntry) {
    info.ValueOutput.clear();
    applyText(info.ValueOutput, *columnFormat(loValue), ParseOutputFormat(info.Format, info.Values));
  }
  if (unsettled == 0) return;
  reused->HeldColumns &= ~unsettled;
  for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts)
    if (unsettled & (1u << column)) (info.*text).clear();
}
