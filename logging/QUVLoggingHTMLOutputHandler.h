#pragma once
// The HTML file handler: a viewer page for a web browser, its style sheet and a data script
// side by side. Every entry appends calls of the page's writer function w to the data script,
// so that opening or reloading the page shows every entry so far.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Export.h"

// FileName is the page. The page (from the template of Mode) and the style sheet (the page's
// name with ".css") are written when they are missing or empty, checked by the first entry of
// each tick of the system's coarse clock, and the page also when the first entry after a change
// finds it incomplete; a whole existing page keeps the mode and data name it was written with.
// The data script (DataName, in the page's folder) is what Clear deletes; in the table modes it
// starts with the header statements of the columns.
class QUV_EXPORT TQUVLoggerHTMLOutputHandler : public TQUVLoggerCustomFileOutputHandler {
  QUV_CLASS(TQUVLoggerHTMLOutputHandler, TQUVLoggerCustomFileOutputHandler)
 public:
  // The page is the documents folder and the program's name with ".html"; the data name is the
  // page's file name with ".js" for its extension; the mode ohmTable.
  TQUVLoggerHTMLOutputHandler();
  explicit TQUVLoggerHTMLOutputHandler(std::string AFileName);
  TQUVLoggerHTMLOutputHandler(std::string AFileName, std::string ADataName);
  // AMode is stored as it is: the data script stays.
  TQUVLoggerHTMLOutputHandler(std::string AFileName, std::string ADataName, TQUVLoggerHTMLOutputHandlerMode AMode);

  std::string DataName() const;
  void SetDataName(std::string AValue);
  TQUVLoggerHTMLOutputHandlerMode Mode() const { return FMode; }
  // Another mode deletes the data script, except while the handler is loading (the data script
  // of a loaded handler is the previous run's); the page is not rewritten.
  void SetMode(TQUVLoggerHTMLOutputHandlerMode AValue);

  void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  // A missing Mode raises os::ERegistryException; a missing DataName reads empty.
  void WriteValuesToRegistry(os::TRegistry& ARegistry) override;
  void ReadValuesFromRegistry(os::TRegistry& ARegistry) override;

  // The file name, without folder, of the style sheet: the page's with ".css" for its extension.
  std::string StyleSheetName() const;

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override;
  void GetOutputText(const TQUVLoggerOutputInformation& AOutputInformation, std::string& AText) override;
  std::string GetOutputExtension() const override { return ".html"; }
  // The data script: the page's folder and DataName; empty while FileName or DataName is.
  std::string GetOutputFile() const override;
  void OutputFileChanged() override;
  // Writes the style sheet and the page when they are missing or empty, and the page when
  // AReadPage and it is incomplete (no data script in it, or cut off).
  virtual void CreateViewer(bool AReadPage);
  // Entries end with a whole w statement.
  size_t WholeEntriesLength(std::string_view ATail, bool AFileStart) const override;
  // An entry's statements go in as line comments ("//" in place of "w("), which come alive
  // once the whole entry is in: a browser runs none of a script whose last statement is torn,
  // but a line comment may end a script anywhere.
  void GetProvisionalText(std::string_view AText, std::string& AProvisional) const override;
  bool WritesProvisionalTexts() const override { return true; }
  bool FinishProvisionalTexts(std::string& AWhole, bool AFileStart) const override;

 private:
  // The page's folder, ending with "/", or empty.
  std::string Folder() const;
  // Sets a stored mode ordinal; one that names no mode leaves the mode as it is.
  void SetStoredMode(int32_t AValue);

  mutable std::mutex FDataNameGuard;
  std::string FDataName;
  std::atomic<TQUVLoggerHTMLOutputHandlerMode> FMode{ohmTable};
  // Under the handler's lock: the next row gets the even class, and the coarse clock's reading
  // when the page and style sheet were last looked for.
  bool FEven = false;
  int64_t FViewerCheckedAt = 0;
  std::atomic<bool> FViewerChanged{true};
};
