#pragma once
// A form with a hand-built "editstyle", keys sent as the Qt window sends them (a key code,
// then the character unless the code was eaten), and a clipboard that records.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/fmx/Caret.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/Styles.h"

namespace kit::test {

class TFakeClipboard : public fmx::IFMXClipboardService {
 public:
  bool HasText() override { return !Text.empty(); }
  std::string GetText() override { return Text; }
  void SetText(const std::string& AText) override {
    Text = AText;
    ++Sets;
  }
  std::string Text;
  int Sets = 0;
};

// Colours of the hand-built style.
constexpr fmx::TAlphaColor kBackground = 0xFFFFFFFF, kFrame = 0xFF808080, kSelection = 0xFF00C000,
                           kPromptColor = 0xFF0000FF;

class EditFormTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One key press as the window sends it.
  void Send(uint16_t AKey, char32_t AChar, fmx::TShiftState AShift = {});
  void Press(uint16_t AKey, fmx::TShiftState AShift = {}) { Send(AKey, 0, AShift); }
  // Characters typed one by one (a line feed as Return); each press is released again.
  void Type(const std::string& AText);
  std::unique_ptr<fmx::TBitmap> Paint();

  fmx::TForm Form{nullptr};
  fmx::TStyleBook* Book = nullptr;
  std::shared_ptr<TFakeClipboard> Clip = std::make_shared<TFakeClipboard>();
};

}  // namespace kit::test
