#pragma once
// Open and save file dialogs over Qt's file dialog, and message boxes (modal, or non-modal
// with a closing call). Every dialog can be answered without a person: a test sets a
// TDialogAnswerHook, which is called once the dialog shows and answers it through the
// TDialogAnswer it gets. A dialog freed by its owner while it shows closes and ends its loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Set.h"

class QDialog;

namespace fmx {

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4,
                       mrIgnore = 5, mrYes = 6, mrNo = 7, mrClose = 8;

enum class TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbClose };
using TMsgDlgButtons = rtl::TSet<TMsgDlgBtn>;

// What a test does with a shown dialog.
class TDialogAnswer {
 public:
  virtual ~TDialogAnswer() = default;
  // The dialog's kind: "open", "save" or "message".
  virtual std::string Kind() const = 0;
  // The message of a message box, the title of a file dialog.
  virtual std::string Text() const = 0;
  // The dialog window's title.
  virtual std::string Title() const = 0;
  // File dialogs: choose AFileName and accept.
  virtual void ChooseFile(const std::string& AFileName) = 0;
  // Message boxes: press that button; file dialogs: mbOK accepts, anything else cancels.
  virtual void Press(TMsgDlgBtn AButton) = 0;
};
using TDialogAnswerHook = std::function<void(TDialogAnswer& AAnswer)>;
// Replaces the hook (an empty one: a person answers).
void SetDialogAnswerHook(TDialogAnswerHook AHook);

class TCommonDialog : public rtl::TComponent {
  QUV_CLASS(TCommonDialog, rtl::TComponent)
 public:
  explicit TCommonDialog(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
  ~TCommonDialog() override;
  const std::string& Title() const { return FTitle; }
  void SetTitle(const std::string& AValue) { FTitle = AValue; }
  // Shows the dialog and waits for it; true when accepted. False also when the dialog was
  // freed meanwhile (then nothing of it is touched any more).
  bool Execute();

 protected:
  virtual std::unique_ptr<QDialog> CreateDialog() = 0;
  virtual void Accepted(QDialog& ADialog) = 0;
  virtual const char* Kind() const = 0;

 private:
  std::string FTitle;
  QDialog* FShowing = nullptr;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// Filter: "Text files|*.txt|All files|*.*" (description and patterns, alternating; several
// patterns separated by ";").
class TOpenDialog : public TCommonDialog {
  QUV_CLASS(TOpenDialog, TCommonDialog)
 public:
  using TCommonDialog::TCommonDialog;
  const std::string& FileName() const { return FFileName; }
  void SetFileName(const std::string& AValue) { FFileName = AValue; }
  const std::string& Filter() const { return FFilter; }
  void SetFilter(const std::string& AValue) { FFilter = AValue; }
  const std::string& InitialDir() const { return FInitialDir; }
  void SetInitialDir(const std::string& AValue) { FInitialDir = AValue; }
  // The suffix, without its dot, that a file name chosen without one gets.
  const std::string& DefaultExt() const { return FDefaultExt; }
  void SetDefaultExt(const std::string& AValue) { FDefaultExt = AValue; }

 protected:
  std::unique_ptr<QDialog> CreateDialog() override;
  void Accepted(QDialog& ADialog) override;
  const char* Kind() const override { return "open"; }
  virtual bool Saving() const { return false; }

 private:
  std::string FFileName, FFilter, FInitialDir, FDefaultExt;
};

class TSaveDialog : public TOpenDialog {
  QUV_CLASS(TSaveDialog, TOpenDialog)
 public:
  using TOpenDialog::TOpenDialog;

 protected:
  const char* Kind() const override { return "save"; }
  bool Saving() const override { return true; }
};

// The Qt name filters of a filter text ("Text files|*.txt" gives "Text files (*.txt)").
std::vector<std::string> FileDialogNameFilters(const std::string& AFilter);

// A modal message box; the button pressed (mrCancel when closed otherwise).
TModalResult MessageDlg(const std::string& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons);
void ShowMessage(const std::string& AMessage);
// A non-modal message box: returns at once; AOnClose gets the button pressed.
void MessageDlgAsync(const std::string& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons,
                     std::function<void(TModalResult)> AOnClose);

}  // namespace fmx
