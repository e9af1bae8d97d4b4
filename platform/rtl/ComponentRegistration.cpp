/*
 * Keeps one registration procedure behind a mutex. RegisterComponents copies it under the lock and
 * calls the copy after releasing it, so the procedure may itself register or replace the procedure
 * without deadlock.
 */
#include "platform/rtl/ComponentRegistration.h"

#include <mutex>

namespace rtl {

namespace {

struct TDesigner {
  std::mutex Lock;
  TRegisterComponentsProc Proc;
};

TDesigner& Designer() {
  static TDesigner designer;
  return designer;
}

}  // namespace

void SetRegisterComponentsProc(TRegisterComponentsProc AProc) {
  TDesigner& designer = Designer();
  std::lock_guard lock(designer.Lock);
  designer.Proc = std::move(AProc);
}

void RegisterComponents(const std::string& APage, const std::vector<const TClass*>& AComponentClasses) {
  TRegisterComponentsProc proc;
  {
    TDesigner& designer = Designer();
    std::lock_guard lock(designer.Lock);
    proc = designer.Proc;
  }
  if (!proc) throw EComponentError("Invalid component registration");
  proc(APage, AComponentClasses);
}

}  // namespace rtl
