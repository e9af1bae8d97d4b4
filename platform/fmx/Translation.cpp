/*
 * The hook lives in a function-local static, and Translate calls it only when one is set.
 */
#include "platform/fmx/Translation.h"

namespace fmx {

namespace {
TTranslateHook& Hook() {
  static TTranslateHook hook;
  return hook;
}
}  // namespace

std::string Translate(const std::string& AText) { return Hook() ? Hook()(AText) : AText; }

void SetTranslateHook(TTranslateHook AHook) { Hook() = std::move(AHook); }

}  // namespace fmx
