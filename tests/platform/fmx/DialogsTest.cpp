// File dialogs and message boxes, answered through the test hook on the offscreen platform.
#include <gtest/gtest.h>

#include <QTimer>
#include <filesystem>
#include <fstream>

#include "platform/fmx/Application.h"
#include "platform/fmx/Dialogs.h"
#include "platform/fmx/Forms.h"
#include "platform/rtl/CommandLine.h"
#include "tests/WaitBound.h"

namespace fmx {
namespace {

class DialogsTest : public ::testing::Test {
 protected:
  // The hook is reset after every test so a lambda holding a finished test's locals is never
  // called.
  void TearDown() override { SetDialogAnswerHook({}); }
};

// Pairs split on '|' into a description and a pattern; ';' inside a pattern becomes a space, an
// empty filter gives no entries and an empty pattern gives empty brackets.
TEST_F(DialogsTest, FilterTextBecomesQtNameFilters) {
  struct TCase {
    const char* Filter;
    std::vector<std::string> Expected;
  } cases[] = {
      {"", {}},
      {"Log files|*.log", {"Log files (*.log)"}},
      {"Text|*.txt;*.text|All|*.*", {"Text (*.txt *.text)", "All (*.*)"}},
      {"Odd|", {"Odd ()"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FileDialogNameFilters(c.Filter), c.Expected) << c.Filter;
}

TEST_F(DialogsTest, OpenAndSaveAreAnsweredByTheHook) {
  std::vector<std::string> kinds;
  // The hook gets every dialog in turn; Kind tells an open dialog from a save dialog.
  SetDialogAnswerHook([&](TDialogAnswer& A) {
    kinds.push_back(A.Kind());
    if (A.Kind() == "open") A.ChooseFile("/tmp/chosen.log");
    else A.Press(mbCancel);
  });
  TOpenDialog open(nullptr);
  open.SetFilter("Log files|*.log");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), "/tmp/chosen.log");
  TSaveDialog save(nullptr);
  save.SetFileName("keep.log");
  // Cancel makes Execute false and leaves the file name as it was.
  EXPECT_FALSE(save.Execute());
  EXPECT_EQ(save.FileName(), "keep.log");
  EXPECT_EQ(kinds, (std::vector<std::string>{"open", "save"}));
}

// The default suffix is added only when the file's own name has no dot: a dot in a directory does
// not count, a trailing dot does, and an empty default adds nothing.
TEST_F(DialogsTest, ANameChosenWithoutASuffixGetsTheDefaultOne) {
  struct TCase {
    const char* DefaultExt;
    const char* Chosen;
    const char* Expected;
  } cases[] = {
      {"tcplog", "/tmp/today", "/tmp/today.tcplog"},
      {"tcplog", "/tmp/v1.2/today", "/tmp/v1.2/today.tcplog"},
      {"tcplog", "/tmp/today.log", "/tmp/today.log"},
      {"tcplog", "/tmp/today.", "/tmp/today."},
      {"", "/tmp/today", "/tmp/today"},
  };
  for (const TCase& c : cases) {
    // Capturing c by reference holds because the hook is replaced before the next case.
    SetDialogAnswerHook([&](TDialogAnswer& A) { A.ChooseFile(c.Chosen); });
    TSaveDialog save(nullptr);
    save.SetDefaultExt(c.DefaultExt);
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), c.Expected) << c.Chosen;
  }
}

TEST_F(DialogsTest, ModalAndNonModalMessageBoxes) {
  std::string seen;
  SetDialogAnswerHook([&](TDialogAnswer& A) {
    seen = A.Text();
    A.Press(mbNo);
  });
  // The modal box returns the result of the button the hook pressed.
  EXPECT_EQ(MessageDlg("Delete the log?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}), mrNo);
  EXPECT_EQ(seen, "Delete the log?");

  TModalResult result = mrNone;
  MessageDlgAsync("Connect again?", TMsgDlgType::mtConfirmation, {mbYes, mbNo}, [&](TModalResult R) { result = R; });
  EXPECT_EQ(result, mrNone);  // returned before the answer
  // The async box calls back only once the event loop runs, so messages are processed until the
  // result arrives or the time bound ends.
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return result != mrNone; }, quv::test::BoundMs));
  EXPECT_EQ(result, mrNo);
  EXPECT_EQ(seen, "Connect again?");
}

// An empty application title falls back to the program file's name without its directory;
// parameters and title are restored at the end for later tests.
TEST_F(DialogsTest, MessageBoxesCarryTheProgramsTitle) {
  const std::string self = rtl::ParamStr(0);
  struct TCase {
    const char* Title;
    const char* Program;
    const char* Shown;
  } cases[] = {{"", "/opt/tools/Swatches", "Swatches"}, {"", "Swatches", "Swatches"},
               {"Log Tool", "/opt/tools/Swatches", "Log Tool"}};
  std::string seen;
  SetDialogAnswerHook([&](TDialogAnswer& A) {
    seen = A.Title();
    A.Press(mbOK);
  });
  for (const TCase& c : cases) {
    rtl::SetParams({c.Program});
    Application().SetTitle(c.Title);
    ShowMessage("Saved.");
    EXPECT_EQ(seen, c.Shown) << c.Program;
  }
  Application().SetTitle("");
  rtl::SetParams({self});
}

TEST_F(DialogsTest, FreeingTheOwnerEndsTheDialogsLoop) {
  auto* owner = new TForm(nullptr);
  auto* dialog = new TOpenDialog(owner);
  // Instead of answering, the hook frees the dialog's owner while the dialog shows.
  SetDialogAnswerHook([&](TDialogAnswer&) { delete owner; });
  EXPECT_FALSE(dialog->Execute());
}

}  // namespace
}  // namespace fmx
