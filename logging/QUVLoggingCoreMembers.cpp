// Objects, records and arrays, logged member by member. The state of a walk (the classes being
// walked, the depth) belongs to one logging call on one thread, so that calls on other threads
// through the same logger neither skip each other's objects nor indent each other's entries.
#include <algorithm>
#include <array>
#include <optional>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/ThreadSpare.h"

// Joins the walk of the call running on this thread through this logger, or starts one.
class TQUVCustomLogger::TMemberWalkScope {
 public:
  // The thread's walk is borrowed unless the call's walk goes on: its class list keeps its
  // buffer from call to call, and is empty again whenever a walk ends. It is borrowed in the
  // member's initialiser, so that no exception path destroys a spare half made (which g++ 12
  // takes for a read of uninitialised memory).
  explicit TMemberWalkScope(TQUVCustomLogger& ALogger)
      : FWalk(FCurrentWalk), FOwn(FWalk && FWalk->Logger == &ALogger ? TOwn() : TOwn(std::in_place)) {
    if (!FOwn) return;
    TMemberWalk* const outer = FWalk;
    FWalk = &**FOwn;
    FWalk->Logger = &ALogger;
    FWalk->BaseIndent = ALogger.FIndent.load(std::memory_order_relaxed);
    FWalk->Depth = 0;
    FWalk->Outer = outer;
    FCurrentWalk = FWalk;
  }
  ~TMemberWalkScope() {
    if (FOwn) FCurrentWalk = FWalk->Outer;
  }
  TMemberWalkScope(const TMemberWalkScope&) = delete;
  TMemberWalkScope& operator=(const TMemberWalkScope&) = delete;

  TMemberWalk& Walk() const { return *FWalk; }

 private:
  using TOwn = std::optional<rtl::TThreadSpare<TMemberWalk, TMemberWalkScope>>;
  TMemberWalk* FWalk;
  TOwn FOwn;
};

namespace {

using TVisibilities = rtl::TSet<rtti::TMemberVisibility>;

// One level deeper for a scope, also when an exception leaves it.
class TDeeper {
 public:
  explicit TDeeper(int32_t& ADepth) : FDepth(ADepth) { ++FDepth; }
  ~TDeeper() { --FDepth; }
  TDeeper(const TDeeper&) = delete;
  TDeeper& operator=(const TDeeper&) = delete;

 private:
  int32_t& FDepth;
};

// A class listed as being walked for a scope.
class TWalkedClass {
 public:
  TWalkedClass(std::vector<const rtl::TClass*>& AClasses, const rtl::TClass* AClass) : FClasses(AClasses) {
    FClasses.push_back(AClass);
  }
  ~TWalkedClass() { FClasses.pop_back(); }
  TWalkedClass(const TWalkedClass&) = delete;
  TWalkedClass& operator=(const TWalkedClass&) = delete;

