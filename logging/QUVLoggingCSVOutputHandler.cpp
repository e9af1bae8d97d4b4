#include "logging/QUVLoggingCSVOutputHandler.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/os/Registry.h"
#include "platform/rtl/HotPath.h"
#include "platform/rtl/Strings.h"

namespace {

const bool ClassRegistered = [] {
  using C = TQUVLoggerCSVOutputHandler;
  rtti::RegisterClass<C>().Property("Delimiter", &C::Delimiter, &C::SetDelimiter, rtti::mvPublished);
  TQUVLoggerOutputHandlerClasses::Register<TQUVLoggerCSVOutputHandler>(
      TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<std::string>{}, TQUVLoggerConstructor<std::string, char>{});
  return true;
}();

// The header's caption of each column, in column order.
const std::array<const std::string*, 8> kCaptions = {
    &sQUVLoggerTimeStamp, &sQUVLoggerProcessID, &sQUVLoggerThreadID, &sQUVLoggerMemoryUsage,
    &sQUVLoggerLogLevel,  &sQUVLoggerName,      &sQUVLoggerValue,    &sQUVLoggerType};

bool NeedsQuotes(std::string_view AField, std::string_view ADelimiter) {
  return AField.find_first_of("\"\r\n") != std::string_view::npos ||
         (!ADelimiter.empty() && AField.find(ADelimiter) != std::string_view::npos);
}

// One pass over a field of a row: neither mark-up nor anything that needs quotes.
bool IsPlainField(std::string_view AField, std::string_view ADelimiter) {
  const unsigned char delimiter = ADelimiter.size() == 1 ? static_cast<unsigned char>(ADelimiter[0]) : 0;
  for (const unsigned char c : AField)
    if (c == '<' || c == '&' || c == '"' || c == '\r' || c == '\n' || (delimiter != 0 && c == delimiter))
      return false;
  return ADelimiter.size() <= 1 || AField.find(ADelimiter) == std::string_view::npos;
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

TQUVLoggerCSVOutputHandler::TQUVLoggerCSVOutputHandler(std::string AFileName, char ADelimiter)
    : TQUVLoggerCustomFileOutputHandler(std::move(AFileName)), FDelimiter(ADelimiter) {}

void TQUVLoggerCSVOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerCustomFileOutputHandler::WriteValuesToFile(AIniFile, ASection);
  AIniFile.WriteString(ASection, "Delimiter", std::string(1, FDelimiter));
}

void TQUVLoggerCSVOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerCustomFileOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  const std::string delimiter = AIniFile.ReadString(ASection, "Delimiter", std::string(1, FDelimiter));
  if (!delimiter.empty()) FDelimiter = delimiter[0];
}

void TQUVLoggerCSVOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerCustomFileOutputHandler::WriteValuesToRegistry(ARegistry);
  ARegistry.WriteString("Delimiter", std::string(1, FDelimiter));
}

void TQUVLoggerCSVOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerCustomFileOutputHandler::ReadValuesFromRegistry(ARegistry);
  // A missing value reads empty and leaves the delimiter as it is.
  const std::string delimiter = ARegistry.ReadString("Delimiter");
  if (!delimiter.empty()) FDelimiter = delimiter[0];
}

QUV_HOT_PATH
void TQUVLoggerCSVOutputHandler::GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation,
                                               std::string& AText) {
  const auto& info = AOutputInformation;
  const char32_t code = static_cast<unsigned char>(FDelimiter.load());
  std::string delimiter;
  if (code != 0) rtl::AppendCodePoint(delimiter, code);
  if (OutputFileEmpty()) {
    AppendFields(AText, info.Outputs, delimiter, {}, [](size_t AColumn) { return *kCaptions[AColumn]; });
    AText += "\r\n";
  }
  if (info.Format == "{%pic}") return;
  // Most rows hold no mark-up and nothing to quote: they are the plain line with delimiters.
  bool plain = true;
  for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts)
    if (info.Outputs.Contains(column) && !IsPlainField(info.*text, delimiter)) plain = false;
  if (plain) {
    TQUVLoggerUtils::AppendConcatenatedLogMessage(AText, info, true, code);
  } else {
    // Each field loses its mark-up before it is quoted: a break tag becomes a line break inside
    // the quotes.
    AppendFields(AText, info.Outputs, delimiter, TQUVLoggerUtils::GetIndent(info.Indent),
                 [&](size_t AColumn) { return TQUVLoggerUtils::StripHTML(info.*TQUVLoggerUtils::ColumnTexts[AColumn].second); });
  }
  AText += "\r\n";
}
