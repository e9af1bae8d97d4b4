/*
 * Runs Qt dialogs for the dialog classes and message functions. Execute asks a TCommonDialog
 * subclass for a QDialog through CreateDialog, runs it modally, and calls Accepted only when it
 * was accepted. NewMessageBox builds message boxes from a dialog type and a button set. Before any
 * dialog runs, OfferToHook queues a zero-delay call that wraps the shown dialog in a
 * TQtDialogAnswer and passes it to the process-wide hook. A shared flag lets Execute tell, after
 * exec returns, whether its owning object was destroyed in the meantime.
 */
#include "platform/fmx/Dialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <string_view>

#include "platform/fmx/Application.h"
#include "platform/fmx/QtBridge.h"

namespace fmx {

namespace {

// A function-local static, so the hook is created on first use.
TDialogAnswerHook& AnswerHook() {
  static TDialogAnswerHook hook;
  return hook;
}

// The file a test chose, kept on the dialog until it is read.
constexpr const char* kChosenFile = "quvChosenFile";

// This one table serves three uses: building a box's buttons, finding the button to press, and
// telling which button was clicked.
const std::pair<TMsgDlgBtn, QMessageBox::StandardButton> kButtons[] = {
    {mbYes, QMessageBox::Yes},       {mbNo, QMessageBox::No},         {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel}, {mbAbort, QMessageBox::Abort},   {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore}, {mbClose, QMessageBox::Close}};

// A button that is not listed, including NoButton, falls to mrCancel, so Cancel needs no case of
// its own.
TModalResult ResultOf(QMessageBox::StandardButton B) {
  switch (B) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    case QMessageBox::Close: return mrClose;
    default: return mrCancel;
  }
}

class TQtDialogAnswer : public TDialogAnswer {
 public:
  TQtDialogAnswer(QDialog& ADialog, std::string AKind) : FDialog(ADialog), FKind(std::move(AKind)) {}
  std::string Kind() const override { return FKind; }
  std::string Text() const override {
    if (auto* m = qobject_cast<QMessageBox*>(&FDialog)) return FromQString(m->text());
    return Title();
  }
  std::string Title() const override { return FromQString(FDialog.windowTitle()); }
  void ChooseFile(const std::string& AFileName) override {
    FDialog.setProperty(kChosenFile, ToQString(AFileName));
    FDialog.done(QDialog::Accepted);
  }
  void Press(TMsgDlgBtn AButton) override {
    // A message box gets a click on the matching button when it has one; pressing a button the box
    // lacks does nothing, and the box stays open.
    if (auto* m = qobject_cast<QMessageBox*>(&FDialog)) {
      for (const auto& [b, q] : kButtons)
        if (b == AButton)
          if (QAbstractButton* button = m->button(q)) button->click();
      return;
    }
    FDialog.done(AButton == mbOK ? QDialog::Accepted : QDialog::Rejected);
  }

 private:
  QDialog& FDialog;
  std::string FKind;
};

// Once the dialog shows, the hook (if any) answers it.
void OfferToHook(QDialog& ADialog, const char* AKind) {
  if (!AnswerHook()) return;
  QDialog* dialog = &ADialog;
  std::string kind = AKind;
  // The zero-delay call runs inside the event loop that exec or show starts, so the dialog is
  // already up. Passing dialog as the context object drops the call if the dialog is destroyed
  // first. The hook is read again when the call runs, so a hook replaced or cleared in between is
  // the one that counts.
  QTimer::singleShot(0, dialog, [dialog, kind] {
    TQtDialogAnswer answer(*dialog, kind);
    try {
      if (TDialogAnswerHook hook = AnswerHook()) hook(answer);
    } catch (...) {
      // Exceptions from the hook go to the application's handler instead of escaping through Qt's
      // event loop.
      Application().HandleException(nullptr);
    }
  });
}

std::unique_ptr<QMessageBox> NewMessageBox(const std::string& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons) {
  EnsureQtApplication();
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  switch (AType) {
    case TMsgDlgType::mtWarning: icon = QMessageBox::Warning; break;
    case TMsgDlgType::mtError: icon = QMessageBox::Critical; break;
    case TMsgDlgType::mtInformation: icon = QMessageBox::Information; break;
    case TMsgDlgType::mtConfirmation: icon = QMessageBox::Question; break;
    case TMsgDlgType::mtCustom: break;
  }
  QMessageBox::StandardButtons buttons;
  for (const auto& [b, q] : kButtons)
    if (AButtons.Contains(b)) buttons |= q;
  // A set containing none of the listed buttons still gets Ok, so the box can always be answered.
  if (!buttons) buttons = QMessageBox::Ok;
  auto box = std::make_unique<QMessageBox>(icon, ToQString(Application().Title()), ToQString(AMessage), buttons);
  return box;
}

TModalResult ResultOf(QMessageBox& ABox) {
  QAbstractButton* clicked = ABox.clickedButton();
  // clickedButton is null when the box closed without a button press, and that reports mrCancel.
  return clicked ? ResultOf(ABox.standardButton(clicked)) : mrCancel;
}

}  // namespace

