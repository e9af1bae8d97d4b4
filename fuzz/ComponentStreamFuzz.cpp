// The component-stream reader on a damaged stream: each record is read whole or refused with
// the read error, and what it holds is never more text than the stream. A logger's stream
// configuration loaded from it ends with the read error or loads; what it then saves loads into
// another logger, which saves the same entries. Only a text set empty may come back as the
// default it left in place, since empty texts are not stored. Inputs are up to 16 KiB
// (component_stream.options): a logger with a dozen handlers and long texts, while a length
// that points past the stream's end needs only a few bytes.
#include <type_traits>
#include <variant>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "logging/QUVLoggingBrowserOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingEventLogOutputHandler.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtti/ComponentStream.h"

namespace {

size_t TextSize(const rtti::TStreamValue& AValue) {
  return std::visit(
      [](const auto& AItem) -> size_t {
        using T = std::decay_t<decltype(AItem)>;
        if constexpr (std::is_same_v<T, std::string>) return AItem.size();
        if constexpr (std::is_same_v<T, rtti::TStreamIdent>) return AItem.Name.size();
        if constexpr (std::is_same_v<T, std::vector<std::string>>) {
          size_t size = 0;
          for (const std::string& name : AItem) size += name.size();
          return size;
        }
        return 0;
      },
      AValue);
}

std::string Saved(TQUVCustomLogger& ALogger) {
  rtl::TStringStream stream;
  ALogger.SaveConfigurationToStream(stream);
  return stream.DataString();
}

std::vector<rtti::TComponentRecord> Records(const std::string& AStream) {
  rtl::TStringStream stream(AStream);
  std::vector<rtti::TComponentRecord> records;
  while (stream.Position() < stream.Size()) records.push_back(rtti::ReadComponentRecord(stream));
  return records;
}

bool SameValue(const rtti::TStreamValue& A, const rtti::TStreamValue& B) {
  if (const auto* ident = std::get_if<rtti::TStreamIdent>(&A))
    return std::holds_alternative<rtti::TStreamIdent>(B) && std::get<rtti::TStreamIdent>(B).Name == ident->Name;
  return !std::holds_alternative<rtti::TStreamIdent>(B) && A.index() == B.index() &&
         std::visit(
             [&B](const auto& AItem) {
               using T = std::decay_t<decltype(AItem)>;
               if constexpr (std::is_same_v<T, rtti::TStreamIdent>) return false;
               else return AItem == std::get<T>(B);
             },
             A);
}

// Every entry of AFirst stands in ASecond, in order; ASecond holds more texts only.
bool SameButTexts(const std::vector<rtti::TComponentRecord>& AFirst, const std::vector<rtti::TComponentRecord>& ASecond) {
  if (AFirst.size() != ASecond.size()) return false;
  for (size_t r = 0; r < AFirst.size(); ++r) {
    const auto& first = AFirst[r].Properties;
    const auto& second = ASecond[r].Properties;
    if (AFirst[r].ClassName != ASecond[r].ClassName || AFirst[r].Name != ASecond[r].Name) return false;
    size_t at = 0;
    for (const rtti::TStreamProperty& entry : second) {
      if (at < first.size() && first[at].Path == entry.Path) {
        if (!SameValue(first[at++].Value, entry.Value)) return false;
      } else if (!std::holds_alternative<std::string>(entry.Value)) {
        return false;
      }
    }
    if (at != first.size()) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Loaded, these would listen, connect or write the machine's event log.
  for (const rtl::TClass* handler :
       {&TQUVLoggerTCPOutputHandler::StaticClass(), &TQUVLoggerTCPServerOutputHandler::StaticClass(),
        &TQUVLoggerTCPClientOutputHandler::StaticClass(), &TQUVLoggerBrowserOutputHandler::StaticClass(),
        &TQUVLoggerEventLogOutputHandler::StaticClass()})
    rtl::UnRegisterClass(*handler);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  rtl::TStringStream records(AsText(AData, ASize));
  size_t text = 0;
  try {
    while (records.Position() < records.Size()) {
      const int64_t at = records.Position();
      const rtti::TComponentRecord record = rtti::ReadComponentRecord(records);
      FUZZ_CHECK(records.Position() > at);
      text += record.ClassName.size() + record.Name.size();
      for (const rtti::TStreamProperty& property : record.Properties) text += property.Path.size() + TextSize(property.Value);
    }
  } catch (const rtl::EReadError&) {
  }
  // Two bytes of UTF-16 become at most three of UTF-8.
  FUZZ_CHECK(text * 2 <= ASize * 3);

  TQUVCustomLogger first;
  first.UnregisterAllOutputHandlers();
  rtl::TStringStream input(AsText(AData, ASize));
  try {
    first.LoadConfigurationFromStream(nullptr, input);
  } catch (const rtl::EReadError&) {
  }
  const std::string saved = Saved(first);
  TQUVCustomLogger second;
  second.UnregisterAllOutputHandlers();
  rtl::TStringStream again(saved);
  second.LoadConfigurationFromStream(nullptr, again);
  FUZZ_CHECK(SameButTexts(Records(saved), Records(Saved(second))));
  return 0;
}