 private:
  std::vector<const rtl::TClass*>& FClasses;
};

bool IsUnloggableKind(rtti::TTypeKind AKind) {
  return AKind == rtti::tkUnknown || AKind == rtti::tkMethod || AKind == rtti::tkInterface ||
         AKind == rtti::tkClassRef || AKind == rtti::tkProcedure;
}

// Private and protected members never; public and published ones unless the filters leave out
// both filters of their visibility.
TVisibilities UnsupportedVisibilities(TQUVLoggerFilters ALoggerFilters, bool AUseFilters, TQUVLoggerFilters AFilters) {
  TVisibilities result{rtti::mvPrivate, rtti::mvProtected};
  auto exclude = [&result](TQUVLoggerFilters AFilterSet) {
    if (!AFilterSet.Contains(lfPublic) && !AFilterSet.Contains(lfPublicWithAttributes)) result.Include(rtti::mvPublic);
    if (!AFilterSet.Contains(lfPublished) && !AFilterSet.Contains(lfPublishedWithAttributes))
      result.Include(rtti::mvPublished);
  };
  exclude(ALoggerFilters);
  if (AUseFilters) exclude(AFilters);
  return result;
}

// A public or published member needs the filter of its visibility for members with or
// without attributes, in the logger's filters and the type's class filter.
bool PassesVisibilityFilter(const rtti::TRttiMember& AMember, TQUVLoggerFilters ALoggerFilters, bool AUseFilters,
                            TQUVLoggerFilters AFilters) {
  TQUVLoggerFilter needed;
  switch (AMember.Visibility()) {
    case rtti::mvPublic: needed = AMember.HasAttributes() ? lfPublicWithAttributes : lfPublic; break;
    case rtti::mvPublished: needed = AMember.HasAttributes() ? lfPublishedWithAttributes : lfPublished; break;
    default: return true;
  }
  return ALoggerFilters.Contains(needed) && (!AUseFilters || AFilters.Contains(needed));
}

// The ids AID.0, AID.1, ... of the members of one walk, in order, in one buffer: each is the
// one before with its number counted up in place, so an id costs no string of its own.
class TMemberIDs {
 public:
  explicit TMemberIDs(const std::string& AID) : FID(AID) { FID += ".0"; }
  TMemberIDs(const TMemberIDs&) = delete;
  TMemberIDs& operator=(const TMemberIDs&) = delete;

  // The next id, valid until the next call.
  const std::string& Next() {
    if (FStarted) CountUp();
    FStarted = true;
    return FID;
  }

 private:
  // The decimal number after the last dot plus one: nines carry, and a carry out of the first
  // digit makes the number a digit longer.
  void CountUp() {
    size_t at = FID.size() - 1;
    for (; FID[at] == '9'; --at) FID[at] = '0';
    if (FID[at] == '.')
      FID.insert(at + 1, 1, '1');
    else
      ++FID[at];
  }

  std::string FID;
  bool FStarted = false;
};

// The names of the members logged so far in one walk of properties, on the stack for the
// usual few.
class TLoggedNames {
 public:
  void Add(const std::string& AName) {
    if (FCount < FInline.size())
      FInline[FCount] = &AName;
    else
      FMore.push_back(&AName);
    ++FCount;
  }
  bool Contains(const std::string& AName) const {
    for (size_t i = 0; i < FCount; ++i)
      if (rtl::SameText(i < FInline.size() ? *FInline[i] : *FMore[i - FInline.size()], AName)) return true;
    return false;
  }

 private:
  std::array<const std::string*, 32> FInline;
  std::vector<const std::string*> FMore;
  size_t FCount = 0;
};

}  // namespace

// --- Member tests -------------------------------------------------------------------------------

bool TQUVCustomLogger::IsUnsupportedPropertyName(const std::string& AName) {
  switch (AName.size()) {
    case 5: return rtl::SameText(AName, "OWNER") || rtl::SameText(AName, "TOUCH");
    case 6: return rtl::SameText(AName, "PARENT");
    default: return false;
  }
}

bool TQUVCustomLogger::CanLogField(const rtti::TRttiMember* AField, bool AUseFilters, TQUVLoggerFilters AFilters) {
  if (!AField || IsUnloggableKind(AField->TypeKind())) return false;
  return !UnsupportedVisibilities(FFilters.load(), AUseFilters, AFilters).Contains(AField->Visibility());
}

bool TQUVCustomLogger::CanLogProperty(const rtti::TRttiMember* AProperty, bool AUseFilters,
                                      TQUVLoggerFilters AFilters) {
  if (!AProperty || !AProperty->IsReadable() || IsUnloggableKind(AProperty->TypeKind())) return false;
  if (UnsupportedVisibilities(FFilters.load(), AUseFilters, AFilters).Contains(AProperty->Visibility())) return false;
  return !IsUnsupportedPropertyName(AProperty->Name());
}

// --- Type attributes ----------------------------------------------------------------------------

