#include "logging/QUVLoggingHTMLOutputHandler.h"

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "logging/QUVLoggingHTMLMarkUp.h"
#include "platform/os/Registry.h"
#include "platform/os/Stopwatch.h"
#include "platform/rtl/HotPath.h"
#include "platform/rtl/Strings.h"

namespace {

const bool ClassRegistered = [] {
  using H = TQUVLoggerHTMLOutputHandler;
  rtti::RegisterClass<H>()
      .Property("DataName", &H::DataName, &H::SetDataName, rtti::mvPublished)
      .Property("Mode", &H::Mode, &H::SetMode, rtti::mvPublished);
  TQUVLoggerOutputHandlerClasses::Register<TQUVLoggerHTMLOutputHandler>(
      TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<std::string>{},
      TQUVLoggerConstructor<std::string, std::string>{},
      TQUVLoggerConstructor<std::string, std::string, TQUVLoggerHTMLOutputHandlerMode>{});
  return true;
}();

// The page template of each mode, by ordinal.
constexpr std::array<const char*, 3> kPageTemplates = {"QUVLOGGINGVIEWHTML_PLAIN", "QUVLOGGINGVIEWHTML_TABLE",
                                                       "QUVLOGGINGVIEWHTML_TABLE_FILTER"};
constexpr const char* kStyleSheet = "QUVLOGGINGSTYLEHTML";

std::string FileNamePart(const std::string& AFileName) { return std::filesystem::path(AFileName).filename().string(); }

// The page's file name with its extension, or the name itself when it has none, made ".js".
std::string DerivedDataName(const std::string& AFileName) {
  const std::string name = FileNamePart(AFileName);
  const std::string extension = std::filesystem::path(name).extension().string();
  return extension.empty() ? name + ".js" : rtl::ReplaceStr(name, extension, ".js");
}

bool Exists(const std::string& AFile) {
  std::error_code error;
  return std::filesystem::exists(AFile, error);
}

}  // namespace

TQUVLoggerHTMLOutputHandler::TQUVLoggerHTMLOutputHandler() : FDataName(DerivedDataName(FileName())) {}

TQUVLoggerHTMLOutputHandler::TQUVLoggerHTMLOutputHandler(std::string AFileName)
    : TQUVLoggerCustomFileOutputHandler(std::move(AFileName)), FDataName(DerivedDataName(FileName())) {}

TQUVLoggerHTMLOutputHandler::TQUVLoggerHTMLOutputHandler(std::string AFileName, std::string ADataName)
    : TQUVLoggerCustomFileOutputHandler(std::move(AFileName)), FDataName(std::move(ADataName)) {}

TQUVLoggerHTMLOutputHandler::TQUVLoggerHTMLOutputHandler(std::string AFileName, std::string ADataName,
                                                         TQUVLoggerHTMLOutputHandlerMode AMode)
    : TQUVLoggerCustomFileOutputHandler(std::move(AFileName)), FDataName(std::move(ADataName)), FMode(AMode) {}

std::string TQUVLoggerHTMLOutputHandler::DataName() const {
  std::lock_guard lock(FDataNameGuard);
  return FDataName;
}

void TQUVLoggerHTMLOutputHandler::SetDataName(std::string AValue) {
  {
    std::lock_guard lock(FDataNameGuard);
    FDataName = std::move(AValue);
  }
  OutputFileChanged();
}

void TQUVLoggerHTMLOutputHandler::SetMode(TQUVLoggerHTMLOutputHandlerMode AValue) {
  if (FMode.exchange(AValue) == AValue || Loading()) return;
  Clear();
  FViewerChanged = true;
}

void TQUVLoggerHTMLOutputHandler::OutputFileChanged() {
  FViewerChanged = true;
  TQUVLoggerCustomFileOutputHandler::OutputFileChanged();
}

void TQUVLoggerHTMLOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerCustomFileOutputHandler::WriteValuesToFile(AIniFile, ASection);
  AIniFile.WriteString(ASection, "DataName", DataName());
  AIniFile.WriteInteger(ASection, "Mode", FMode);
}

void TQUVLoggerHTMLOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerCustomFileOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  SetDataName(AIniFile.ReadString(ASection, "DataName", "QUVLoggingViewer"));
  SetStoredMode(AIniFile.ReadInteger(ASection, "Mode", ohmPlain));
}

void TQUVLoggerHTMLOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerCustomFileOutputHandler::WriteValuesToRegistry(ARegistry);
  ARegistry.WriteString("DataName", DataName());
  ARegistry.WriteInteger("Mode", FMode);
}

void TQUVLoggerHTMLOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerCustomFileOutputHandler::ReadValuesFromRegistry(ARegistry);
  SetDataName(ARegistry.ReadString("DataName"));
  SetStoredMode(ARegistry.ReadInteger("Mode"));
}

void TQUVLoggerHTMLOutputHandler::SetStoredMode(int32_t AValue) {
  if (AValue >= ohmPlain && AValue <= ohmTableFilter) SetMode(TQUVLoggerHTMLOutputHandlerMode(AValue));
}

std::string TQUVLoggerHTMLOutputHandler::Folder() const {
  const std::string page = FileName();
  const size_t slash = page.find_last_of('/');
  return slash == std::string::npos ? std::string() : page.substr(0, slash + 1);
}

std::string TQUVLoggerHTMLOutputHandler::StyleSheetName() const {
  return std::filesystem::path(FileNamePart(FileName())).replace_extension(".css").string();
}

std::string TQUVLoggerHTMLOutputHandler::GetOutputFile() const {
  const std::string dataName = DataName();
  if (FileName().empty() || dataName.empty()) return {};
  return Folder() + dataName;
}

void TQUVLoggerHTMLOutputHandler::CreateViewer() {
  const std::string page = FileName();
  if (page.empty()) return;
  const std::string styleSheet = StyleSheetName();
  if (!Exists(Folder() + styleSheet)) TQUVLoggerUtils::CreateFileFromResource(Folder() + styleSheet, kStyleSheet);
  if (Exists(page)) return;
  TQUVLoggerUtils::CreateFileFromResource(page, kPageTemplates.at(FMode));
  // The names go into a link and a script source: as path segments they are any file's name
  // and no mark-up.
  TQUVLoggerUtils::ReplaceTextInFile(page, "%QUVLoggingStyle.css%", QUVLoggingHTMLMarkUp::PathSegment(styleSheet));
  TQUVLoggerUtils::ReplaceTextInFile(page, "%QUVLoggingOutput.js%", QUVLoggingHTMLMarkUp::PathSegment(DataName()));
  for (const QUVLoggingHTMLMarkUp::TPageScript& script : QUVLoggingHTMLMarkUp::PageScripts)
    TQUVLoggerUtils::ReplaceTextInFile(page, script.Placeholder, QUVLoggingHTMLMarkUp::ResourceText(script.Resource));
}

QUV_HOT_PATH
void TQUVLoggerHTMLOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  // Looking for the page and style sheet costs two system calls: one look-up serves every
  // entry of the same tick of the coarse clock.
  const int64_t now = os::TStopwatch::GetCoarseTimeStamp();
  // The flag is read before it is swapped: a swap is a locked instruction for every entry.
  if ((FViewerChanged.load(std::memory_order_acquire) && FViewerChanged.exchange(false)) || now != FViewerCheckedAt) {
    try {
      CreateViewer();
    } catch (...) {
      FViewerChanged = true;
      throw;
    }
    FViewerCheckedAt = now;
  }
  TQUVLoggerCustomFileOutputHandler::LogOutput(AOutputInformation);
}

QUV_HOT_PATH
void TQUVLoggerHTMLOutputHandler::GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation,
                                                std::string& AText) {
  const TQUVLoggerHTMLOutputHandlerMode mode = FMode;
  if (mode != ohmPlain && OutputFileEmpty()) {
    // The header statements open the table head; the page closes the table.
    AText += "w(\"<thead>\");\r\nw(\"<tr>\");\r\nw(\"<th></th>\");\r\n";
    for (const auto& [column, text] : TQUVLoggerUtils::ColumnTexts) {
      if (!AOutputInformation.Outputs.Contains(column)) continue;
      const QUVLoggingHTMLMarkUp::THeaderCell& cell = QUVLoggingHTMLMarkUp::HeaderCells[column];
      std::string caption;
      QUVLoggingHTMLMarkUp::AppendAllowed(caption, *cell.Caption);
      AText += "w(\"<th id='";
      AText += cell.ID;
      AText += "'>";
      QUVLoggingHTMLMarkUp::AppendScriptLiteral(AText, caption);
      AText += "<\\/th>\");\r\n";
    }
    AText += "w(\"<tbody>\");\r\n";
  }
  TQUVLoggerUtils::AppendHTMLFormattedMessage(AText, AOutputInformation, mode, ApplyOutputParameters(), true, FEven);
  FEven = !FEven;
}