void SetDialogAnswerHook(TDialogAnswerHook AHook) { AnswerHook() = std::move(AHook); }

// ---- TCommonDialog

TCommonDialog::~TCommonDialog() {
  *FAlive = false;
  if (FShowing) FShowing->reject();  // ends the loop of Execute, which then touches nothing
}

bool TCommonDialog::Execute() {
  EnsureQtApplication();
  std::unique_ptr<QDialog> dialog = CreateDialog();
  if (!FTitle.empty()) dialog->setWindowTitle(ToQString(FTitle));
  // A local copy of the flag is kept because the destructor sets it false, and this object may no
  // longer exist once exec returns.
  std::shared_ptr<bool> alive = FAlive;
  FShowing = dialog.get();
  OfferToHook(*dialog, Kind());
  const int result = dialog->exec();
  if (!*alive) return false;
  FShowing = nullptr;
  if (result != QDialog::Accepted) return false;
  Accepted(*dialog);
  return true;
}

// ---- TOpenDialog

std::vector<std::string> FileDialogNameFilters(const std::string& AFilter) {
  // Splits on every "|". For example, "Text files|*.txt|All|*.*;*.bak" gives four parts, then
  // "Text files (*.txt)" and "All (*.* *.bak)". An empty filter gives one empty part and so no
  // filters.
  std::vector<std::string> parts, filters;
  size_t start = 0;
  for (;;) {
    size_t bar = AFilter.find('|', start);
    parts.push_back(AFilter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // Parts are read in pairs, so a final description without patterns is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns = parts[i + 1];
    for (char& c : patterns)
      if (c == ';') c = ' ';
    filters.push_back(parts[i] + " (" + patterns + ")");
  }
  return filters;
}

std::unique_ptr<QDialog> TOpenDialog::CreateDialog() {
  auto d = std::make_unique<QFileDialog>(nullptr, ToQString(Title()), ToQString(FInitialDir));
  d->setOption(QFileDialog::DontUseNativeDialog);  // the same dialog everywhere, answerable
  d->setAcceptMode(Saving() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  d->setFileMode(Saving() ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  QStringList filters;
  for (const std::string& f : FileDialogNameFilters(FFilter)) filters << ToQString(f);
  if (!filters.isEmpty()) d->setNameFilters(filters);
  if (!FDefaultExt.empty()) d->setDefaultSuffix(ToQString(FDefaultExt));
  if (!FFileName.empty()) d->selectFile(ToQString(FFileName));
  return d;
}

void TOpenDialog::Accepted(QDialog& ADialog) {
  // Only ChooseFile sets this property; a person's choice is read from selectedFiles instead.
  QVariant chosen = ADialog.property(kChosenFile);
  if (chosen.isValid()) {
    // Typed into the dialog: the default suffix goes to a name without one, as Qt adds it.
    FFileName = FromQString(chosen.toString());
    // Only the last path component is checked for a dot. With DefaultExt "txt", "dir.d/notes"
    // becomes "dir.d/notes.txt", while "notes.md" is left as is.
    const size_t slash = FFileName.rfind('/');
    const std::string_view name = std::string_view(FFileName).substr(slash == std::string::npos ? 0 : slash + 1);
    if (!FDefaultExt.empty() && !name.empty() && name.find('.') == std::string_view::npos)
      FFileName += "." + FDefaultExt;
    return;
  }
  QStringList files = static_cast<QFileDialog&>(ADialog).selectedFiles();
  if (!files.isEmpty()) FFileName = FromQString(files.front());
}

// ---- Message boxes

TModalResult MessageDlg(const std::string& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons) {
  std::unique_ptr<QMessageBox> box = NewMessageBox(AMessage, AType, AButtons);
  OfferToHook(*box, "message");
  box->exec();
  return ResultOf(*box);
}

void ShowMessage(const std::string& AMessage) { MessageDlg(AMessage, TMsgDlgType::mtCustom, {mbOK}); }

void MessageDlgAsync(const std::string& AMessage, TMsgDlgType AType, TMsgDlgButtons AButtons,
                     std::function<void(TModalResult)> AOnClose) {
  // The raw pointer is handed to Qt: WA_DeleteOnClose destroys the box after it closes, so nothing
  // else here deletes it.
  QMessageBox* box = NewMessageBox(AMessage, AType, AButtons).release();
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  // Using box as the context object ties the connection to the box's lifetime, and the handler
  // reports the clicked button through ResultOf.
  QObject::connect(box, &QDialog::finished, box, [box, AOnClose = std::move(AOnClose)](int) {
    if (!AOnClose) return;
    try {
      AOnClose(ResultOf(*box));
    } catch (...) {
      Application().HandleException(nullptr);
    }
  });
  OfferToHook(*box, "message");
  box->show();
}

}  // namespace fmx
