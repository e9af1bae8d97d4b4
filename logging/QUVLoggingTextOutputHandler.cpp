/*
 * Registers the text handler with the handler registry during static initialisation, for both the
 * no-argument and the string constructor. For each entry it builds the plain line and strips
 * mark-up only when a quick scan finds '<' or '&'.
 */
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
  constexpr std::string_view kLineEnd = "\r\n";
  // Delimiter 0 means no separator between the column texts, so the pieces stand directly side by
  // side.
  TQUVLoggerUtils::AppendConcatenatedLogMessage(AText, AOutputInformation, true, 0, kLineEnd);
  // Most lines hold no mark-up: they stay where they are, with no hand-over through StripHTML.
  if (!TQUVLoggerUtils::MayHoldMarkUp(std::string_view(AText).substr(0, AText.size() - kLineEnd.size()))) return;
  // The line end is taken off before stripping and added back afterwards, so StripHTML only ever
  // sees the entry's own text.
  AText.resize(AText.size() - kLineEnd.size());
  AText = TQUVLoggerUtils::StripHTML(std::move(AText));
  AText += kLineEnd;
}
