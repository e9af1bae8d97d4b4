// The logger's placeholder language and its column formats: an entry format may raise the
// conversion error, but a column format the setter takes never makes an entry raise.
#include "fuzz/FuzzSupport.h"
#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Exceptions.h"

namespace {

// Keeps nothing: the record's texts are what is checked.
class TNullHandler : public TQUVLoggerBaseOutputHandler {
 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  static TQUVCustomLogger& logger = [] () -> TQUVCustomLogger& {
    static TQUVCustomLogger l;
    static TNullHandler handler;
    l.UnregisterAllOutputHandlers();
    l.RegisterOutputHandler(&handler);
    return l;
  }();
  const std::string format(AsText(AData, ASize));
  try {
    logger.InfoFormat(format, {rtti::TValue(42), rtti::TValue(2.5), rtti::TValue("text"), rtti::TValue(true)});
  } catch (const rtl::EConvertError&) {
  }
  TQUVLoggerOutputFormats& formats = *logger.OutputFormats();
  const std::string before = formats.ValueFormat();
  try {
    formats.SetValueFormat(format);
    formats.SetNameFormat(format);
  } catch (const rtl::EConvertError&) {
    formats.SetValueFormat(before);
    formats.SetNameFormat("[Name: {%s}]");
    return 0;
  }
  logger.Info("text");
  logger.Info(int64_t(-7));
  logger.Info(3.25);
  formats.SetValueFormat(before);
  formats.SetNameFormat("[Name: {%s}]");
  return 0;
}
