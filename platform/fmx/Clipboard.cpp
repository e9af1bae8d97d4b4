/*
 * Reads and writes plain text on the system clipboard through Qt, making sure a Qt application
 * exists before each access and converting between std::string and QString.
 */
#include "platform/fmx/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "platform/fmx/QtBridge.h"

namespace fmx {

bool TClipboardService::HasText() {
  EnsureQtApplication();
  return !QGuiApplication::clipboard()->text().isEmpty();
}

std::string TClipboardService::GetText() {
  EnsureQtApplication();
  return FromQString(QGuiApplication::clipboard()->text());
}

void TClipboardService::SetText(const std::string& AText) {
  EnsureQtApplication();
  QGuiApplication::clipboard()->setText(ToQString(AText));
}

}  // namespace fmx
