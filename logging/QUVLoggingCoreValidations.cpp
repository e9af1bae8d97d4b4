// The validations' tests.
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingForkGate.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Math.h"
#include "platform/rtl/Strings.h"

namespace {

// The text a test reads: a string, or an enumeration value's name (kept in AName); none for
// other values.
std::optional<std::string_view> ValueText(const rtti::TValue& AValue, std::string& AName) {
  // A string's view points into AValue. An enumeration's name is copied into the caller's AName,
  // so the returned view stays valid as long as that string does. Any other kind gives no text,
  // and the tests then fail.
  if (AValue.IsString()) return AValue.AsString();
  if (!AValue.IsEnumeration()) return std::nullopt;
  AName = AValue.EnumName();
  return AName;
}

}  // namespace

// --- Regular expression -------------------------------------------------------------------------

QUVLoggerRegularExpressionValidation::QUVLoggerRegularExpressionValidation(std::string AExpression,
                                                                           bool AReverseCondition,
                                                                           TQUVLoggerLogLevel ALogLevel,
                                                                           std::string AFormat)
    : QUVLoggerValidation(AReverseCondition, ALogLevel, std::move(AFormat)), FRegularExpression(std::move(AExpression)) {
  RestAroundFork(true);
}

QUVLoggerRegularExpressionValidation::~QUVLoggerRegularExpressionValidation() {
  RestAroundFork(false);
  // Deleting a null pointer does nothing, so a pattern that was never compiled needs no check.
  delete FCompiled.load();
}

std::string QUVLoggerRegularExpressionValidation::RegularExpression() const {
  // FChange guards the pattern text and the one-time compile in Validate.
  const std::lock_guard lock(FChange);
  return FRegularExpression;
}

// Tests that still hold the old compiled pattern finish with it; then it goes.
void QUVLoggerRegularExpressionValidation::SetRegularExpression(std::string AValue) {
  const std::lock_guard lock(FChange);
  FRegularExpression = std::move(AValue);
  // Null goes in before the wait, so any test starting meanwhile compiles the new text rather than
  // taking the old pattern. The old one is deleted only after Synchronize returns.
  const rtl::TRegEx* const old = FCompiled.exchange(nullptr, std::memory_order_acq_rel);
  FCompiledReads.Synchronize();
  delete old;
}

// A pattern that does not compile is not kept, so every test raises its error.
bool QUVLoggerRegularExpressionValidation::Validate(const rtti::TValue& AValue) const {
  std::string name;
  const std::optional<std::string_view> text = ValueText(AValue, name);
  // Each pass reads the compiled pattern inside a read section and returns at once if there is
  // one. The read section is left before FChange is taken, since SetRegularExpression holds
  // FChange while it waits for read sections to end. After compiling, the loop goes back to read
  // the pattern as stored.
  for (;;) {
    {
      const rtl::TReadCopyUpdate::TRead read(FCompiledReads);
      if (const rtl::TRegEx* const compiled = FCompiled.load(std::memory_order_acquire))
        return text && compiled->IsMatch(*text);
    }
    const std::lock_guard lock(FChange);
    // Another thread may have compiled while this one waited for FChange, so the pointer is
    // checked again. A TRegEx constructor that throws leaves it null.
    if (!FCompiled.load(std::memory_order_relaxed))
      FCompiled.store(new rtl::TRegEx(FRegularExpression), std::memory_order_release);
  }
}

// --- Range --------------------------------------------------------------------------------------

QUVLoggerRangeValidation::QUVLoggerRangeValidation(long double AMin, long double AMax, bool AReverseCondition,
                                                   TQUVLoggerLogLevel ALogLevel, std::string AFormat)
    : QUVLoggerValidation(AReverseCondition, ALogLevel, std::move(AFormat)), FMin(AMin), FMax(AMax) {}

bool QUVLoggerRangeValidation::Validate(const rtti::TValue& AValue) const {
  if (!AValue.IsNumber()) return false;
  const long double value = AValue.AsExtended();
  // Both bounds are inclusive, and SameValue also passes values within its tolerance of a bound.
  // With FMin 0 and FMax 10, 10 passes and 10.5 fails, as does any non-number.
  return (value >= FMin || rtl::SameValue(value, FMin)) && (value <= FMax || rtl::SameValue(value, FMax));
}

// --- String -------------------------------------------------------------------------------------