bool TQUVCustomLogger::LogFormatter(const TValue& AValue, TQUVLoggerLogLevel ALogLevel,
                                    const TParameters& AOutputParameters, const TValidations& AValidations,
                                    const std::string& AID, const rtti::TAttributeList& AAttributes, bool& ALogValue,
                                    bool& AUseFilters, TQUVLoggerFilters& AFilters) {
  bool result = true;
  for (const auto& attribute : AAttributes) {
    if (const auto* formatting = dynamic_cast<const QUVLoggerFormattingAttribute*>(attribute.get())) {
      LogInternalFormat(formatting->GetFormat(AValue), {AValue}, ALogLevel, AOutputParameters, AValidations, AID);
      result = formatting->LogProperties();
      ALogValue = !formatting->LogProperties();
    } else if (const auto* filter = dynamic_cast<const QUVLoggerClassFilter*>(attribute.get())) {
      AUseFilters = true;
      AFilters = filter->Filter();
    }
  }
  return result;
}

// --- Objects, records, arrays -------------------------------------------------------------------

void TQUVCustomLogger::LogObject(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                                 const TParameters& AOutputParameters, const TNames& APropertyNames,
                                 const TValidations& AValidations, const std::string& AID) {
  const rtl::TObject* object = AValue.IsObject() ? AValue.AsObject() : nullptr;
  if (!object) return;
  const TMemberWalkScope scope(*this);
  TMemberWalk& walk = scope.Walk();
  const rtl::TClass* objectClass = &object->ClassType();
  // Ends cycles, and the nesting of objects of one class.
  if (std::find(walk.Classes.begin(), walk.Classes.end(), objectClass) != walk.Classes.end()) return;
  const TWalkedClass walked(walk.Classes, objectClass);
  const rtti::TTypeInfo& type = *AValue.TypeInfo();
  if (IsUnsupportedPropertyName(type.Name())) return;
  bool useFilters = false;
  TQUVLoggerFilters filters;
  if (!LogFormatterAndValue(AValue, type, AName, ALogLevel, AOutputParameters, AValidations, AID, useFilters, filters))
    return;
  LogMembers(AValue, type.GetProperties(), true, ALogLevel, AOutputParameters, APropertyNames, AValidations, AID,
             useFilters, filters);
}

void TQUVCustomLogger::LogRecord(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                                 const TParameters& AOutputParameters, const TNames& APropertyNames,
                                 const TValidations& AValidations, const std::string& AID) {
  const TMemberWalkScope scope(*this);
  const rtti::TTypeInfo& type = *AValue.TypeInfo();
  bool useFilters = false;
  TQUVLoggerFilters filters;
  if (!LogFormatterAndValue(AValue, type, AName, ALogLevel, AOutputParameters, AValidations, AID, useFilters, filters))
    return;
  LogMembers(AValue, type.GetFields(), false, ALogLevel, AOutputParameters, APropertyNames, AValidations, AID,
             useFilters, filters);
}

void TQUVCustomLogger::LogArray(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                                const TParameters& AOutputParameters, const TNames& APropertyNames,
                                const TValidations& AValidations, const std::string& AID) {
  const TMemberWalkScope scope(*this);
  bool useFilters = false;
  TQUVLoggerFilters filters;
  if (!LogFormatterAndValue(AValue, *AValue.TypeInfo(), AName, ALogLevel, AOutputParameters, AValidations, AID,
                            useFilters, filters))
    return;
  static const rtti::TAttributeList noAttributes;
  static const std::string noName;
  TMemberIDs ids(AID);
  for (size_t i = 0; i < AValue.ArrayLength(); ++i)
    LogInternalValue(AValue.ArrayElement(i), noName, ALogLevel, AOutputParameters, APropertyNames, AValidations,
                     noAttributes, ids.Next());
}

bool TQUVCustomLogger::LogFormatterAndValue(const TValue& AValue, const rtti::TTypeInfo& AType, const std::string& AName,
                                            TQUVLoggerLogLevel ALogLevel, const TParameters& AOutputParameters,
                                            const TValidations& AValidations, const std::string& AID,
                                            bool& AUseFilters, TQUVLoggerFilters& AFilters) {
  bool logValue = true;
  if (!LogFormatter(AValue, ALogLevel, AOutputParameters, AValidations, AID, AType.Attributes(), logValue, AUseFilters,
                    AFilters))
    return false;
  if (logValue) LogValue(AValue, AName, ALogLevel, AOutputParameters, AValidations, AID);
  return true;
}

