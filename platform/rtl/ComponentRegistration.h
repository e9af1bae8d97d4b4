#pragma once
// Design-time registration: a form designer sets its registration procedure, then calls a
// library's Register, which hands the library's component classes to RegisterComponents page by
// page.
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Object.h"

namespace rtl {

QUV_EXCEPTION(EComponentError, Exception)

using TRegisterComponentsProc =
    std::function<void(const std::string& APage, const std::vector<const TClass*>& AComponentClasses)>;

// The designer's procedure; an empty one when the designer goes.
void SetRegisterComponentsProc(TRegisterComponentsProc AProc);
// Puts the classes on the designer's palette page; EComponentError "Invalid component
// registration" when no designer has set its procedure.
void RegisterComponents(const std::string& APage, const std::vector<const TClass*>& AComponentClasses);

}  // namespace rtl
