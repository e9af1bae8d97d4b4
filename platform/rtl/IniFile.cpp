/*
 * Keeps an INI file in memory as a list of lines before the first section plus an ordered list of
 * sections holding key/value and kept lines. Parse builds that structure from text, and GetText
 * writes it back out, quoting values that would otherwise lose blanks or quotes. Every read or
 * write goes through BeforeAccess and every change through Changed/AfterChange, so TIniFile can
 * reload before each access and write after each change, while TMemIniFile only sets FModified and
 * writes on UpdateFile or in its destructor. The typed Read/Write methods all go through
 * ReadString and WriteString.
 */
#include "platform/rtl/IniFile.h"

#include <algorithm>
#include <filesystem>

#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

namespace rtl {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line without the blanks around it and without byte-order marks at its start: a reader
// skips a mark there, so a line kept with one would read differently once saved.
std::string LineText(std::string_view ALine) {
  // The mark is stripped repeatedly and the text trimmed again each time, so blanks between marks
  // do not stop the removal.
  std::string line = Trim(ALine);
  while (line.starts_with(kByteOrderMark)) line = Trim(std::string_view(line).substr(3));
  return line;
}

bool HasOuterBlanks(std::string_view AText) { return Trim(AText).size() != AText.size(); }

bool IsQuoted(std::string_view AText) { return AText.size() >= 2 && AText.front() == '"' && AText.back() == '"'; }

// Why a line could not carry the key and value in that section so that they read back the
// same, without moving other keys; empty when it can. Any value can be carried (see GetText).
std::string_view Uncarried(std::string_view ASection, std::string_view AIdent, std::string_view AValue) {
  // Line breaks are checked in all three texts before anything else, since any of them would split
  // the written line.
  for (std::string_view text : {ASection, AIdent, AValue})
    if (text.find_first_of("\r\n") != std::string_view::npos) return "the text holds a line break";
  if (AIdent.empty()) return "the key is empty";
  // Read as the end of the key, a comment, a section or blanks around the key.
  if (AIdent.find('=') != std::string_view::npos) return "the key holds \"=\"";
  if (AIdent.starts_with(';') || AIdent.starts_with('[')) return "the key starts with \";\" or \"[\"";
  if (AIdent.starts_with(kByteOrderMark)) return "the key starts with a byte-order mark";
  if (HasOuterBlanks(AIdent)) return "the key has blanks at either end";
  if (ASection.find(']') != std::string_view::npos) return "the section name holds \"]\"";
  if (HasOuterBlanks(ASection)) return "the section name has blanks at either end";
  return {};
}

}  // namespace

// ---- TCustomIniFile

int32_t TCustomIniFile::ReadInteger(std::string_view ASection, std::string_view AIdent, int32_t ADefault) {
  // A missing key reads as "", which TryStrToInt rejects, so both a missing key and a non-numeric
  // value give ADefault.
  return TryStrToInt(ReadString(ASection, AIdent, "")).value_or(ADefault);
}

void TCustomIniFile::WriteInteger(std::string_view ASection, std::string_view AIdent, int32_t AValue) {
  WriteString(ASection, AIdent, IntToStr(AValue));
}