void TQUVCustomLogger::LogMembers(const TValue& AValue, const std::vector<const rtti::TRttiMember*>& AMembers,
                                  bool AProperties, TQUVLoggerLogLevel ALogLevel, const TParameters& AOutputParameters,
                                  const TNames& APropertyNames, const TValidations& AValidations,
                                  const std::string& AID, bool AUseFilters, TQUVLoggerFilters AFilters) {
  const TQUVLoggerFilters loggerFilters = FFilters.load();
  // A property redeclared in a descendant is logged once: an inherited property is looked up
  // among those logged before it.
  TLoggedNames logged;
  const rtti::TTypeInfo* ownType = AMembers.empty() ? nullptr : &AMembers.front()->Parent();
  TMemberIDs ids(AID);
  // Every member is read from the same instance: an object's is taken out of the value once,
  // and read without a class check per member, as the members are those of the object's own
  // class and its ancestors.
  const rtl::TObject* object = AValue.IsObject() ? AValue.AsObject() : nullptr;
  for (const rtti::TRttiMember* member : AMembers) {
    if (AProperties && &member->Parent() != ownType && logged.Contains(member->Name())) continue;
    const bool loggable =
        AProperties ? CanLogProperty(member, AUseFilters, AFilters) : CanLogField(member, AUseFilters, AFilters);
    if (!loggable || !PassesVisibilityFilter(*member, loggerFilters, AUseFilters, AFilters)) continue;
    LogInternalValue(object ? member->GetValueAt(object) : member->GetValue(AValue), member->Name(), ALogLevel,
                     AOutputParameters, APropertyNames, AValidations, member->Attributes(), ids.Next());
    if (AProperties) logged.Add(member->Name());
  }
}

// --- One member ---------------------------------------------------------------------------------

void TQUVCustomLogger::LogInternalValue(const TValue& AValue, const std::string& AName, TQUVLoggerLogLevel ALogLevel,
                                        const TParameters& AOutputParameters, const TNames& APropertyNames,
                                        const TValidations& AValidations, const rtti::TAttributeList& AAttributes,
                                        const std::string& AID) {
  if (!APropertyNames.empty() &&
      std::none_of(APropertyNames.begin(), APropertyNames.end(),
                   [&](const std::string& APropertyName) { return rtl::SameText(APropertyName, AName); }))
    return;
  const TMemberWalkScope scope(*this);
  TMemberWalk& walk = scope.Walk();
  // The member's validations: the call's, then its attributes that are validations.
  std::optional<TValidations> ownValidations;
  bool formatted = false;
  for (const auto& attribute : AAttributes) {
    const auto* validation = dynamic_cast<const QUVLoggerBaseValidation*>(attribute.get());
    if (!validation) continue;
    if (!ownValidations) ownValidations.emplace(AValidations);
    ownValidations->push_back(validation);
    if (const auto* formatting = dynamic_cast<const QUVLoggerFormattingAttribute*>(validation)) {
      const TDeeper deeper(walk.Depth);
      LogInternalFormat(formatting->GetFormat(AValue), {AValue}, ALogLevel, AOutputParameters, AValidations, AID);
      formatted = true;
    }
  }
  if (formatted) return;
  const TValidations& validations = ownValidations ? *ownValidations : AValidations;
  const TDeeper deeper(walk.Depth);
  // Data nested deeper than a viewer shows cannot overflow the stack either.
  if (walk.Depth > MaxMemberDepth && !AValue.IsEmpty())
    LogValue(AValue, AName, ALogLevel, AOutputParameters, validations, AID);
  else
    LogInternal(AValue, AName, ALogLevel, AOutputParameters, {}, validations, AID);
}
