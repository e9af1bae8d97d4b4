#include "logging/QUVLoggingCSVOutputHandler.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/os/Registry.h"
#include "platform/rtl/HotPath.h"
#include "platform/rtl/Strings.h"

namespace {

const bool ClassRegistered = [] {
  using C = TQUVLoggerCSVOutputHandler;
  rtti::RegisterClass<C>().Property("Delimiter", &C::Delimiter, &C::SetDelimiter, rtti::mvPublished);
  TQUVLoggerOutputHandlerClasses::Register<TQUVLoggerCSVOutputHandler>(
      TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<std::string>{}, TQUVLoggerConstructor<std::string, char16_t>{});
  return true;
}();

// The delimiter as the text stores keep it: its UTF-8.
std::string DelimiterText(char16_t ADelimiter) { return rtl::Utf16ToUtf8(std::u16string(1, ADelimiter)); }

// A stored delimiter's first UTF-16 unit becomes the delimiter. An empty text leaves it, and
// so does one that starts beyond the Basic Multilingual Plane: half of a surrogate pair is no
// character, and rows and stores would get U+FFFD in its place.
void ReadDelimiter(std::atomic<char16_t>& ADelimiter, const std::string& AText) {
  const std::u16string units = rtl::StoredCharToUtf16(AText);
  if (!units.empty() && !(units[0] >= 0xD800 && units[0] <= 0xDFFF)) ADelimiter = units[0];
}

// The header's caption of each column, in column order.
const std::array<const std::string*, 8> kCaptions = {
    &sQUVLoggerTimeStamp, &sQUVLoggerProcessID, &sQUVLoggerThreadID, &sQUVLoggerMemoryUsage,
    &sQUVLoggerLogLevel,  &sQUVLoggerName,      &sQUVLoggerValue,    &sQUVLoggerType};

bool NeedsQuotes(std::string_view AField, std::string_view ADelimiter) {
  return AField.find_first_of("\"\r\n") != std::string_view::npos ||
         (!ADelimiter.empty() && AField.find(ADelimiter) != std::string_view::npos);
}

// The set bits of each byte value: the count of a block's delimiters without a call.
constexpr std::array<uint8_t, 256> kBitCounts = [] {
  std::array<uint8_t, 256> counts{};
  for (size_t i = 1; i < counts.size(); ++i) counts[i] = uint8_t((i & 1) + counts[i / 2]);
  return counts;
}();

// Whether a row's fields, joined by ASeparators delimiters that begin with the byte ADelimiter
// (by none for 0), hold nothing to strip or quote: no "<", "&", double quote, CR or LF, and
// that byte in no field. One pass over the row as it stands; a field that holds the byte
// without the whole delimiter is taken the slower way, which gives it the same bytes.
bool IsPlainRow(std::string_view ARow, unsigned char ADelimiter, size_t ASeparators) {
  const char* const text = ARow.data();
  const size_t size = ARow.size();
  size_t delimiters = 0;
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time; the last block overlaps the one before it, its bytes seen before
  // masked off.
  if (size >= 16) {
    const __m128i less = _mm_set1_epi8('<'), ampersand = _mm_set1_epi8('&'), quote = _mm_set1_epi8('"'),
                  cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), delimiter = _mm_set1_epi8(char(ADelimiter));
    auto block = [&](size_t AAt, unsigned AKeep) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + AAt));
      const __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, less), _mm_cmpeq_epi8(bytes, ampersand)),
                                    _mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, cr))),
                       _mm_cmpeq_epi8(bytes, lf));
      const unsigned found = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, delimiter))) & AKeep;
      delimiters += kBitCounts[found & 0xFF] + kBitCounts[found >> 8];
      return (unsigned(_mm_movemask_epi8(special)) & AKeep) != 0;
    };
    for (; at + 16 <= size; at += 16)
      if (block(at, 0xFFFF)) return false;
    if (at < size && block(size - 16, (0xFFFFu << (16 - (size - at))) & 0xFFFF)) return false;
    return delimiters == ASeparators;
  }
#endif
  for (; at < size; ++at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    if (c == '<' || c == '&' || c == '"' || c == '\r' || c == '\n') return false;
    if (c == ADelimiter) ++delimiters;
  }
  return delimiters == ASeparators;
}

