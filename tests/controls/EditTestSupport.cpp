/*
 * Builds the form the edit tests type into. SetUp registers the recording clipboard, sets the
 * caret blink interval to 0 and installs a hand-built "editstyle" through a style book; TearDown
 * removes the clipboard and sets the blink back to 500. Send, Press and Type drive the form with
 * key-down and key-up events. Paint renders the whole form onto a 300 x 100 bitmap, which matches
 * the form's bounds.
 */
#include "tests/controls/EditTestSupport.h"

#include <QString>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Layouts.h"
#include "platform/fmx/Shapes.h"
#include "tests/controls/StyleTestSupport.h"

namespace kit::test {

using namespace fmx;

void EditFormTest::SetUp() {
  TCaret::SetBlinkInterval(0);
  TPlatformServices::Current().AddPlatformService<IFMXClipboardService>(Clip);
  auto root = std::make_unique<TFmxObject>(nullptr);
  auto* edit = AddStyleChild<TLayout>(*root, "editstyle");
  edit->SetSize(100, 22);
  auto* background = AddStyleChild<TRectangle>(*edit, "background");
  background->SetAlign(TAlignLayout::Contents);
  background->Fill().SetColor(kBackground);
  background->Stroke().SetColor(kFrame);
  auto* content = AddStyleChild<TLayout>(*edit, "content");
  content->SetAlign(TAlignLayout::Client);
  content->Margins().SetRect({3, 2, 3, 2});
  AddStyleChild<TBrushObject>(*edit, "selection")->Brush().SetColor(kSelection);
  AddStyleChild<TBrushObject>(*edit, "foreground")->Brush().SetColor(TAlphaColors::Black);
  AddStyleChild<TText>(*edit, "prompt")->SetColor(kPromptColor);
  Book = new TStyleBook(&Form);
  Book->SetStyle(std::move(root));
  Form.SetStyleBook(Book);
  Form.SetBounds(0, 0, 300, 100);
}

void EditFormTest::TearDown() {
  TPlatformServices::Current().RemovePlatformService<IFMXClipboardService>();
  TCaret::SetBlinkInterval(500);
}

void EditFormTest::Send(uint16_t AKey, char32_t AChar, TShiftState AShift) {
  if (AKey != 0) {
    char32_t none = 0;
    Form.KeyDown(AKey, none, AShift);
    // A handler that zeroed the code has taken the press, so neither the character nor the key-up
    // follows.
    if (AKey == 0) return;
  }
  uint16_t releasedKey = AKey;
  if (AChar != 0) {
    uint16_t none = 0;
    char32_t typed = AChar;
    Form.KeyDown(none, typed, AShift);
  }
  // Control characters, such as 22 for Ctrl+V, go down as characters but are released as 0.
  char32_t releasedChar = AChar < 0x20 ? 0 : AChar;
  Form.KeyUp(releasedKey, releasedChar, AShift);
}

void EditFormTest::Type(const std::string& AText) {
  // QString decodes the UTF-8 into code points, so a two-byte letter such as an accented e is sent
  // as one character.
  for (char32_t c : QString::fromUtf8(AText.c_str()).toStdU32String()) {
    // Digits carry their key code as well as the character, so a filter that reads either one sees
    // the digit; every other character is sent with code 0.
    if (c == '\n') Press(vk::Return);
    else if (c >= '0' && c <= '9') Send(uint16_t(vk::Key0 + (c - '0')), c);
    else Send(0, c);
  }
}

std::unique_ptr<TBitmap> EditFormTest::Paint() {
  auto b = std::make_unique<TBitmap>(300, 100);
  EXPECT_TRUE(b->Canvas().BeginScene());
  Form.PaintTo(b->Canvas());
  b->Canvas().EndScene();
  return b;
}

}  // namespace kit::test
