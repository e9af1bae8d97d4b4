#include "logging/QUVLoggingHTMLOutputHandler.h"

#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <string_view>
#include <utility>

#include "logging/QUVLoggingForkGate.h"
#include "logging/QUVLoggingHTMLMarkUp.h"
#include "platform/os/Registry.h"
#include "platform/os/Stopwatch.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/HotPath.h"
#include "platform/rtl/Streams.h"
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

// What a page or style sheet on disk is found to be.
enum class TViewerFile { Missing, Empty, Filled };

TViewerFile Look(const std::string& AFile) {
  struct stat found {};
  if (::stat(AFile.c_str(), &found) != 0) return TViewerFile::Missing;
  return found.st_size == 0 ? TViewerFile::Empty : TViewerFile::Filled;
}

// A writer killed before its rename left a temporary file beside AFile, which goes first.
void WriteViewerFile(const std::string& AFile, std::string_view AText) {
  rtl::TFileReplacement::RemoveLeftovers(AFile);
  rtl::ReplaceFile(AFile, AText);
}

// A page whose writing was cut off, or whose data script was never filled in, shows no entry.
bool IsWholePage(const std::string& APage) {
  rtl::TStringStream content;
  try {
    rtl::TFileStream file(APage, rtl::fmOpenRead | rtl::fmShareDenyNone);
    content.CopyFrom(&file, 0);
  } catch (const rtl::Exception&) {
    return true;  // unreadable: left alone
  }
  const std::string& text = content.DataString();
  return text.find("<script src=") != std::string::npos && text.find("%QUVLoggingOutput.js%") == std::string::npos &&
         text.find("</html>") != std::string::npos;
}

// The length of ATail up to the end of its last whole w statement (and the line end after
// it): a double quote before ");" that no odd run of backslashes escapes ends a statement's
// literal, since the literals escape every quote of their text.
size_t WholeStatementsLength(std::string_view ATail, bool AFileStart) {
  constexpr std::string_view kEnd = "\");";
  for (size_t at = ATail.rfind(kEnd); at != std::string_view::npos;
       at = at == 0 ? std::string_view::npos : ATail.rfind(kEnd, at - 1)) {
    size_t backslashes = 0;
    while (backslashes < at && ATail[at - 1 - backslashes] == '\\') ++backslashes;
    if (backslashes == at && !AFileStart) return std::string_view::npos;  // the run may go on before
    if (backslashes % 2 != 0) continue;
    size_t end = at + 3;
    if (ATail.substr(end, 2) == "\r\n") end += 2;
    return end;
  }
  return AFileStart ? 0 : std::string_view::npos;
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
  const TQUVForkGatedLock lock(FDataNameGuard);
  return FDataName;
}

void TQUVLoggerHTMLOutputHandler::SetDataName(std::string AValue) {
  {
    const TQUVForkGatedLock lock(FDataNameGuard);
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

void TQUVLoggerHTMLOutputHandler::CreateViewer(bool AReadPage) {
  const std::string page = FileName();
  if (page.empty()) return;
  // Both are written whole into a temporary file and renamed into place, so that a page or
  // style sheet is complete or missing; one found empty, or a page found incomplete, is
  // written again.
  const std::string styleSheet = StyleSheetName();
  if (Look(Folder() + styleSheet) != TViewerFile::Filled)
    WriteViewerFile(Folder() + styleSheet, QUVLoggingHTMLMarkUp::ResourceText(kStyleSheet));
  // A page named like its style sheet (a ".css" page) holds the style sheet: no page to look into.
  const bool readable = AReadPage && page != Folder() + styleSheet;
  if (Look(page) == TViewerFile::Filled && (!readable || IsWholePage(page))) return;
  std::string text = QUVLoggingHTMLMarkUp::ResourceText(kPageTemplates.at(FMode));
  // The names go into a link and a script source: as path segments they are any file's name
  // and no mark-up.
  text = rtl::ReplaceStr(text, "%QUVLoggingStyle.css%", QUVLoggingHTMLMarkUp::PathSegment(styleSheet));
  text = rtl::ReplaceStr(text, "%QUVLoggingOutput.js%", QUVLoggingHTMLMarkUp::PathSegment(DataName()));
  for (const QUVLoggingHTMLMarkUp::TPageScript& script : QUVLoggingHTMLMarkUp::PageScripts)
    text = rtl::ReplaceStr(text, script.Placeholder, QUVLoggingHTMLMarkUp::ResourceText(script.Resource));
  WriteViewerFile(page, text);
}

size_t TQUVLoggerHTMLOutputHandler::WholeEntriesLength(std::string_view ATail, bool AFileStart) const {
  return WholeStatementsLength(ATail, AFileStart);
}

// The literals escape every quote of their text, so a quote after "(" starts a statement and
// one after "/" a commented one ("//", or "w/" where a kill cut the positioned write between
// the two bytes); each statement is a line of its own, or the last of its line.
QUV_HOT_PATH
void TQUVLoggerHTMLOutputHandler::GetProvisionalText(std::string_view AText, std::string& AProvisional) const {
  AProvisional = AText;
  for (size_t at = AProvisional.find("w(\""); at != std::string::npos; at = AProvisional.find("w(\"", at + 3))
    AProvisional.replace(at, 2, "//");
}

bool TQUVLoggerHTMLOutputHandler::FinishProvisionalTexts(std::string& AWhole, bool AFileStart) const {
  // The statements of an entry come alive together: before them is a live one, or nothing (a
  // tail that starts inside a statement may start inside a commented one).
  const size_t firstMark = AWhole.find("/\"");
  if (!AFileStart && AWhole.rfind("(\"", firstMark) == std::string::npos) return false;
  for (size_t at = firstMark; at != std::string::npos; at = AWhole.find("/\"", at + 2))
    if (at > 0) AWhole.replace(at - 1, 2, "w(");
  return true;
}

QUV_HOT_PATH
void TQUVLoggerHTMLOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  // Looking for the page and style sheet costs two system calls: one look-up serves every
  // entry of the same tick of the coarse clock.
  const int64_t now = os::TStopwatch::GetCoarseTimeStamp();
  // The flag is read before it is swapped: a swap is a locked instruction for every entry.
  const bool changed = FViewerChanged.load(std::memory_order_acquire) && FViewerChanged.exchange(false);
  if (changed || now != FViewerCheckedAt) {
    try {
      // The page's content is looked at once a page is first sought; later looks ask its size.
      CreateViewer(changed);
    } catch (...) {
      FViewerChanged = true;
      throw;
    }
    FViewerCheckedAt = now;
  }
  // An entry that is not written leaves its row class to the next one.
  const bool even = FEven;
  try {
    TQUVLoggerCustomFileOutputHandler::LogOutput(AOutputInformation);
  } catch (...) {
    FEven = even;
    throw;
  }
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