void AppendField(std::string& AText, std::string_view AField, std::string_view ADelimiter) {
  if (!NeedsQuotes(AField, ADelimiter)) {
    AText += AField;
    return;
  }
  AText += '"';
  for (char c : AField) {
    if (c == '"') AText += '"';
    AText += c;
  }
  AText += '"';
}

// The fields, in column order, each but the type followed by the delimiter; the indentation
// belongs to the first field, inside its quotes.
template <class TFieldOf>
void AppendFields(std::string& AText, TQUVLoggerOutputs AOutputs, std::string_view ADelimiter,
                  const std::string& AIndent, TFieldOf AFieldOf) {
  bool first = true;
  for (size_t column = 0; column < kCaptions.size(); ++column) {
    const auto output = TQUVLoggerOutput(column);
    if (!AOutputs.Contains(output)) continue;
    std::string field = AFieldOf(column);
    if (first && !AIndent.empty()) field.insert(0, AIndent);
    first = false;
    AppendField(AText, field, ADelimiter);
    if (output != loType) AText += ADelimiter;
  }
}

}  // namespace

TQUVLoggerCSVOutputHandler::TQUVLoggerCSVOutputHandler(std::string AFileName)
    : TQUVLoggerCustomFileOutputHandler(std::move(AFileName)) {}

TQUVLoggerCSVOutputHandler::TQUVLoggerCSVOutputHandler(std::string AFileName, char16_t ADelimiter)
    : TQUVLoggerCustomFileOutputHandler(std::move(AFileName)), FDelimiter(ADelimiter) {}

void TQUVLoggerCSVOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerCustomFileOutputHandler::WriteValuesToFile(AIniFile, ASection);
  AIniFile.WriteString(ASection, "Delimiter", DelimiterText(FDelimiter));
}

void TQUVLoggerCSVOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerCustomFileOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  ReadDelimiter(FDelimiter, AIniFile.ReadString(ASection, "Delimiter", DelimiterText(FDelimiter)));
}

void TQUVLoggerCSVOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerCustomFileOutputHandler::WriteValuesToRegistry(ARegistry);
  ARegistry.WriteString("Delimiter", DelimiterText(FDelimiter));
}

void TQUVLoggerCSVOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerCustomFileOutputHandler::ReadValuesFromRegistry(ARegistry);
  // A missing value reads empty and leaves the delimiter as it is.
  ReadDelimiter(FDelimiter, ARegistry.ReadString("Delimiter"));
}

QUV_HOT_PATH
void TQUVLoggerCSVOutputHandler::GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation,
                                               std::string& AText) {
  const auto& info = AOutputInformation;
  const char16_t code = FDelimiter.load();
  if (code != FTextDelimiter) {
    FTextDelimiter = code;
    FDelimiterText = code == 0 ? std::string() : DelimiterText(code);
  }
  const std::string& delimiter = FDelimiterText;
  if (OutputFileEmpty()) {
    AppendFields(AText, info.Outputs, delimiter, {}, [](size_t AColumn) { return *kCaptions[AColumn]; });
    AText += "\r\n";
  }
  if (std::string_view(info.Format) == "{%pic}") return;
  // Most rows hold no mark-up and nothing to quote: they are the indented plain line with
  // delimiters, whose fields (all after the indentation) are checked in one pass once they stand.
  const size_t start = AText.size();
  TQUVLoggerUtils::AppendConcatenatedLogMessage(AText, info, true, code, "\r\n");
  size_t separators = 0;
  size_t fieldsSize = 0;
  for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts) {
    if (!info.Outputs.Contains(column)) continue;
    fieldsSize += (info.*text).size();
    if (column != loType && !delimiter.empty()) ++separators;
  }
  fieldsSize += separators * delimiter.size();
  if (IsPlainRow(std::string_view(AText.data() + AText.size() - 2 - fieldsSize, fieldsSize),
                 delimiter.empty() ? 0 : static_cast<unsigned char>(delimiter[0]), separators))
    return;
  AText.resize(start);
  // Each field loses its mark-up before it is quoted: a break tag becomes a line break inside
  // the quotes.
  AppendFields(AText, info.Outputs, delimiter, TQUVLoggerUtils::GetIndent(info.Indent),
               [&](size_t AColumn) { return TQUVLoggerUtils::StripHTML(info.*TQUVLoggerUtils::ColumnTexts[AColumn].second); });
  AText += "\r\n";
}