QUVLoggerStringValidation::QUVLoggerStringValidation(std::string AValue,
                                                     TQUVLoggerStringValidationType AValidationType,
                                                     bool AReverseCondition, TQUVLoggerLogLevel ALogLevel,
                                                     std::string AFormat)
    : QUVLoggerValidation(AReverseCondition, ALogLevel, std::move(AFormat)),
      FValue(std::move(AValue)),
      FValidationType(AValidationType) {}

bool QUVLoggerStringValidation::Validate(const rtti::TValue& AValue) const {
  std::string name;
  const std::optional<std::string_view> text = ValueText(AValue, name);
  if (!text) return false;
  // svtEquals compares whole texts exactly. Any other type tests containment, where an empty
  // FValue matches every text.
  return FValidationType == svtEquals ? *text == FValue : text->find(FValue) != std::string::npos;
}

// --- String length ------------------------------------------------------------------------------

QUVLoggerStringLengthValidation::QUVLoggerStringLengthValidation(
    int32_t ALength, TQUVLoggerStringLengthValidationValueRelationShips AValueRelationShips, bool AReverseCondition,
    TQUVLoggerLogLevel ALogLevel, std::string AFormat)
    : QUVLoggerValidation(AReverseCondition, ALogLevel, std::move(AFormat)),
      FLength(ALength),
      FValueRelationShips(AValueRelationShips) {}

bool QUVLoggerStringLengthValidation::Validate(const rtti::TValue& AValue) const {
  std::string name;
  const std::optional<std::string_view> text = ValueText(AValue, name);
  if (!text) return false;
  // The length is rtl::Utf8Length of the text. With FLength 5 and relations {vrsLessThanValue,
  // vrsEqualsValue}, "abc" (3) gives vrsLessThanValue and passes, while a text of length 6 fails.
  // An empty set fails every text.
  const int64_t length = static_cast<int64_t>(rtl::Utf8Length(*text));
  const TQUVLoggerStringLengthValidationValueRelationShip relation =
      length < FLength ? vrsLessThanValue : length == FLength ? vrsEqualsValue : vrsGreaterThanValue;
  return FValueRelationShips.Contains(relation);
}

// --- Date and time ------------------------------------------------------------------------------

QUVLoggerDateTimeValidation::QUVLoggerDateTimeValidation(std::string AMin, std::string AMax, bool AReverseCondition,
                                                         TQUVLoggerLogLevel ALogLevel, std::string AFormat)
    : QUVLoggerValidation(AReverseCondition, ALogLevel, std::move(AFormat)),
      FMax(std::move(AMax)),
      FMin(std::move(AMin)) {}

std::string QUVLoggerDateTimeValidation::Min() const {
  // FGuard guards FMin, FMax and the cached FBounds together.
  const TQUVForkGatedLock lock(FGuard);
  return FMin;
}

void QUVLoggerDateTimeValidation::SetMin(std::string AValue) {
  const TQUVForkGatedLock lock(FGuard);
  FMin = std::move(AValue);
  // Dropping the cache makes the next Bounds call parse both texts again.
  FBounds.reset();
}

std::string QUVLoggerDateTimeValidation::Max() const {
  const TQUVForkGatedLock lock(FGuard);
  return FMax;
}

void QUVLoggerDateTimeValidation::SetMax(std::string AValue) {
  const TQUVForkGatedLock lock(FGuard);
  FMax = std::move(AValue);
  FBounds.reset();
}

// Bounds that are no date-time are not kept, so every test raises the conversion error.
QUVLoggerDateTimeValidation::TBounds QUVLoggerDateTimeValidation::Bounds() const {
  const TQUVForkGatedLock lock(FGuard);
  // The bounds are parsed once and cached. The copy returned lets Validate compare after the lock
  // is released.
  if (!FBounds) FBounds = TBounds{rtl::StrToDateTime(FMin).Value, rtl::StrToDateTime(FMax).Value};
  return *FBounds;
}

bool QUVLoggerDateTimeValidation::Validate(const rtti::TValue& AValue) const {
  // Bounds come first, so bad bound texts raise even for a value that is not a date-time.
  const TBounds bounds = Bounds();
  if (!AValue.IsDateTime()) return false;
  const double value = AValue.AsDateTime().Value;
  return (value >= bounds.Min || rtl::SameValue(value, bounds.Min)) &&
         (value <= bounds.Max || rtl::SameValue(value, bounds.Max));
}