bool TCustomIniFile::ReadBool(std::string_view ASection, std::string_view AIdent, bool ADefault) {
  // The default goes through ReadInteger as 1 or 0; "2" reads true, and a non-number like "yes"
  // falls back to ADefault.
  return ReadInteger(ASection, AIdent, ADefault ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(std::string_view ASection, std::string_view AIdent, bool AValue) {
  WriteString(ASection, AIdent, AValue ? "1" : "0");
}

double TCustomIniFile::ReadFloat(std::string_view ASection, std::string_view AIdent, double ADefault) {
  return TryStrToFloat(ReadString(ASection, AIdent, "")).value_or(ADefault);
}

void TCustomIniFile::WriteFloat(std::string_view ASection, std::string_view AIdent, double AValue) {
  WriteString(ASection, AIdent, FloatToStr(AValue));
}

TDateTime TCustomIniFile::ReadDateTime(std::string_view ASection, std::string_view AIdent,
                                       TDateTime ADefault) {
  return TryStrToDateTime(ReadString(ASection, AIdent, "")).value_or(ADefault);
}

void TCustomIniFile::WriteDateTime(std::string_view ASection, std::string_view AIdent, TDateTime AValue) {
  WriteString(ASection, AIdent, DateTimeToStr(AValue));
}

// ---- TMemIniFile

TMemIniFile::TMemIniFile(std::string AFileName) : TCustomIniFile(std::move(AFileName)) { Reload(); }

TMemIniFile::~TMemIniFile() {
  // UpdateFile clears FModified only on success, so an unchanged or already-saved object writes
  // nothing here.
  if (!FModified) return;
  try {
    UpdateFile();
  } catch (const Exception&) {
    // Nothing can be reported from a destructor.
  }
}

void TMemIniFile::Reload() {
  std::error_code ec;
  // Using the error_code overload means a failing existence check counts as a missing file and
  // gives empty content, not an exception.
  if (!std::filesystem::exists(FileName(), ec)) {
    Parse("");
  } else {
    TStringStream data;
    data.LoadFromFile(FileName());
    Parse(data.DataString());
  }
  // Loading counts as unchanged; for TIniFile this also resets the flag before each access.
  FModified = false;
}

void TMemIniFile::SetText(std::string_view AText) {
  Parse(AText);
  // Replacing the content counts as a change, so a TIniFile writes the new text to the file at
  // once.
  Changed();
}

void TMemIniFile::Parse(std::string_view AText) {
  FPreamble.clear();
  FSections.clear();
  TSection* current = nullptr;
  while (!AText.empty()) {
    const size_t end = AText.find('\n');
    std::string line = LineText(AText.substr(0, end));
    AText.remove_prefix(end == std::string_view::npos ? AText.size() : end + 1);
    if (line.empty()) continue;
    // Blanks inside the brackets are trimmed, so "[ Main ]" names section "Main".
    if (line.front() == '[' && line.back() == ']') {
      const std::string name = Trim(std::string_view(line).substr(1, line.size() - 2));
      // Section lookup ignores case, so a later "[main]" also adds its lines to "Main". Keys are
      // not merged: a repeated key stays as a second line, and FindKey returns the first one.
      current = FindSection(name);  // a repeated section adds to the first one
      if (!current) current = &FSections.emplace_back(TSection{name, {}});
      continue;
    }
    TLine entry;
    const size_t eq = line.find('=');
    // A key needs "=" after at least one character; "=x" and lines starting with ";" are kept
    // whole with an empty Key, so look-ups skip them.
    if (line.front() != ';' && eq != std::string::npos && eq > 0) {
      entry.Key = Trim(std::string_view(line).substr(0, eq));
      entry.Value = Trim(std::string_view(line).substr(eq + 1));
      // Exactly one pair of surrounding quotes comes off: k = " a " reads as " a ".
      if (IsQuoted(entry.Value)) entry.Value = entry.Value.substr(1, entry.Value.size() - 2);
    } else {
      entry.Value = line;
    }
    if (current)
      current->Lines.push_back(std::move(entry));
    else
      FPreamble.push_back(line);
  }
}

std::string TMemIniFile::GetText() const {
  std::string text;
  for (const std::string& line : FPreamble) text += line + "\n";
  for (size_t i = 0; i < FSections.size(); ++i) {
    // Blank lines are dropped by Parse; one is written between sections, and before the first
    // section when there is a preamble.
    if (i > 0 || !FPreamble.empty()) text += "\n";
    text += "[" + FSections[i].Name + "]\n";
    for (const TLine& line : FSections[i].Lines) {
      if (line.Key.empty())
        text += line.Value + "\n";
      else if (IsQuoted(line.Value) || HasOuterBlanks(line.Value))
        text += line.Key + "=\"" + line.Value + "\"\n";
      else
        text += line.Key + "=" + line.Value + "\n";
    }
  }
  return text;
}

void TMemIniFile::UpdateFile() {
  // FModified is cleared only after ReplaceFile returns, so a failed write leaves the object
  // modified and the destructor tries again.
  ReplaceFile(FileName(), GetText());
  FModified = false;
}

void TMemIniFile::CancelUpdates() { FModified = false; }

void TMemIniFile::Clear() {
  FPreamble.clear();
  FSections.clear();
  Changed();
}

void TMemIniFile::Changed() {
  FModified = true;
  // For TIniFile, AfterChange writes the file, so every change reaches the file before the call
  // returns.
  AfterChange();
}

TMemIniFile::TSection* TMemIniFile::FindSection(std::string_view AName) {
  for (TSection& s : FSections)
    if (SameText(s.Name, AName)) return &s;
  return nullptr;
}

TMemIniFile::TLine* TMemIniFile::FindKey(TSection& ASection, std::string_view AIdent) {
  for (TLine& line : ASection.Lines)
    if (!line.Key.empty() && SameText(line.Key, AIdent)) return &line;
  return nullptr;
}

std::string TMemIniFile::ReadString(std::string_view ASection, std::string_view AIdent,
                                    std::string_view ADefault) {
  BeforeAccess();
  if (TSection* s = FindSection(ASection))
    if (TLine* line = FindKey(*s, AIdent)) return line->Value;
  return std::string(ADefault);
}

void TMemIniFile::WriteString(std::string_view ASection, std::string_view AIdent, std::string_view AValue) {
  // Validation happens before BeforeAccess and before any change, so a refused write leaves memory
  // and file untouched.
  if (const std::string_view why = Uncarried(ASection, AIdent, AValue); !why.empty())
    throw EIniFileException("Cannot write \"" + std::string(AIdent) + "\" of section \"" + std::string(ASection) +
                            "\" to \"" + FileName() + "\": " + std::string(why));
  BeforeAccess();
  TSection* s = FindSection(ASection);
  // A new section goes at the end of the file, and a new key goes at the end of its section; an
  // existing key keeps its place.
  if (!s) s = &FSections.emplace_back(TSection{std::string(ASection), {}});
  if (TLine* line = FindKey(*s, AIdent))
    line->Value = std::string(AValue);
  else
    s->Lines.push_back(TLine{std::string(AIdent), std::string(AValue)});
  Changed();
}

std::vector<std::string> TMemIniFile::ReadSections() {
  BeforeAccess();
  std::vector<std::string> names;
  for (const TSection& s : FSections) names.push_back(s.Name);
  return names;
}

std::vector<std::string> TMemIniFile::ReadSection(std::string_view ASection) {
  BeforeAccess();
  std::vector<std::string> keys;
  if (TSection* s = FindSection(ASection))
    for (const TLine& line : s->Lines)
      if (!line.Key.empty()) keys.push_back(line.Key);
  return keys;
}

std::vector<std::string> TMemIniFile::ReadSectionValues(std::string_view ASection) {
  BeforeAccess();
  std::vector<std::string> values;
  if (TSection* s = FindSection(ASection))
    for (const TLine& line : s->Lines)
      if (!line.Key.empty()) values.push_back(line.Key + "=" + line.Value);
  return values;
}

bool TMemIniFile::SectionExists(std::string_view ASection) {
  BeforeAccess();
  return FindSection(ASection) != nullptr;
}

bool TMemIniFile::ValueExists(std::string_view ASection, std::string_view AIdent) {
  BeforeAccess();
  TSection* s = FindSection(ASection);
  return s && FindKey(*s, AIdent);
}

void TMemIniFile::EraseSection(std::string_view ASection) {
  BeforeAccess();
  auto it = std::find_if(FSections.begin(), FSections.end(),
                         [&](const TSection& s) { return SameText(s.Name, ASection); });
  if (it == FSections.end()) return;
  // Parse and WriteString never create two sections whose names match under SameText, so erasing
  // the first match removes the section. A missing section returns without calling Changed, so
  // nothing is written.
  FSections.erase(it);
  Changed();
}

void TMemIniFile::DeleteKey(std::string_view ASection, std::string_view AIdent) {
  BeforeAccess();
  TSection* s = FindSection(ASection);
  if (!s) return;
  TLine* line = FindKey(*s, AIdent);
  if (!line) return;
  // The pointer's offset from the vector's data is the line's index. With a repeated key only the
  // first copy goes, and the next one is then the one that reads.
  s->Lines.erase(s->Lines.begin() + (line - s->Lines.data()));
  Changed();
}

// ---- TIniFile

TIniFile::~TIniFile() {
  try {
    // Reloading first takes in other writers' changes, so writing back does not undo them; the
    // file exists afterwards even if it was only read.
    Reload();
    UpdateFile();
  } catch (const Exception&) {
    // Nothing can be reported from a destructor.
  }
}

}  // namespace rtl
