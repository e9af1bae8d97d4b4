/*
 * Checks the two INI classes. TMemIniFile holds sections and keys in memory and writes the file
 * only on UpdateFile, or on release after a change. TIniFile writes on every change, so a second
 * object on the same file sees the change. Names match without regard to case and keep their
 * first-seen order and spelling, and a saved file has LF line endings with a blank line between
 * sections. The last test checks that names a line cannot hold are refused without any change, and
 * that every accepted value reads back as written.
 */
#include "platform/rtl/IniFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TempDir.h"
#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

using Strings = std::vector<std::string>;

std::string ReadFile(const std::string& AName) {
  std::ifstream in(AName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void WriteFile(const std::string& AName, const std::string& AText) {
  std::ofstream(AName, std::ios::binary) << AText;
}

// FName is built from FDir, so FDir must stay declared first in order to be constructed first.
class IniFileTest : public ::testing::Test {
 protected:
  TempDir FDir;
  std::string FName = FDir.File("settings.config");
};

}  // namespace

TEST_F(IniFileTest, RoundTripKeepsOrderAndWholeValues) {
  {
    TMemIniFile ini(FName);
    // The keys are written out of section order. The saved file groups them under their sections
    // in first-seen order, and values holding '=', ';' or braces are kept whole.
    ini.WriteString("General", "Outputs", "0;4;5;6;7");
    ini.WriteString("General", "TimeStampFormat", "[{%dt}]");
    ini.WriteString("Managed.0.TQUVLoggerConsoleOutputHandler", "Active", "1");
    ini.WriteString("General", "Expr", "a=b;c");
    ini.WriteString("Unmanaged.0.X", "Grüße", "naïve ✓");
    ini.WriteString("General", "Empty", "");
    ini.UpdateFile();
  }
  // A blank line separates the sections, but none follows the last one.
  EXPECT_EQ(ReadFile(FName),
            "[General]\nOutputs=0;4;5;6;7\nTimeStampFormat=[{%dt}]\nExpr=a=b;c\nEmpty=\n\n"
            "[Managed.0.TQUVLoggerConsoleOutputHandler]\nActive=1\n\n"
            "[Unmanaged.0.X]\nGrüße=naïve ✓\n");

  TMemIniFile ini(FName);
  EXPECT_EQ(ini.ReadSections(),
            (Strings{"General", "Managed.0.TQUVLoggerConsoleOutputHandler", "Unmanaged.0.X"}));
  // Lookups ignore case, but the returned names keep the spelling they were written with.
  EXPECT_EQ(ini.ReadSection("general"), (Strings{"Outputs", "TimeStampFormat", "Expr", "Empty"}));
  EXPECT_EQ(ini.ReadSectionValues("General"),
            (Strings{"Outputs=0;4;5;6;7", "TimeStampFormat=[{%dt}]", "Expr=a=b;c", "Empty="}));
  EXPECT_EQ(ini.ReadString("GENERAL", "outputs", "x"), "0;4;5;6;7");
  EXPECT_EQ(ini.ReadString("General", "Expr", "x"), "a=b;c");
  EXPECT_EQ(ini.ReadString("General", "Empty", "x"), "");  // present but empty: no default
  EXPECT_EQ(ini.ReadString("General", "Missing", "x"), "x");
  EXPECT_EQ(ini.ReadString("Nowhere", "Outputs", "x"), "x");
  EXPECT_EQ(ini.ReadString("Unmanaged.0.X", "Grüße", ""), "naïve ✓");
  // Reading alone leaves Modified false.
  EXPECT_FALSE(ini.Modified());
}

TEST_F(IniFileTest, ReplaceInPlaceEraseAndDelete) {
  // The input starts with a mark and has CRLF endings, spaces around '=', comment lines, and a
  // second section [a] that differs from [A] only in case.
  WriteFile(FName, "\xEF\xBB\xBF; settings\r\n[A]\r\nk1 = one\r\n; note\r\nk2=two\r\n\r\n[B]\r\nx=1\r\n[a]\r\nk3=three\r\n");
  TMemIniFile ini(FName);
  EXPECT_EQ(ini.ReadSections(), (Strings{"A", "B"}));  // the repeated [a] joins [A]
  EXPECT_EQ(ini.ReadSection("A"), (Strings{"k1", "k2", "k3"}));
  EXPECT_EQ(ini.ReadString("A", "K1", ""), "one");

  ini.WriteString("a", "K1", "uno");  // the key keeps its place and spelling
  ini.WriteString("C", "new", "v");
  ini.DeleteKey("A", "k2");
  ini.DeleteKey("A", "absent");
  ini.EraseSection("b");
  EXPECT_TRUE(ini.Modified());
  EXPECT_TRUE(ini.SectionExists("c"));
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_TRUE(ini.ValueExists("A", "k3"));
  EXPECT_FALSE(ini.ValueExists("A", "k2"));
  // GetText drops the mark, turns CRLF into LF, trims the spaces around '=', and keeps comment
  // lines in place. It adds a blank line before each section that follows other text. Erasing B
  // takes its key x with it, and the new section C goes last.
  EXPECT_EQ(ini.GetText(), "; settings\n\n[A]\nk1=uno\n; note\nk3=three\n\n[C]\nnew=v\n");

  // After Clear, the file is written empty rather than removed.
  ini.Clear();
  EXPECT_EQ(ini.ReadSections(), Strings{});
  ini.UpdateFile();
  EXPECT_EQ(ReadFile(FName), "");
}

TEST_F(IniFileTest, TypedValuesWithDefaults) {
  TMemIniFile ini(FName);
  // Values are parsed on each read: '$1F' is read as hex, while '12a' is not an integer, so its
  // read returns the default.
  ini.SetText("[Configuration]\nHost=10.0.0.5\nPort=9000\nAutoConnect=2\nBad=12a\nHex=$1F\nOff=0\nWord=True\n");
  EXPECT_EQ(ini.ReadInteger("Configuration", "Port", 8887), 9000);
  EXPECT_EQ(ini.ReadInteger("Configuration", "Bad", 8887), 8887);
  EXPECT_EQ(ini.ReadInteger("Configuration", "Hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("Configuration", "Missing", -1), -1);
  EXPECT_TRUE(ini.ReadBool("Configuration", "AutoConnect", false));  // any non-zero integer
  EXPECT_FALSE(ini.ReadBool("Configuration", "Off", true));
  EXPECT_TRUE(ini.ReadBool("Configuration", "Word", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("Configuration", "Missing", false));
  // The bool is stored as an integer in text, so false reads back as '0'.
  ini.WriteBool("Configuration", "AutoConnect", false);
  ini.WriteInteger("Configuration", "Port", -5);
  EXPECT_EQ(ini.ReadString("Configuration", "AutoConnect", ""), "0");
  EXPECT_EQ(ini.ReadString("Configuration", "Port", ""), "-5");

  // A float is stored as its FloatToStr text. Reading text that is not a number as a float or a
  // date returns the default.
  ini.WriteFloat("Numbers", "Pi", 3.14159);
  EXPECT_EQ(ini.ReadString("Numbers", "Pi", ""), "3.14159");
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Numbers", "Pi", 0), 3.14159);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Configuration", "Host", 1.5), 1.5);
  const TDateTime stamp = EncodeDateTime(2026, 12, 14, 16, 20, 5, 0);
  ini.WriteDateTime("Numbers", "Stamp", stamp);
  // A date is stored as its DateTimeToStr text and reads back equal to the second.
  EXPECT_EQ(ini.ReadString("Numbers", "Stamp", ""), "12/14/2026 16:20:05");
  EXPECT_EQ(ini.ReadDateTime("Numbers", "Stamp", TDateTime()), stamp);
  EXPECT_EQ(ini.ReadDateTime("Numbers", "Pi", TDateTime(7.0)), TDateTime(7.0));
}

// Neither a read nor a change writes the file while the object lives. Only the object with a
// change saves at release.
TEST_F(IniFileTest, MemIniFileWritesOnUpdateAndOnReleaseAfterAChange) {
  {
    TMemIniFile ini(FName);
    EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  }
  EXPECT_FALSE(std::filesystem::exists(FName));  // only read: nothing written
  {
    TMemIniFile ini(FName);
    ini.WriteString("S", "k", "v");
    EXPECT_FALSE(std::filesystem::exists(FName));
  }
  EXPECT_EQ(ReadFile(FName), "[S]\nk=v\n");
}

TEST_F(IniFileTest, IniFileWritesAtOnceAndSharesTheFile) {
  {
    TIniFile outer(FName);
    // TIniFile writes inside WriteString, so the file holds the line before either object is
    // released.
    outer.WriteString("General", "Active", "1");
    EXPECT_EQ(ReadFile(FName), "[General]\nActive=1\n");
    {
      TIniFile inner(FName);  // sees what outer wrote and adds to it
      EXPECT_EQ(inner.ReadString("General", "Active", ""), "1");
      inner.WriteString("Managed.0.TQUVLoggerConsoleOutputHandler", "Active", "1");
    }
    // The outer object lists the section the inner one added, so its reads take in changes made to
    // the file by other objects.
    EXPECT_EQ(outer.ReadSections(), (Strings{"General", "Managed.0.TQUVLoggerConsoleOutputHandler"}));
  }
  EXPECT_EQ(ReadFile(FName), "[General]\nActive=1\n\n[Managed.0.TQUVLoggerConsoleOutputHandler]\nActive=1\n");

  // Released after reading only, it still leaves the file behind.
  const std::string fresh = FDir.File("fresh.config");
  { TIniFile ini(fresh); EXPECT_EQ(ini.ReadInteger("Configuration", "Port", 8887), 8887); }
  EXPECT_TRUE(std::filesystem::exists(fresh));
  EXPECT_EQ(ReadFile(fresh), "");
}

TEST_F(IniFileTest, UnwritableFileRaisesOnUpdate) {
  // A path through folders that do not exist fails only when writing: at UpdateFile for
  // TMemIniFile, and at WriteString for TIniFile.
  TMemIniFile ini(FDir.File("no/such/dir/x.ini"));
  ini.WriteString("S", "k", "v");
  EXPECT_THROW(ini.UpdateFile(), EFCreateError);
  TIniFile direct(FDir.File("no/such/dir/y.ini"));
  EXPECT_THROW(direct.WriteString("S", "k", "v"), EFCreateError);
}

TEST_F(IniFileTest, ByteOrderMarksAtTheStartMeanTheSameAfterASaveAndAReload) {
  const std::string mark = "\xEF\xBB\xBF";
  // The three inputs are one mark, two marks, and a mark after a leading carriage return. For
  // each, GetText must hold no mark, and reloading that text must give the same text again.
  for (const std::string& text :
       {mark + "[S]\nK=V\n", mark + mark + "[S]\nK=V\n", "\r" + mark + "note\n[S]\nK=V\n"}) {
    TMemIniFile ini(FName);
    ini.SetText(text);
    EXPECT_EQ(ini.ReadString("S", "K", "none"), "V");
    const std::string saved = ini.GetText();
    EXPECT_EQ(saved.find(mark), std::string::npos);
    ini.SetText(saved);
    EXPECT_EQ(ini.ReadSections(), Strings{"S"});
    EXPECT_EQ(ini.ReadString("S", "K", "none"), "V");
    EXPECT_EQ(ini.GetText(), saved);
  }
}

// A key or section name a line cannot carry is refused before anything changes; every value
// reads back as written, and a write changes no other key, value or section.
TEST_F(IniFileTest, WhatALineCannotCarryIsRefusedAndEveryValueComesBack) {
  // The reads below show Q as empty and B as 'two', so a pair of quotes around a value and the
  // spaces around it are removed on loading.
  const std::string fixture = "[General]\nA=1\nQ=\"\"\n\n[Other]\nB= two \n";
  // Keys are refused when empty, when they hold '=', when they start with '[', ';' or the mark, or
  // when they have outer white space. Sections are refused when they hold ']' or start with a
  // space, and values when they hold a line break. Values with outer spaces, quotes, brackets or a
  // leading ';' are accepted, as are the key 'k;]', the section '[nested' and an empty section
  // name, and each must read back unchanged.
  const struct {
    std::string Section, Key, Value;
    bool Refused;
  } cases[] = {
      {"General", "", "v", true},
      {"General", "eq=key", "v", true},
      {"General", "[sec]", "v", true},
      {"General", "[k", "v]", true},
      {"General", ";comment", "v", true},
      {"General", " lead", "v", true},
      {"General", "trail\t", "v", true},
      {"General", "\xEF\xBB\xBFmark", "v", true},
      {"sec]", "K", "v", true},
      {"a]b", "K", "v", true},
      {" Other", "K", "v", true},
      {"General", "K", "line\nbreak", true},
      {"General", "FileName", " lead", false},
      {"General", "ValueFormat", "  two", false},
      {"General", "A", "trail ", false},
      {"General", "K", "\t", false},
      {"General", "K", "\"quoted\"", false},
      {"General", "K", "\"", false},
      {"General", "K", "\"\"", false},
      {"General", "K", "\" in \"", false},
      {"General", "K", "", false},
      {"General", "K", "[not a section]", false},
      {"General", "K", "; no comment", false},
      {"General", "k;]", "a=b", false},
      {"[nested", "K", "v", false},
      {"", "K", "v", false},
  };
  using TContent = std::vector<std::pair<std::string, Strings>>;
  // Collects every section with its key=value lines, the form compared before and after a write.
  const auto content = [](TMemIniFile& AIni) {
    TContent sections;
    for (const std::string& section : AIni.ReadSections()) sections.emplace_back(section, AIni.ReadSectionValues(section));
    return sections;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("[" + c.Section + "] \"" + c.Key + "\" = \"" + c.Value + "\"");
    WriteFile(FName, fixture);
    TContent expected;
    {
      TMemIniFile ini(FName);
      expected = content(ini);
      EXPECT_EQ(expected, (TContent{{"General", {"A=1", "Q="}}, {"Other", {"B=two"}}}));
      // A refused write must throw before anything changes, so Modified stays false and nothing is
      // written at release.
      if (c.Refused) {
        EXPECT_THROW(ini.WriteString(c.Section, c.Key, c.Value), EIniFileException);
        EXPECT_FALSE(ini.Modified());
        continue;
      }
      ini.WriteString(c.Section, c.Key, c.Value);
      ini.UpdateFile();
    }
    // The expected content is built by hand: a new section goes at the end, and the key's line is
    // replaced in place or appended, while every other entry stays as read.
    auto section = std::find_if(expected.begin(), expected.end(), [&](const auto& AEntry) { return AEntry.first == c.Section; });
    if (section == expected.end()) section = expected.insert(expected.end(), {c.Section, {}});
    auto line = std::find_if(section->second.begin(), section->second.end(),
                             [&](const std::string& ALine) { return ALine.starts_with(c.Key + "="); });
    if (line == section->second.end()) line = section->second.insert(section->second.end(), "");
    *line = c.Key + "=" + c.Value;
    // A fresh object reading the saved file checks both the new value and that nothing else moved.
    TMemIniFile back(FName);
    EXPECT_EQ(back.ReadString(c.Section, c.Key, "missing"), c.Value);
    EXPECT_EQ(content(back), expected);
  }
}
