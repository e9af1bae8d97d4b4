/*
 * Implements member access on typed values, the queries on a type's own data, and the process-wide
 * registries that hold one TTypeInfo per class metaclass or per built-in name. A member read or
 * write first checks the instance against the member's declaring type, then calls the getter or
 * setter stored at registration. Property and field lists are cached per type and rebuilt when a
 * global counter, raised by every AddMember, has moved. Registries create a type on first request
 * under a mutex and are never freed, so every reference they return stays valid.
 */
#include "platform/rtti/TypeInfo.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/rtl/Strings.h"
#include "platform/rtti/RtlClasses.h"

namespace rtti {

// ---------------------------------------------------------------------------------------------
// TRttiMember

TRttiMember::TRttiMember(const TTypeInfo& AParent, std::string AName, TMemberKind AMemberKind,
                         const TTypeInfo& AType, TGetter AGetter, TSetter ASetter)
    : FParent(&AParent),
      FName(std::move(AName)),
      FMemberKind(AMemberKind),
      FType(&AType),
      FGetter(std::move(AGetter)),
      FSetter(std::move(ASetter)) {}

TTypeKind TRttiMember::TypeKind() const { return FType->Kind(); }

void TRttiMember::AddAttribute(std::unique_ptr<TCustomAttribute> AAttribute) {
  if (AAttribute) FAttributes.push_back(std::move(AAttribute));
}

// An object goes to the object overload, which accepts descendants; a record must be exactly the
// declaring type, compared by pointer; any other kind of value throws.
TValue TRttiMember::GetValue(const TValue& AInstance) const {
  if (AInstance.IsObject()) return GetValue(AInstance.AsObject());
  if (!AInstance.IsRecord() || AInstance.TypeInfo() != FParent)
    throw EInvalidCast("Invalid class typecast");
  return GetValueAt(AInstance.RecordData());
}

TValue TRttiMember::GetValue(const rtl::TObject* AInstance) const {
  // ClassRef is null when the declaring type is a record or a foreign class type, so object access
  // to such a member always throws.
  const rtl::TClass* parent = FParent->ClassRef();
  if (!AInstance || !parent || !AInstance->InheritsFrom(*parent))
    throw EInvalidCast("Invalid class typecast");
  return GetValueAt(AInstance);
}

void TRttiMember::SetValue(rtl::TObject* AInstance, const TValue& AValue) const {
  const rtl::TClass* parent = FParent->ClassRef();
  if (!AInstance || !parent || !AInstance->InheritsFrom(*parent))
    throw EInvalidCast("Invalid class typecast");
  SetValueAt(AInstance, AValue);
}

// No type check here: the caller must pass an instance of the declaring type. Events, class
// references and procedures have no getter and throw.
TValue TRttiMember::GetValueAt(const void* AInstance) const {
  if (!FGetter) throw EInvalidCast("Member " + FName + " cannot be read");
  return FGetter(AInstance);
}

void TRttiMember::SetValueAt(void* AInstance, const TValue& AValue) const {
  if (!FSetter) throw EInvalidCast("Member " + FName + " cannot be written");
  FSetter(AInstance, AValue);
}

// ---------------------------------------------------------------------------------------------
// TTypeInfo

namespace {

// Counts the members registered in the process, so that member lists know when they are old.
std::atomic<uint64_t>& MemberGeneration() {
  // One counter for all types: a descendant's lists include its ancestors' members, so a
  // registration on any type must make every cached list stale.
  static std::atomic<uint64_t> generation{1};
  return generation;
}

}  // namespace

TTypeInfo::TTypeInfo(std::string AName, TTypeKind AKind) : FName(std::move(AName)), FKind(AKind) {}

// For example, a static array of three Integers gives "array[0..2] of Integer", and a count of 0
// gives "array of Integer". Name calls this only when FElementType is set.
std::string TTypeInfo::ElementTypeName() const {
  switch (FKind) {
    case tkDynArray:
      return "TArray<" + FElementType->Name() + ">";
    case tkArray:
      return FElementCount == 0
                 ? "array of " + FElementType->Name()
                 : "array[0.." + rtl::IntToStr(static_cast<int64_t>(FElementCount) - 1) +
                       "] of " + FElementType->Name();
    case tkSet:
      return "set of " + FElementType->Name();
    default:
      return FName;
  }
}

// Sets and floats are not ordinal.
bool TTypeInfo::IsOrdinal() const {
  return FKind == tkInteger || FKind == tkChar || FKind == tkWChar || FKind == tkBoolean || FKind == tkEnumeration;
}

// Goes through ClassTypeInfo, which may create the parent's type information on first request.
const TTypeInfo* TTypeInfo::ParentType() const {
  if (!FClass || !FClass->Parent) return nullptr;
  return &ClassTypeInfo(*FClass->Parent);
}

// Records and built-in types have no metaclass, so they inherit only from themselves.
bool TTypeInfo::InheritsFrom(const TTypeInfo& AType) const {
  if (this == &AType) return true;
  return FClass && AType.FClass && FClass->InheritsFrom(*AType.FClass);
}

// Binary search relies on AddEnumValue keeping FEnumValues sorted. With names only for 0 and 2,
// EnumName(1) returns "1".
std::string TTypeInfo::EnumName(int64_t AOrdinal) const {
  auto it = std::lower_bound(FEnumValues.begin(), FEnumValues.end(), AOrdinal,
                             [](const auto& AEntry, int64_t AKey) { return AEntry.first < AKey; });
  if (it != FEnumValues.end() && it->first == AOrdinal) return it->second;
  return rtl::IntToStr(AOrdinal);
}

// A linear scan in ordinal order, so when two ordinals share a name, ignoring case, the lower
// ordinal wins.
std::optional<int64_t> TTypeInfo::EnumValue(std::string_view AName) const {
  for (const auto& [ordinal, name] : FEnumValues)
    if (rtl::SameText(name, AName)) return ordinal;
  return std::nullopt;
}

void TTypeInfo::SetElementType(const TTypeInfo* AType, size_t ACount) {
  FElementType = AType;
  FElementCount = ACount;
}

// Inserting at the lower bound keeps the list sorted, and a repeated ordinal is renamed rather
// than added. Adding 5 and then 2 gives MinValue 2 and MaxValue 5; before any value, the range is
// 0..-1, which is empty.
void TTypeInfo::AddEnumValue(int64_t AOrdinal, std::string AName) {
  auto it = std::lower_bound(FEnumValues.begin(), FEnumValues.end(), AOrdinal,
                             [](const auto& AEntry, int64_t AKey) { return AEntry.first < AKey; });
  if (it != FEnumValues.end() && it->first == AOrdinal)
    it->second = std::move(AName);
  else
    FEnumValues.insert(it, {AOrdinal, std::move(AName)});
  FMinValue = FEnumValues.front().first;
  FMaxValue = FEnumValues.back().first;
}

void TTypeInfo::AddAttribute(std::unique_ptr<TCustomAttribute> AAttribute) {
  if (AAttribute) FAttributes.push_back(std::move(AAttribute));
}

// The reference stays valid as FMembers grows, because each member lives in its own unique_ptr.
TRttiMember& TTypeInfo::AddMember(std::unique_ptr<TRttiMember> AMember) {
  FMembers.push_back(std::move(AMember));
  MemberGeneration().fetch_add(1, std::memory_order_release);
  return *FMembers.back();
}

// The fast path takes no lock while the cached generation matches. After taking the mutex, which
// all types share, the check is repeated because another thread may have built the lists
// meanwhile. Replaced lists go to FOldMemberLists and are never freed, so references returned
// earlier stay valid; each rebuild adds one more list to that store.
const TTypeInfo::TMemberLists& TTypeInfo::MemberLists() const {
  const uint64_t generation = MemberGeneration().load(std::memory_order_acquire);
  const TMemberLists* lists = FMemberLists.load(std::memory_order_acquire);
  if (lists && lists->Generation == generation) return *lists;
  static std::mutex guard;
  std::lock_guard lock(guard);
  lists = FMemberLists.load(std::memory_order_relaxed);
  if (lists && lists->Generation == generation) return *lists;
  auto fresh = std::make_unique<const TMemberLists>(
      TMemberLists{generation, CollectMembers(mkProperty), CollectMembers(mkField)});
  lists = fresh.get();
  FOldMemberLists.push_back(std::move(fresh));
  FMemberLists.store(lists, std::memory_order_release);
  return *lists;
}

// Walks from this type up through ParentType, so the type's own members come first; a record has
// no parent and lists only its own.
std::vector<const TRttiMember*> TTypeInfo::CollectMembers(TMemberKind AKind) const {
  std::vector<const TRttiMember*> result;
  for (const TTypeInfo* type = this; type; type = type->ParentType())
    for (const auto& member : type->FMembers)
      if (member->MemberKind() == AKind) result.push_back(member.get());
  return result;
}

const std::vector<const TRttiMember*>& TTypeInfo::GetProperties() const { return MemberLists().Properties; }

const std::vector<const TRttiMember*>& TTypeInfo::GetFields() const { return MemberLists().Fields; }

// The chain is walked from the base down. A redeclared name replaces its entry in place: if the
// base has Name and Tag and a descendant redeclares tag and adds Color, the result is Name, tag
// (descendant), Color.
std::vector<const TRttiMember*> TTypeInfo::GetPublishedProperties() const {
  std::vector<const TTypeInfo*> chain;
  for (const TTypeInfo* type = this; type; type = type->ParentType()) chain.push_back(type);
  std::vector<const TRttiMember*> result;
  for (auto type = chain.rbegin(); type != chain.rend(); ++type)
    for (const auto& member : (*type)->FMembers) {
      if (member->MemberKind() != mkProperty || member->Visibility() != mvPublished) continue;
      auto same = std::find_if(result.begin(), result.end(), [&](const TRttiMember* AKnown) {
        return rtl::SameText(AKnown->Name(), member->Name());
      });
      if (same != result.end())
        *same = member.get();
      else
        result.push_back(member.get());
    }
  return result;
}

// Returns the first match in GetProperties order, so a descendant's declaration hides an
// ancestor's.
const TRttiMember* TTypeInfo::FindProperty(std::string_view AName) const {
  for (const TRttiMember* member : GetProperties())
    if (rtl::SameText(member->Name(), AName)) return member;
  return nullptr;
}

const TRttiMember* TTypeInfo::FindField(std::string_view AName) const {
  for (const TRttiMember* member : GetFields())
    if (rtl::SameText(member->Name(), AName)) return member;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Registries. Never freed: objects that log while the program ends may still ask.

namespace {

template <class Key>
class TTypeRegistry {
 public:
  // ACreate runs while FLock is held; std::mutex is not recursive, so ACreate must not ask the
  // same registry again.
  template <class Create>
  TTypeInfo& Get(const Key& AKey, Create ACreate) {
    std::lock_guard lock(FLock);
    auto it = FTypes.find(AKey);
    if (it == FTypes.end()) it = FTypes.emplace(AKey, ACreate()).first;
    return *it->second;
  }

 private:
  std::mutex FLock;
  // std::less<> is a transparent comparator, so lookups may use a type other than Key.
  std::map<Key, std::unique_ptr<TTypeInfo>, std::less<>> FTypes;
};

TTypeRegistry<const rtl::TClass*>& ClassRegistry() {
  // Allocated on the heap and never deleted, so no destructor runs while the program ends.
  static auto* registry = new TTypeRegistry<const rtl::TClass*>;
  return *registry;
}

TTypeRegistry<std::string>& NamedRegistry() {
  static auto* registry = new TTypeRegistry<std::string>;
  return *registry;
}

}  // namespace

TTypeInfo& ClassTypeInfo(const rtl::TClass& AClass) {
  return ClassRegistry().Get(&AClass, [&] {
    auto type = std::make_unique<TTypeInfo>(std::string(AClass.Name), tkClass);
    type->SetClassRef(&AClass);
    detail::DescribeRtlClass(*type);
    return type;
  });
}

// __cxa_demangle returns a buffer allocated with malloc, which std::free releases. On a nonzero
// status, the mangled name is returned.
std::string DemangledName(const std::type_info& AType) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(AType.name());
}

namespace detail {

// The first call for a name fixes its kind; a later call with the same name but another kind
// returns the earlier type.
const TTypeInfo& BuiltinType(TTypeKind AKind, std::string_view AName) {
  return NamedRegistry().Get(std::string(AName), [&] {
    auto type = std::make_unique<TTypeInfo>(std::string(AName), AKind);
    type->SetRegistered();
    return type;
  });
}

// Sizes map 1→0, 2→1, 4→2, and any other size to 3; for example, int16_t becomes "SmallInt".
const TTypeInfo& BuiltinInteger(size_t ASize, bool ASigned) {
  static constexpr std::string_view signedNames[] = {"ShortInt", "SmallInt", "Integer", "Int64"};
  static constexpr std::string_view unsignedNames[] = {"Byte", "Word", "Cardinal", "UInt64"};
  const size_t index = ASize == 1 ? 0 : ASize == 2 ? 1 : ASize == 4 ? 2 : 3;
  const std::string_view name = ASigned ? signedNames[index] : unsignedNames[index];
  return NamedRegistry().Get(std::string(name), [&] {
    auto type = std::make_unique<TTypeInfo>(std::string(name), tkInteger);
    type->SetOrdinalSize(ASize, !ASigned);
    type->SetRegistered();
    return type;
  });
}

// The "class " prefix on the key keeps a foreign class named like a built-in type apart from it.
// The type gets no ClassRef, so InheritsFrom holds only for itself.
const TTypeInfo& ForeignClassType(std::string_view AName) {
  return NamedRegistry().Get("class " + std::string(AName), [&] {
    auto type = std::make_unique<TTypeInfo>(std::string(AName), tkClass);
    type->SetRegistered();
    return type;
  });
}

}  // namespace detail

}  // namespace rtti
