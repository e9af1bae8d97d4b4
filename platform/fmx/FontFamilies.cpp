/*
 * Lists Qt's installed font families as std::string, in the database's order, after
 * EnsureQtApplication.
 */
#include "platform/fmx/FontFamilies.h"

#include <QFontDatabase>

#include "platform/fmx/QtBridge.h"

namespace fmx {

std::vector<std::string> SystemFontFamilies() {
  EnsureQtApplication();
  std::vector<std::string> result;
  for (const QString& family : QFontDatabase::families()) result.push_back(FromQString(family));
  return result;
}

}  // namespace fmx
