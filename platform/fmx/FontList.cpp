/*
 * Returns the installed font families from Qt's database, sorted by plain std::string comparison,
 * that is by byte value, so uppercase names come before lowercase ones.
 */
#include "platform/fmx/FontList.h"

#include <QFontDatabase>
#include <algorithm>

#include "platform/fmx/QtBridge.h"

namespace fmx {

std::vector<std::string> GetFontFamilies() {
  EnsureQtApplication();
  std::vector<std::string> result;
  for (const QString& family : QFontDatabase::families()) result.push_back(FromQString(family));
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace fmx
