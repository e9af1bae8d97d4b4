#pragma once
// INI files: sections of "key=value" lines, kept in file order. Look-ups ignore ASCII case; a
// written key replaces the value in place, a new key goes at the end of its section. There are
// no inline comments: everything after the first "=" is the value ("0;4;5", "a=b" stay whole).
// Lines starting with ";" are kept as they stand. Files are UTF-8 (a leading byte-order mark is
// skipped when read).
//
// What a line cannot carry is refused when written, with EIniFileException, before anything
// changes: a line break anywhere; a key that is empty, holds "=", starts with ";", "[" or a
// byte-order mark, or has blanks at either end; a section name that holds "]" or has blanks at
// either end. Values are never refused otherwise: one with blanks at either end, or one that
// starts and ends with a double quote, is written inside one pair of double quotes, and the
// reader takes one such pair off every value.
//
// TMemIniFile reads the file once when created and writes it on UpdateFile, and when it is
// released after a change. TIniFile works on the file itself: every access reads the file, every
// write goes to the file at once, and releasing it writes the file (so it exists afterwards,
// even when it was only read). Two TIniFile objects on one file therefore see each other's
// writes.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Object.h"

namespace rtl {

class TCustomIniFile : public TObject {
  QUV_CLASS(TCustomIniFile, TObject)
 public:
  explicit TCustomIniFile(std::string AFileName) : FFileName(std::move(AFileName)) {}
  const std::string& FileName() const { return FFileName; }

  virtual std::string ReadString(std::string_view ASection, std::string_view AIdent,
                                 std::string_view ADefault) = 0;
  virtual void WriteString(std::string_view ASection, std::string_view AIdent, std::string_view AValue) = 0;
  // Section names in file order; the keys of one section; its "key=value" lines.
  virtual std::vector<std::string> ReadSections() = 0;
  virtual std::vector<std::string> ReadSection(std::string_view ASection) = 0;
  virtual std::vector<std::string> ReadSectionValues(std::string_view ASection) = 0;
  virtual bool SectionExists(std::string_view ASection) = 0;
  virtual bool ValueExists(std::string_view ASection, std::string_view AIdent) = 0;
  virtual void EraseSection(std::string_view ASection) = 0;
  virtual void DeleteKey(std::string_view ASection, std::string_view AIdent) = 0;
  virtual void UpdateFile() = 0;

  // A value that is not a whole number (decimal, or hex with "$"/"0x") gives ADefault.
  int32_t ReadInteger(std::string_view ASection, std::string_view AIdent, int32_t ADefault);
  void WriteInteger(std::string_view ASection, std::string_view AIdent, int32_t AValue);
  // Any non-zero integer is true; written as "1" or "0".
  bool ReadBool(std::string_view ASection, std::string_view AIdent, bool ADefault);
  void WriteBool(std::string_view ASection, std::string_view AIdent, bool AValue);
  // Numbers with "." (FloatToStr); date-times in the fixed settings' form (DateTimeToStr). A
  // value that does not parse gives ADefault.
  double ReadFloat(std::string_view ASection, std::string_view AIdent, double ADefault);
  void WriteFloat(std::string_view ASection, std::string_view AIdent, double AValue);
  TDateTime ReadDateTime(std::string_view ASection, std::string_view AIdent, TDateTime ADefault);
  void WriteDateTime(std::string_view ASection, std::string_view AIdent, TDateTime AValue);

 private:
  std::string FFileName;
};

class TMemIniFile : public TCustomIniFile {
  QUV_CLASS(TMemIniFile, TCustomIniFile)
 public:
  // Reads AFileName when it exists; EFOpenError when it exists but cannot be read.
  explicit TMemIniFile(std::string AFileName);
  // Writes the file when something changed since it was last written. A failure cannot be
  // reported from here; call UpdateFile first to see it.
  ~TMemIniFile() override;
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  std::string ReadString(std::string_view ASection, std::string_view AIdent,
                         std::string_view ADefault) override;
  void WriteString(std::string_view ASection, std::string_view AIdent, std::string_view AValue) override;
  std::vector<std::string> ReadSections() override;
  std::vector<std::string> ReadSection(std::string_view ASection) override;
  std::vector<std::string> ReadSectionValues(std::string_view ASection) override;
  bool SectionExists(std::string_view ASection) override;
  bool ValueExists(std::string_view ASection, std::string_view AIdent) override;
  void EraseSection(std::string_view ASection) override;
  void DeleteKey(std::string_view ASection, std::string_view AIdent) override;
  // Writes the whole content beside FileName and renames it over (EFCreateError when it cannot
  // be written; the old file stays then).
  void UpdateFile() override;
  // Forgets that something changed, so that releasing writes nothing: a save that failed half
  // way leaves the file as it was.
  void CancelUpdates();

  void Clear();  // drops every section, to be written by UpdateFile
  bool Modified() const { return FModified; }
  // The file's text, as UpdateFile writes it; SetText replaces the content with a parsed text.
  std::string GetText() const;
  void SetText(std::string_view AText);

 protected:
  // Called before every access and after every change; TIniFile ties them to the file.
  virtual void BeforeAccess() {}
  virtual void AfterChange() {}
  void Reload();

 private:
  struct TLine {
    std::string Key;    // empty for a kept comment or other line
    std::string Value;  // the value, or the whole kept line
  };
  struct TSection {
    std::string Name;
    std::vector<TLine> Lines;
  };
  TSection* FindSection(std::string_view AName);
  TLine* FindKey(TSection& ASection, std::string_view AIdent);
  void Parse(std::string_view AText);
  void Changed();

  std::vector<std::string> FPreamble;  // lines before the first section
  std::vector<TSection> FSections;
  bool FModified = false;
};

class TIniFile : public TMemIniFile {
  QUV_CLASS(TIniFile, TMemIniFile)
 public:
  explicit TIniFile(std::string AFileName) : TMemIniFile(std::move(AFileName)) {}
  ~TIniFile() override;

 protected:
  void BeforeAccess() override { Reload(); }
  void AfterChange() override { UpdateFile(); }
};

}  // namespace rtl
