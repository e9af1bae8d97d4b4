#include "logging/QUVLoggingTextOutputHandler.h"

#include <utility>

#include "platform/rtl/HotPath.h"

namespace {

const bool ClassRegistered = [] {
  TQUVLoggerOutputHandlerClasses::Register<TQUVLoggerTextOutputHandler>(TQUVLoggerConstructor<>{},
                                                                        TQUVLoggerConstructor<std::string>{});
  return true;
}();

}  // namespace

QUV_HOT_PATH
void TQUVLoggerTextOutputHandler::GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation,
                                                std::string& AText) {
  TQUVLoggerUtils::AppendConcatenatedLogMessage(AText, AOutputInformation, true, 0);
  // Most lines hold no mark-up: they stay where they are, with no hand-over through StripHTML.
  if (AText.find('<') != std::string::npos || AText.find('&') != std::string::npos)
    AText = TQUVLoggerUtils::StripHTML(std::move(AText));
  AText += "\r\n";
}
