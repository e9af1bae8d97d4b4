// The address edit: its fields' layout and fill from IPAddress by type, typing across the
// fields, OnChange from the address edit, hosts the fields cannot show, and its frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/FMX.QUVIPEdit.h"
#include "platform/fmx/Bitmap.h"
#include "tests/controls/EditTestSupport.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {
namespace {

using namespace fmx;

class IPEditTest : public EditFormTest {
 protected:
  void SetUp() override {
    EditFormTest::SetUp();
    IP = new TQUVFMXIPEdit(&Form);
    IP->SetPosition({10, 10});
    Form.AddObject(IP);
  }
  std::vector<std::string> Fields() const {
    std::vector<std::string> r;
    for (int i = 0; i < IP->FieldCount(); ++i) r.push_back(IP->Field(i)->Text());
    return r;
  }
  TQUVFMXIPEdit* IP = nullptr;
};

TEST_F(IPEditTest, NewControlAndFieldLayout) {
  EXPECT_EQ(IP->IPAddress(), "0.0.0.0");
  EXPECT_EQ(IP->Version(), "1.0.0.1");
  EXPECT_EQ(IP->Width(), 140);
  EXPECT_EQ(IP->Height(), 22);
  EXPECT_FALSE(IP->CanFocus());
  EXPECT_TRUE(IP->TabStop());
  float x = 1;
  for (int i = 0; i < 4; ++i) {
    TQUVFMXEdit* f = IP->Field(i);
    EXPECT_TRUE(f->Visible());
    EXPECT_EQ(f->Width(), 32);
    EXPECT_EQ(f->Height(), 22);
    EXPECT_EQ(f->Position().X, x) << i;
    EXPECT_EQ(f->MaxLength(), 3);
    EXPECT_EQ(f->EditType(), TQUVEditType::etNumeric);
    EXPECT_EQ(f->KeyboardType(), TVirtualKeyboardType::NumberPad);
    x += 32;
    if (i < 3) {
      EXPECT_EQ(IP->SeparatorLabel(i)->Text(), ".");
      EXPECT_EQ(IP->SeparatorLabel(i)->Position().X, x);
      EXPECT_EQ(IP->SeparatorLabel(i)->Width(), 5);
      x += 5;
    }
  }
  for (int i = 4; i < TQUVFMXIPEdit::MaxFields; ++i) EXPECT_FALSE(IP->Field(i)->Visible());
  EXPECT_FALSE(IP->SeparatorLabel(3)->Visible());
}

TEST_F(IPEditTest, FillByType) {
  using V = std::vector<std::string>;
  struct {
    TQUVFMXIPAddressType Type;
    const char* Address;
    V Shown;
    const char* Read;
  } cases[] = {
      {TQUVFMXIPAddressType::IPv4, "192.168.0.1", {"192", "168", "0", "1"}, "192.168.0.1"},
      {TQUVFMXIPAddressType::IPv4, "10.1", {"10", "1", "0", "0"}, "10.1.0.0"},
      {TQUVFMXIPAddressType::IPv4, "1.2.3.4.5", {"1", "2", "3", "4"}, "1.2.3.4"},
      {TQUVFMXIPAddressType::IPv4, "999.1..2", {"999", "1", "0", "2"}, "999.1.0.2"},
      {TQUVFMXIPAddressType::IPv4, ".5", {"0", "0", "0", "0"}, "0.0.0.0"},
      {TQUVFMXIPAddressType::IPv4, "localhost", {"0", "0", "0", "0"}, "0.0.0.0"},
      // "::" stands for the missing zero groups, as the standard notation has it.
      {TQUVFMXIPAddressType::IPv6, "fe80::1",
       {"FE80", "0000", "0000", "0000", "0000", "0000", "0000", "0001"},
       "FE80:0000:0000:0000:0000:0000:0000:0001"},
      {TQUVFMXIPAddressType::IPv6, "::1",
       {"0000", "0000", "0000", "0000", "0000", "0000", "0000", "0001"},
       "0000:0000:0000:0000:0000:0000:0000:0001"},
      {TQUVFMXIPAddressType::Mac, "a:b", {"00", "00", "00", "00", "00", "00"}, "00-00-00-00-00-00"},
      {TQUVFMXIPAddressType::Mac, "1-2b-3", {"01", "2B", "03", "00", "00", "00"}, "01-2B-03-00-00-00"},
  };
  for (const auto& c : cases) {
    IP->SetIPAddressType(c.Type);
    IP->SetIPAddress(c.Address);
    EXPECT_EQ(Fields(), c.Shown) << c.Address;
    EXPECT_EQ(IP->IPAddress(), c.Read) << c.Address;
  }
  // The type's change splits the stored text again with the new separator.
  IP->SetIPAddressType(TQUVFMXIPAddressType::IPv4);
  IP->SetIPAddress("127.0.0.1");
  IP->SetIPAddressType(TQUVFMXIPAddressType::Mac);
  EXPECT_EQ(IP->IPAddress(), "00-00-00-00-00-00");
  EXPECT_EQ(IP->Field(0)->EditType(), TQUVEditType::etHex);
  EXPECT_EQ(IP->Field(0)->Width(), (140.0f - 5 * 4 - 2) / 6);
}

TEST_F(IPEditTest, TypingMovesAcrossTheFields) {
  IP->Field(0)->SetFocus();  // entering selects the field's text
  Type("300");
  EXPECT_EQ(IP->Field(0)->Text(), "0");  // above 255
  EXPECT_TRUE(IP->Field(1)->IsFocused());
  // A separator in a filled field goes on with the next field's text selected.
  Type("10.0.0.5");
  EXPECT_EQ(Fields(), (std::vector<std::string>{"0", "10", "0", "05"}));  // no field after the last
  IP->SetIPAddress("1.2.3.4");
  IP->Field(0)->SetFocus();
  IP->Field(0)->SelectAll();
  Type("10.0.0.5");
  EXPECT_EQ(IP->IPAddress(), "10.0.0.5");
  EXPECT_TRUE(IP->Field(3)->IsFocused());
  // Left at a field's start and Right at a full field's end go across; not past the ends.
  IP->Field(3)->ResetSelection();
  IP->Field(3)->GoToTextBegin();
  Press(vk::Left);
  EXPECT_TRUE(IP->Field(2)->IsFocused());
  EXPECT_FALSE(IP->Field(2)->HasSelection());
  IP->SetIPAddress("1.22.333.4");
  IP->Field(2)->SetFocus();
  IP->Field(2)->ResetSelection();
  IP->Field(2)->GoToTextEnd();
  Press(vk::Right);
  EXPECT_TRUE(IP->Field(3)->IsFocused());
  IP->Field(3)->ResetSelection();
  IP->Field(3)->GoToTextEnd();
  Press(vk::Right);
  EXPECT_TRUE(IP->Field(3)->IsFocused());
  IP->Field(0)->SetFocus();
  IP->Field(0)->ResetSelection();
  IP->Field(0)->GoToTextBegin();
  Press(vk::Left);
  EXPECT_TRUE(IP->Field(0)->IsFocused());
  // A key that put nothing in does not move on from a full field.
  IP->Field(2)->SetFocus();
  IP->Field(2)->ResetSelection();
  Press(vk::Home);
  EXPECT_TRUE(IP->Field(2)->IsFocused());
}

TEST_F(IPEditTest, ResizeAndFontKeepTypedDigitsAndRaiseNoChange) {
  int changes = 0;
  IP->OnChange = [&](TFmxObject*) { ++changes; };
  IP->Field(1)->SetFocus();
  Type("42");
  ASSERT_EQ(changes, 0);  // reported when the field is left
  IP->SetWidth(200);
  IP->SetSize(210, 24);
  IP->Font().SetSize(14);
  EXPECT_EQ(IP->Field(1)->Font().Size(), 14);
  TFont font;
  font.SetSize(9);
  IP->SetFont(font);
  IP->SetFontColor(TAlphaColors::Red);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(IP->Field(1)->IsFocused());
  EXPECT_EQ(IP->IPAddress(), "0.42.0.0");
  EXPECT_EQ(IP->Field(1)->Font().Size(), 9);
  EXPECT_EQ(IP->Field(1)->FontColor(), TAlphaColors::Red);
  EXPECT_EQ(IP->Field(1)->Width(), (210.0f - 12) / 4);
  EXPECT_EQ(IP->Field(1)->Height(), 24);
  // The typed change is still reported once, when the field is left.
  IP->Field(2)->SetFocus();
  EXPECT_EQ(changes, 1);
}

TEST_F(IPEditTest, OnChangeAndHostsTheFieldsCannotShow) {
  std::vector<TFmxObject*> senders;
  IP->OnChange = [&](TFmxObject* S) { senders.push_back(S); };
  IP->SetIPAddress("10.0.0.5");
  ASSERT_FALSE(senders.empty());
  for (TFmxObject* s : senders) EXPECT_EQ(s, IP);
  const size_t fills = senders.size();
  IP->SetIPAddress("10.0.0.5");  // the value last set: nothing
  EXPECT_EQ(senders.size(), fills);
  // The fields show a host whole exactly when IPAddress reads it back (ASCII case ignored).
  struct {
    const char* Host;
    bool Shown;
  } hosts[] = {{"10.0.0.5", true}, {"localhost", false}, {"::1", false}, {"host.example", false},
               {"10.1", false}, {"", false}, {"192.168.1.20", true}};
  for (const auto& h : hosts) {
    EXPECT_NO_THROW(IP->SetIPAddress(h.Host));
    EXPECT_EQ(IP->IPAddress() == h.Host, h.Shown) << h.Host;
  }
  // Typing and leaving a field reports the address edit too.
  senders.clear();
  IP->Field(3)->SetFocus();
  Type("7");
  IP->Field(2)->SetFocus();
  ASSERT_EQ(senders.size(), 1u);
  EXPECT_EQ(senders[0], IP);
}

TEST_F(IPEditTest, FrameAndFieldsWithoutBackground) {
  auto b = Paint();
  EXPECT_EQ(fmx::test::PixelHex(*b, 10, 20), "FFC0C0C0");  // the stroke
  EXPECT_EQ(fmx::test::PixelHex(*b, 149, 20), "FFC0C0C0");
  // Inside: the address edit's white fill, not the fields' style background (grey frame).
  EXPECT_EQ(fmx::test::PixelHex(*b, 11 + 32, 12), "FFFFFFFF");
  EXPECT_EQ(fmx::test::PixelHex(*b, 12, 11), "FFFFFFFF");
  // The separators' dots sit between the fields.
  int dark = 0;
  for (int x = 10 + 33; x < 10 + 38; ++x)
    for (int y = 15; y < 30; ++y) dark += ((b->Pixel(x, y) >> 16) & 0xFF) < 128;
  EXPECT_GT(dark, 0);
}

}  // namespace
}  // namespace kit::test
