// The typed edit: its character routines, the text setter's formats, the typing filters and
// paste rules by type, money separators, the sign toggle, hexadecimal values, LengthLimit and
// MaxLength, and the empty text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/FMX.QUVEdit.h"
#include "tests/controls/EditTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;
using enum TQUVEditType;

TEST(EditRoutinesTest, IsTypeClassifiesTexts) {
  struct {
    const char* Text;
    int Code;
  } cases[] = {
      {"123", 0},     {"\xD9\xA3", 0},  // an Arabic-Indic digit is a number
      {"1,234.5", 1}, {"12.5", 1},     {"1,2345.56", 1}, {",123", 2}, {"1,23", 1},  // only the distance counts
      {"1.2.3", 2},   {"-12", 2},      {"", 2},          {"abc1", 5}, {"FF", 5},
      {"a-b", 2},     {"1 2", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(IsType(c.Text), c.Code) << c.Text;
}

TEST(EditRoutinesTest, ShiftCaseAndHexRoutines) {
  EXPECT_EQ(ShiftCase("Mcdonald"), "McDonald");
  EXPECT_EQ(ShiftCase("o'neil mcdonald"), "O'Neil McDonald");
  EXPECT_EQ(ShiftCase("henry iii"), "Henry III");
  EXPECT_EQ(ShiftCase("MACBETH"), "MacBeth");
  EXPECT_EQ(ShiftCase("\xC3\xA9MILE ZOLA"), "\xC3\x89mile Zola");  // any letter
  for (char32_t c : std::u32string_view(U" ,./\\:*$-()[]\"'&")) EXPECT_TRUE(CheckTerminator(c));
  EXPECT_FALSE(CheckTerminator('a'));
  EXPECT_EQ(HexToInt("FF"), 255);
  EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
  EXPECT_EQ(HexToInt("1FFFFFFFF"), -1);  // wraps: only the last eight digits count
  EXPECT_EQ(HexToInt("7fffffff"), 0x7FFFFFFF);
  EXPECT_EQ(HexToInt("xz1"), 1);
  EXPECT_EQ(CharVal('c'), 12);
  EXPECT_EQ(CharVal('g'), 0);
  EXPECT_EQ(StripThousandSep("1,234,567"), "1234567");
  EXPECT_EQ(CleanString("a\r\nb\nc\v\vd"), "ab\nc\vd");  // the first of each
  EXPECT_EQ(ValStr("42"), 42);
  EXPECT_EQ(ValStr("4x"), 0);
}

class EditTest : public EditFormTest {
 protected:
  void SetUp() override {
    EditFormTest::SetUp();
    Edit = new TQUVFMXEdit(&Form);
    Edit->SetPosition({10, 10});
    Edit->SetWidth(200);
    Form.AddObject(Edit);
  }
  // Focus without the select-all of entering, the caret at the end.
  void Focus() {
    Edit->SetFocus();
    Edit->ResetSelection();
    Edit->GoToTextEnd();
  }
  TQUVFMXEdit* Edit = nullptr;
};

TEST_F(EditTest, TextSetterFormatsByType) {
  EXPECT_EQ(Edit->Version(), "1.5.3.9");
  EXPECT_EQ(Edit->GetDefaultStyleLookupName(), "Editstyle");
  struct {
    TQUVEditType Type;
    int Precision;
    const char* Value;
    const char* Shown;
  } cases[] = {
      {etNumeric, 0, "", "0"},       {etSignedNumeric, 0, "", ""}, {etFloat, 2, "3", "3.00"},
      {etFloat, 0, "", "0"},         {etHex, 0, "ff", "FF"},        {etMoney, 2, "1234.5", "1,234.50"},
      {etMoney, 0, "1234.5", "1,235"}, {etString, 0, "", ""},      {etSignedFloat, 1, "-2", "-2.0"},
  };
  for (const auto& c : cases) {
    Edit->SetEditType(c.Type);
    Edit->SetPrecision(int16_t(c.Precision));
    Edit->SetText(c.Value);
    EXPECT_EQ(Edit->Text(), c.Shown) << int(c.Type) << " " << c.Value;
    EXPECT_FALSE(Edit->Modified());
  }
  Edit->SetEditType(etFloat);
  Edit->SetPrecision(2);
  Edit->SetPrecisionDisplay(TPrecisionDisplay::pdShortest);
  Edit->SetText("2.50");
  EXPECT_EQ(Edit->Text(), "2.5");
  Edit->SetAllowNumericNullValue(true);
  Edit->SetText("");
  EXPECT_EQ(Edit->Text(), "");
}

TEST_F(EditTest, NumbersReadAndWritten) {
  Edit->SetEditType(etMoney);
  Edit->SetPrecision(2);
  Edit->SetFloatValue(1234.5);
  EXPECT_EQ(Edit->Text(), "1,234.50");
  EXPECT_TRUE(Edit->Modified());
  Edit->SetText("1,234.");
  EXPECT_EQ(Edit->Text(), "1,234.00");
  EXPECT_DOUBLE_EQ(Edit->FloatValue(), 1234);
  Edit->SetIntValue(-5000);
  EXPECT_EQ(Edit->Text(), "-5,000.00");
  Edit->SetEditType(etHex);
  Edit->SetIntValue(255);
  EXPECT_EQ(Edit->Text(), "FF");
  Edit->SetText("FFFFFFFF");
  EXPECT_DOUBLE_EQ(Edit->FloatValue(), -1);
  EXPECT_EQ(Edit->IntValue(), -1);
  Edit->SetIntValue(-1);
  EXPECT_EQ(Edit->Text(), "FFFFFFFF");
  // Clamped where a cut to 64 bits would be undefined.
  Edit->SetFloatValue(std::nan(""));
  EXPECT_EQ(Edit->Text(), "0");
  Edit->SetFloatValue(1e30);
  EXPECT_EQ(Edit->Text(), "7FFFFFFFFFFFFFFF");
  Edit->SetFloatValue(-1e30);
  EXPECT_EQ(Edit->Text(), "8000000000000000");
  Edit->SetText("7F");
  Edit->SetEditType(etNumeric);
  EXPECT_EQ(Edit->Text(), "0");  // not a number of this type any more
  Edit->SetText("42");
  EXPECT_EQ(Edit->IntValue(), 42);
  Edit->SetEditType(etSignedNumeric);
  Edit->SetText("-12");
  EXPECT_EQ(IsType(Edit->Text()), 2);
  EXPECT_EQ(Edit->IntValue(), -12);
}

TEST_F(EditTest, TypingFiltersActOnCharactersOnly) {
  struct {
    TQUVEditType Type;
    const char* Valid;
    const char* Typed;
    const char* Shown;
  } cases[] = {
      {etString, "", "a1-.", "a1-."},      {etNumeric, "", "1a2.-3", "0123"},
      {etFloat, "", "1.2.3x", "01.23"},     {etUppercase, "", "abC1", "ABC1"},
      {etLowerCase, "", "AbC", "abc"},      {etHex, "", "1aFgz", "01aF"},
      {etAlphaNumeric, "", "a1-\xC3\xA9", "a1\xC3\xA9"}, {etValidChars, "ABC", "abd", "ab"},
      {etValidChars, "", "x!", "x!"},
  };
  for (const auto& c : cases) {
    Edit->SetEditType(c.Type);
    Edit->SetValidChars(c.Valid);
    Edit->SetText("");
    Focus();
    Type(c.Typed);
    EXPECT_EQ(Edit->Text(), c.Shown) << int(c.Type);
  }
  // Shortcuts, arrows and Delete work in a filtering type.
  Edit->SetEditType(etNumeric);
  Edit->SetText("123");
  Focus();
  Press(vk::KeyA, {ssCtrl});
  EXPECT_EQ(Edit->SelLength(), 3);
  Press(vk::Home);
  Press(vk::Delete);
  EXPECT_EQ(Edit->Text(), "23");
  EXPECT_TRUE(Edit->Modified());
  Press(vk::Right);
  EXPECT_EQ(Edit->CaretPosition(), 1);
}

TEST_F(EditTest, LengthLimitAndMaxLengthRefuseCharactersOnly) {
  Edit->SetEditType(etFloat);
  Edit->SetText("123");
  Edit->SetLengthLimit(3);
  Focus();
  Edit->SetCaretPosition(1);
  Type("4");
  EXPECT_EQ(Edit->Text(), "123");
  Edit->GoToTextEnd();
  Type(".5");
  EXPECT_EQ(Edit->Text(), "123.5");
  Press(vk::Home);
  Press(vk::Delete);
  EXPECT_EQ(Edit->Text(), "23.5");
  Edit->SetLengthLimit(0);
  Edit->SetEditType(etString);
  Edit->SetText("abcd");
  Edit->SetMaxLength(4);
  Focus();
  Type("e");
  EXPECT_EQ(Edit->Text(), "abcd");
  Press(vk::Left);
  Press(vk::Back);
  EXPECT_EQ(Edit->Text(), "abd");
}

TEST_F(EditTest, MoneyGroupsTheDigitsAndMovesTheCaretOnce) {
  Edit->SetEditType(etMoney);
  Edit->SetPrecision(2);
  Edit->SetText("");
  Focus();
  Edit->SelectAll();
  Type("1234");
  EXPECT_EQ(Edit->Text(), "1,234");
  EXPECT_EQ(Edit->CaretPosition(), 5);
  EXPECT_TRUE(Edit->Modified());
  // A digit typed mid-number lands right behind what was typed (the Part moved it twice).
  Edit->SetText("");
  Edit->SelectAll();
  Type("123");
  Edit->SetCaretPosition(1);
  Type("9");
  EXPECT_EQ(Edit->Text(), "1,923");
  EXPECT_EQ(Edit->CaretPosition(), 3);
  // A typed fraction stays as typed (the Part rounded "1,2345.56" to "12,346").
  Edit->GoToTextEnd();
  Type("4.56");
  EXPECT_EQ(Edit->Text(), "19,234.56");
  Edit->SetCaretPosition(2);
  Type("0");
  EXPECT_EQ(Edit->Text(), "190,234.56");
  // Backspace regroups; "-" toggles the sign.
  Edit->SetCaretPosition(3);
  Press(vk::Back);
  EXPECT_EQ(Edit->Text(), "19,234.56");
  Type("-");
  EXPECT_EQ(Edit->Text(), "-19,234.56");
}

TEST_F(EditTest, SignToggle) {
  for (TQUVEditType type : {etSignedNumeric, etSignedFloat}) {
    Edit->SetEditType(type);
    Edit->SetText("12");
    Focus();
    Type("-");
    EXPECT_EQ(Edit->Text(), "-12") << int(type);  // in front, also for etSignedFloat
    EXPECT_EQ(Edit->CaretPosition(), 3);
    Type("-");
    EXPECT_EQ(Edit->Text(), "12");
    EXPECT_EQ(Edit->CaretPosition(), 2);
  }
}

TEST_F(EditTest, PasteTakesTheTypesRule) {
  struct {
    TQUVEditType Type;
    const char* Clip;
    const char* Shown;
  } cases[] = {
      {etFloat, "12", "12.00"},      {etFloat, "12.5", "12.50"}, {etFloat, "1.2.3", "0.00"},
      {etFloat, "abc", "0.00"},      {etNumeric, "-3", "0"},     {etHex, "ab", "AB"},
      {etHex, "xyz", "0"},  // letters, but no hex digits (the Part took any letters)
      {etUppercase, "mixed", "MIXED"}, {etMixedCase, "mc donald", "Mc Donald"},
  };
  for (const auto& c : cases) {
    Edit->SetEditType(c.Type);
    Edit->SetPrecision(2);
    Edit->SetText("");
    Focus();
    Edit->SelectAll();
    Clip->Text = c.Clip;
    // Ctrl+V by key code, and as the character #22 a key event may carry.
    Press(vk::KeyA + ('V' - 'A'), {ssCtrl});
    EXPECT_EQ(Edit->Text(), c.Shown) << c.Clip;
    Edit->SetText("");
    Edit->SelectAll();
    Send(0, char32_t(22), {ssCtrl});
    EXPECT_EQ(Edit->Text(), c.Shown) << c.Clip;
    Edit->SetText("");
    Edit->SelectAll();
    Edit->PasteFromClipboard();  // the menu's paste
    EXPECT_EQ(Edit->Text(), c.Shown) << c.Clip;
  }
}

TEST_F(EditTest, MixedCaseOnReleaseAndEmptyTextOnLeaving) {
  Edit->SetEditType(etMixedCase);
  Focus();
  Type("o'neil mcdonald");
  EXPECT_EQ(Edit->Text(), "O'Neil McDonald");
  EXPECT_EQ(Edit->CaretPosition(), 15);
  Edit->SetEditType(etNumeric);
  Edit->SetText("");
  Focus();
  Press(vk::Back);
  Edit->SetText("5");
  Focus();
  int changes = 0;
  Edit->OnChange = [&](TFmxObject*) { ++changes; };
  Press(vk::Back);  // emptied by Backspace: OnChange at once
  EXPECT_EQ(changes, 1);
  Edit->ResetFocus();
  EXPECT_EQ(Edit->Text(), "0");  // leaving an emptied numeric edit writes "0"
  // The empty text shows grey while empty and unfocused.
  Edit->SetEditType(etString);
  Edit->SetText("");
  Edit->SetEmptyText("WWWW");
  auto b = Paint();
  int grey = 0;
  for (int x = 13; x < 50; ++x)
    for (int y = 14; y < 28; ++y) grey += b->Pixel(x, y) == TQUVFMXEdit::EmptyTextColor;
  EXPECT_GT(grey, 0);
  Edit->SetFocus();
  b = Paint();
  grey = 0;
  for (int x = 13; x < 50; ++x)
    for (int y = 14; y < 28; ++y) grey += b->Pixel(x, y) == TQUVFMXEdit::EmptyTextColor;
  EXPECT_EQ(grey, 0);
}

}  // namespace
}  // namespace kit::test
