#pragma once
// Type information for C++ host types: what a typed value needs to know about its type, and the
// members, visibilities and attributes of classes and records, which C++ cannot tell at run
// time. Every type has one TTypeInfo: built-in types describe themselves, enumerations, records
// and classes are registered by the host, one line per member:
//
//   rtti::RegisterClass<TShape>()
//       .Property("Width", &TShape::Width, &TShape::SetWidth, rtti::mvPublished, rtti::Default(10))
//       .Field("FArea", &TShape::FArea, rtti::mvPrivate);
//
// Class information is kept by metaclass (const rtl::TClass*), so an object's members are found
// from its run-time class. Register types before several threads read them (at start-up).
#include <algorithm>
#include <array>
#include <atomic>
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Export.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Set.h"
#include "platform/rtti/Value.h"

namespace rtti {

class TTypeInfo;

// The kind of a type, as member tests and streaming ask for it.
enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,      // all widths, signed and unsigned
  tkChar,         // a byte (char)
  tkWChar,        // a UTF-16 unit (char16_t)
  tkBoolean,
  tkEnumeration,
  tkFloat,        // Single, Double, Extended
  tkDateTime,
  tkString,
  tkSet,
  tkClass,        // an object reference
  tkRecord,
  tkArray,        // static array
  tkDynArray,     // dynamic array
  tkPointer,
  tkMethod,       // an event (method pointer)
  tkInterface,
  tkClassRef,
  tkProcedure
};

// C++ cannot see access, so the host states the visibility of every member it registers.
enum TMemberVisibility : uint8_t { mvPrivate, mvProtected, mvPublic, mvPublished };

enum TMemberKind : uint8_t { mkField, mkProperty };

// Base of every attribute attached to a type or member; the type information owns them.
class TCustomAttribute : public rtl::TObject {
  QUV_CLASS(TCustomAttribute, rtl::TObject)
};

using TAttributeList = std::vector<std::unique_ptr<TCustomAttribute>>;

// One field or property of a class or record.
class TRttiMember {
 public:
  using TGetter = std::function<TValue(const void* AInstance)>;
  using TSetter = std::function<void(void* AInstance, const TValue& AValue)>;

  TRttiMember(const TTypeInfo& AParent, std::string AName, TMemberKind AMemberKind,
              const TTypeInfo& AType, TGetter AGetter, TSetter ASetter);

  const std::string& Name() const { return FName; }
  TMemberKind MemberKind() const { return FMemberKind; }
  TMemberVisibility Visibility() const { return FVisibility; }
  const TTypeInfo& Parent() const { return *FParent; }  // the declaring class or record
  const TTypeInfo& MemberType() const { return *FType; }
  TTypeKind TypeKind() const;
  bool IsReadable() const { return static_cast<bool>(FGetter); }
  bool IsWritable() const { return static_cast<bool>(FSetter); }

  const TAttributeList& Attributes() const { return FAttributes; }
  bool HasAttributes() const { return !FAttributes.empty(); }
  // The first attribute of class A (or a descendant), nullptr when there is none.
  template <class A>
  const A* FindAttribute() const;

  // The declared default of an ordinal property; a property without one is always stored.
  bool HasDefault() const { return FDefault.has_value(); }
  int64_t Default() const { return FDefault.value_or(0); }
  // False for a published property that is never written to a stream (a component's Name).
  bool IsStored() const { return FStored; }

  // Reads the member of an object or record held by AInstance; EInvalidCast when AInstance is
  // not of the member's class or record type, or the member cannot be read.
  TValue GetValue(const TValue& AInstance) const;
  TValue GetValue(const rtl::TObject* AInstance) const;
  // Writes through the setter, with the class's side effects; EInvalidCast when the member
  // cannot be written or AValue does not convert to the member's type.
  void SetValue(rtl::TObject* AInstance, const TValue& AValue) const;
  // The same on a raw instance: the TObject* of an object or the address of a record.
  TValue GetValueAt(const void* AInstance) const;
  void SetValueAt(void* AInstance, const TValue& AValue) const;

  // Used by the builders below.
  void SetVisibility(TMemberVisibility AVisibility) { FVisibility = AVisibility; }
  void AddAttribute(std::unique_ptr<TCustomAttribute> AAttribute);
  void SetDefault(int64_t ADefault) { FDefault = ADefault; }
  void SetStored(bool AStored) { FStored = AStored; }

 private:
  const TTypeInfo* FParent;
  std::string FName;
  TMemberKind FMemberKind;
  TMemberVisibility FVisibility = mvPublic;
  const TTypeInfo* FType;
  TGetter FGetter;
  TSetter FSetter;
  TAttributeList FAttributes;
  std::optional<int64_t> FDefault;
  bool FStored = true;
};

// Operations a type-erased array offers its typed value.
struct TArrayOps {
  size_t (*Length)(const void* AData);
  TValue (*Element)(const void* AData, size_t AIndex);
};

class TTypeInfo {
 public:
  TTypeInfo(std::string AName, TTypeKind AKind);
  TTypeInfo(const TTypeInfo&) = delete;
  TTypeInfo& operator=(const TTypeInfo&) = delete;

  // Arrays and sets without a registered name are named after their element type.
  std::string Name() const { return !FName.empty() || !FElementType ? FName : ElementTypeName(); }
  TTypeKind Kind() const { return FKind; }
  bool IsOrdinal() const;
  // Integers: size in bytes and sign.
  size_t OrdSize() const { return FOrdSize; }
  bool IsUnsigned() const { return FUnsigned; }
  // True once the host registered the type (built-in types count as registered).
  bool IsRegistered() const { return FRegistered; }

  // Classes: the metaclass, and the type information of the parent class.
  const rtl::TClass* ClassRef() const { return FClass; }
  const TTypeInfo* ParentType() const;
  bool InheritsFrom(const TTypeInfo& AType) const;

  // Enumerations: value names by ordinal. EnumName gives the ordinal's digits when the value
  // has no name; EnumValue compares names ignoring ASCII case.
  std::string EnumName(int64_t AOrdinal) const;
  std::optional<int64_t> EnumValue(std::string_view AName) const;
  int64_t MinValue() const { return FMinValue; }
  int64_t MaxValue() const { return FMaxValue; }

  // Sets and arrays: the element type; static arrays: the element count.
  const TTypeInfo* ElementType() const { return FElementType; }
  size_t ElementCount() const { return FElementCount; }
  const TArrayOps* ArrayOps() const { return FArrayOps; }

  // Attributes of the type itself, in registration order.
  const TAttributeList& Attributes() const { return FAttributes; }

  // Members registered for this type itself, in declaration order.
  const std::vector<std::unique_ptr<TRttiMember>>& DeclaredMembers() const { return FMembers; }
  // Properties and fields: the type's own first, then those of each ancestor, each in
  // declaration order (the order in which objects and records are logged).
  // Both lists are made once (again after a registration) and shared by every reader.
  const std::vector<const TRttiMember*>& GetProperties() const;
  const std::vector<const TRttiMember*>& GetFields() const;
  // Published properties in saving order: those of the base class first, in declaration order;
  // a property redeclared in a descendant keeps its base position and takes the descendant's
  // declaration.
  std::vector<const TRttiMember*> GetPublishedProperties() const;
  // Own first, then ancestors; names compared ignoring ASCII case.
  const TRttiMember* FindProperty(std::string_view AName) const;
  const TRttiMember* FindField(std::string_view AName) const;

  // Used by the registration below.
  void SetName(std::string AName) { FName = std::move(AName); }
  void SetRegistered() { FRegistered = true; }
  void SetClassRef(const rtl::TClass* AClass) { FClass = AClass; }
  void SetOrdinalSize(size_t ASize, bool AUnsigned) {
    FOrdSize = ASize;
    FUnsigned = AUnsigned;
  }
  void SetElementType(const TTypeInfo* AType, size_t ACount = 0);
  void SetArrayOps(const TArrayOps* AOps) { FArrayOps = AOps; }
  void AddEnumValue(int64_t AOrdinal, std::string AName);
  void AddAttribute(std::unique_ptr<TCustomAttribute> AAttribute);
  TRttiMember& AddMember(std::unique_ptr<TRttiMember> AMember);

 private:
  // The two member lists as they were after the registration numbered Generation.
  struct TMemberLists {
    uint64_t Generation;
    std::vector<const TRttiMember*> Properties;
    std::vector<const TRttiMember*> Fields;
  };
  const TMemberLists& MemberLists() const;
  std::vector<const TRttiMember*> CollectMembers(TMemberKind AKind) const;
  // The name of an array or set without a registered name.
  std::string ElementTypeName() const;

  std::string FName;
  TTypeKind FKind;
  bool FRegistered = false;
  size_t FOrdSize = 0;
  bool FUnsigned = false;
  const rtl::TClass* FClass = nullptr;
  const TTypeInfo* FElementType = nullptr;
  size_t FElementCount = 0;
  const TArrayOps* FArrayOps = nullptr;
  std::vector<std::pair<int64_t, std::string>> FEnumValues;  // sorted by ordinal
  int64_t FMinValue = 0;
  int64_t FMaxValue = -1;
  TAttributeList FAttributes;
  std::vector<std::unique_ptr<TRttiMember>> FMembers;
  mutable std::atomic<const TMemberLists*> FMemberLists{nullptr};
  // Earlier lists stay: a reader may still walk one.
  mutable std::vector<std::unique_ptr<const TMemberLists>> FOldMemberLists;
};

// The type information of a class, by metaclass; created (unregistered, without members) the
// first time a class is asked for, so a class registered later fills in the same object.
TTypeInfo& ClassTypeInfo(const rtl::TClass& AClass);

// The readable name of a C++ type (the demangled name of typeid).
std::string DemangledName(const std::type_info& AType);

// Records are structs that a host marks with QUV_RECORD(T) (at global scope); only marked types
// become record values, so no other class converts to a typed value by accident.
template <class T>
struct TIsRecord : std::false_type {};

#define QUV_RECORD(T)                                  \
  template <>                                          \
  struct rtti::TIsRecord<T> : std::true_type {};

namespace detail {

template <class T>
struct TIsVector : std::false_type {};
template <class T, class A>
struct TIsVector<std::vector<T, A>> : std::true_type {};
template <class T>
struct TIsStdArray : std::false_type {};
template <class T, size_t N>
struct TIsStdArray<std::array<T, N>> : std::true_type {};
template <class T>
struct TIsSet : std::false_type {};
template <class E>
struct TIsSet<rtl::TSet<E>> : std::true_type {
  using Element = E;
};
template <class T>
struct TIsFunction : std::false_type {};
template <class F>
struct TIsFunction<std::function<F>> : std::true_type {};

const TTypeInfo& BuiltinInteger(size_t ASize, bool ASigned);
const TTypeInfo& BuiltinType(TTypeKind AKind, std::string_view AName);  // one per name
// The class of an exception that is no TObject, by its demangled name.
const TTypeInfo& ForeignClassType(std::string_view AName);

// Exported from every library that makes one, so that a process holds one per type.
template <class T>
QUV_EXPORT TTypeInfo& MakeTypeInfo();

}  // namespace detail

// The type information of T: built-in types, registered enumerations, records and sets,
// std::vector<T> (dynamic arrays), std::array<T, N> and T[N] (static arrays), and TObject
// descendants (as pointers or as the class itself).
template <class T>
const TTypeInfo& TypeInfoOf();

// ---------------------------------------------------------------------------------------------
// Registration

// A declared default: rtti::Default(10), rtti::Default(tsomDateTime), rtti::Default(true).
struct TDefaultValue {
  int64_t Value;
};
template <class T>
  requires std::integral<T> || std::is_enum_v<T>
TDefaultValue Default(T AValue) {
  return {static_cast<int64_t>(AValue)};
}

// rtti::Stored(false): the property is never written to a stream.
struct TStoredFlag {
  bool Value;
};
inline TStoredFlag Stored(bool AStored) { return {AStored}; }

// Creates an attribute for a registration: rtti::Attribute<TMyValidation>(args...).
template <class A, class... Args>
  requires std::derived_from<A, TCustomAttribute>
std::unique_ptr<TCustomAttribute> Attribute(Args&&... AArgs) {
  return std::make_unique<A>(std::forward<Args>(AArgs)...);
}

// What may follow a member's getter and setter: its visibility, attributes, default and
// stored flag.
template <class O>
concept TMemberOption = std::same_as<std::remove_cvref_t<O>, TMemberVisibility> ||
                        std::same_as<std::remove_cvref_t<O>, TDefaultValue> ||
                        std::same_as<std::remove_cvref_t<O>, TStoredFlag> ||
                        std::same_as<std::remove_cvref_t<O>, std::unique_ptr<TCustomAttribute>>;

// Adds the members of class or record T. A getter is a data member pointer, a const method
// or a callable taking const T&; a setter is a data member pointer, a method taking the value
// or a callable taking (T&, value). Without a visibility a member is public.
template <class T>
class TTypeBuilder {
 public:
  explicit TTypeBuilder(TTypeInfo& AType) : FType(AType) {}

  // A field reads and writes the data member (of T or of one of its bases).
  template <class C, class M, class... O>
    requires std::derived_from<T, C> && std::is_member_object_pointer_v<M C::*> &&
             (TMemberOption<O> && ...)
  TTypeBuilder& Field(std::string_view AName, M C::*AField, O&&... AOptions);
  // A read-only property.
  template <class G, class... O>
    requires(TMemberOption<O> && ...)
  TTypeBuilder& Property(std::string_view AName, G AGetter, O&&... AOptions);
  // A read-write property.
  template <class G, class S, class... O>
    requires(!TMemberOption<S>) && (TMemberOption<O> && ...)
  TTypeBuilder& Property(std::string_view AName, G AGetter, S ASetter, O&&... AOptions);
  // An event: listed with kind tkMethod, never read as a value.
  template <class... O>
    requires(TMemberOption<O> && ...)
  TTypeBuilder& Event(std::string_view AName, O&&... AOptions);
  // An attribute of the type itself.
  TTypeBuilder& TypeAttribute(std::unique_ptr<TCustomAttribute> AAttribute);

  TTypeInfo& Type() const { return FType; }

 private:
  template <class... O>
  TTypeBuilder& Add(std::string_view AName, TMemberKind AKind, const TTypeInfo& AValueType,
                    TRttiMember::TGetter AGetter, TRttiMember::TSetter ASetter, O&&... AOptions);

  TTypeInfo& FType;
};

// Registers class T (a TObject descendant with QUV_CLASS) under its metaclass.
template <class T>
  requires std::derived_from<T, rtl::TObject>
TTypeBuilder<T> RegisterClass();

// Registers record T (marked with QUV_RECORD) under the name the logger shows.
template <class T>
  requires TIsRecord<T>::value
TTypeBuilder<T> RegisterRecord(std::string_view AName);

// Registers enumeration E: its type name and its value names. The list form names the
// ordinals 0, 1, 2, ... in order; Value names one value.
template <class E>
  requires std::is_enum_v<E>
class TEnumBuilder {
 public:
  explicit TEnumBuilder(TTypeInfo& AType) : FType(AType) {}
  TEnumBuilder& Value(E AValue, std::string_view AName) {
    FType.AddEnumValue(static_cast<int64_t>(AValue), std::string(AName));
    return *this;
  }

 private:
  TTypeInfo& FType;
};

template <class E>
  requires std::is_enum_v<E>
TEnumBuilder<E> RegisterEnum(std::string_view AName);
template <class E>
  requires std::is_enum_v<E>
void RegisterEnum(std::string_view AName, std::initializer_list<std::string_view> ANames);

// Names the set type rtl::TSet<E> (for example "TQUVLoggerOutputs").
template <class S>
  requires detail::TIsSet<S>::value
void RegisterSet(std::string_view AName);

}  // namespace rtti

// ---------------------------------------------------------------------------------------------
// Template definitions

namespace rtti {
namespace detail {

template <class T>
struct TMethodArg;
template <class R, class C, class A>
struct TMethodArg<R (C::*)(A)> {
  using Type = std::remove_cvref_t<A>;
};
template <class R, class C, class A>
struct TMethodArg<R (C::*)(A) noexcept> {
  using Type = std::remove_cvref_t<A>;
};

// A class instance travels as its TObject*, a record as its own address.
template <class T>
const T& InstanceOf(const void* AInstance) {
  if constexpr (std::derived_from<T, rtl::TObject>)
    return static_cast<const T&>(*static_cast<const rtl::TObject*>(AInstance));
  else
    return *static_cast<const T*>(AInstance);
}
template <class T>
T& InstanceOf(void* AInstance) {
  if constexpr (std::derived_from<T, rtl::TObject>)
    return static_cast<T&>(*static_cast<rtl::TObject*>(AInstance));
  else
    return *static_cast<T*>(AInstance);
}

template <class V, class E>
struct TArrayOpsOf {
  static size_t Length(const void* AData) { return static_cast<const V*>(AData)->size(); }
  static TValue Element(const void* AData, size_t AIndex) {
    return TValue((*static_cast<const V*>(AData))[AIndex]);
  }
  static constexpr TArrayOps Ops{&Length, &Element};
};

// Type information is never freed: objects that log while the program ends may still ask.
template <class T>
QUV_EXPORT TTypeInfo& MakeTypeInfo() {
  static TTypeInfo& info = []() -> TTypeInfo& {
    if constexpr (std::is_enum_v<T>) {
      return *new TTypeInfo(DemangledName(typeid(T)), tkEnumeration);
    } else if constexpr (TIsSet<T>::value) {
      auto* type = new TTypeInfo("", tkSet);
      type->SetElementType(&TypeInfoOf<typename TIsSet<T>::Element>());
      return *type;
    } else if constexpr (TIsVector<T>::value || TIsStdArray<T>::value) {
      using E = typename T::value_type;
      auto* type = new TTypeInfo("", TIsVector<T>::value ? tkDynArray : tkArray);
      if constexpr (TIsStdArray<T>::value)
        type->SetElementType(&TypeInfoOf<E>(), std::tuple_size_v<T>);
      else
        type->SetElementType(&TypeInfoOf<E>());
      type->SetArrayOps(&TArrayOpsOf<T, E>::Ops);
      return *type;
    } else {
      static_assert(TIsRecord<T>::value, "a struct becomes a typed value once marked QUV_RECORD");
      return *new TTypeInfo(DemangledName(typeid(T)), tkRecord);
    }
  }();
  return info;
}

template <class T>
TTypeInfo& ClassInfoOf() {
  static_assert(std::is_same_v<decltype(&T::ClassType), const rtl::TClass& (T::*)() const>,
                "the class declares no metaclass: add QUV_CLASS(Self, Parent)");
  static TTypeInfo& info = ClassTypeInfo(T::StaticClass());
  return info;
}

template <class T>
concept TStringLike = std::same_as<T, std::string> || std::same_as<T, std::string_view> ||
                      std::same_as<T, const char*> || std::same_as<T, char*>;

template <class T>
struct TIsSmartPointer : std::false_type {};
template <class T, class D>
struct TIsSmartPointer<std::unique_ptr<T, D>> : std::true_type {
  using Element = T;
};
template <class T>
struct TIsSmartPointer<std::shared_ptr<T>> : std::true_type {
  using Element = T;
};

// Whether TValue::AsType<T> converts to T, so that a data member of type T gets a setter.
template <class T>
consteval bool FromValue() {
  using U = std::remove_cv_t<T>;
  if constexpr (TIsVector<U>::value || TIsStdArray<U>::value)
    return FromValue<typename U::value_type>();
  else if constexpr (std::is_pointer_v<U>)
    return std::derived_from<std::remove_cv_t<std::remove_pointer_t<U>>, rtl::TObject>;
  else
    return std::same_as<U, TValue> || std::same_as<U, bool> || std::same_as<U, char> || std::same_as<U, char16_t> ||
           TIntegerType<U> || std::is_floating_point_v<U> || std::same_as<U, std::string> ||
           std::same_as<U, rtl::TDateTime> || std::is_enum_v<U> || TIsSet<U>::value ||
           TIsRecord<U>::value;
}

}  // namespace detail

template <class T>
const TTypeInfo& TypeInfoOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::same_as<U, bool>) {
    static const TTypeInfo& info = detail::BuiltinType(tkBoolean, "Boolean");
    return info;
  } else if constexpr (std::same_as<U, char>) {
    static const TTypeInfo& info = detail::BuiltinType(tkChar, "Char");
    return info;
  } else if constexpr (std::same_as<U, char16_t>) {
    static const TTypeInfo& info = detail::BuiltinType(tkWChar, "WideChar");
    return info;
  } else if constexpr (TIntegerType<U>) {
    static const TTypeInfo& info = detail::BuiltinInteger(sizeof(U), std::is_signed_v<U>);
    return info;
  } else if constexpr (std::same_as<U, float>) {
    static const TTypeInfo& info = detail::BuiltinType(tkFloat, "Single");
    return info;
  } else if constexpr (std::same_as<U, double>) {
    static const TTypeInfo& info = detail::BuiltinType(tkFloat, "Double");
    return info;
  } else if constexpr (std::same_as<U, long double>) {
    static const TTypeInfo& info = detail::BuiltinType(tkFloat, "Extended");
    return info;
  } else if constexpr (detail::TStringLike<U>) {
    static const TTypeInfo& info = detail::BuiltinType(tkString, "string");
    return info;
  } else if constexpr (std::same_as<U, rtl::TDateTime>) {
    static const TTypeInfo& info = detail::BuiltinType(tkDateTime, "TDateTime");
    return info;
  } else if constexpr (std::same_as<U, TValue>) {
    // A typed value is a record of its own; the value read carries its real type.
    static const TTypeInfo& info = detail::BuiltinType(tkRecord, "TValue");
    return info;
  } else if constexpr (std::is_pointer_v<U> &&
                       std::derived_from<std::remove_cv_t<std::remove_pointer_t<U>>,
                                         rtl::TObject>) {
    return detail::ClassInfoOf<std::remove_cv_t<std::remove_pointer_t<U>>>();
  } else if constexpr (std::derived_from<U, rtl::TObject>) {
    return detail::ClassInfoOf<U>();
  } else if constexpr (detail::TIsSmartPointer<U>::value) {
    return TypeInfoOf<typename detail::TIsSmartPointer<U>::Element*>();
  } else if constexpr (detail::TIsFunction<U>::value) {
    static const TTypeInfo& info = detail::BuiltinType(tkMethod, "TMethod");
    return info;
  } else if constexpr (std::same_as<U, const rtl::TClass*>) {
    static const TTypeInfo& info = detail::BuiltinType(tkClassRef, "TClass");
    return info;
  } else if constexpr (std::is_pointer_v<U> && std::is_function_v<std::remove_pointer_t<U>>) {
    static const TTypeInfo& info = detail::BuiltinType(tkProcedure, "TProcedure");
    return info;
  } else if constexpr (std::is_pointer_v<U>) {
    static const TTypeInfo& info = detail::BuiltinType(tkPointer, "Pointer");
    return info;
  } else if constexpr (std::is_array_v<U>) {
    return TypeInfoOf<std::array<std::remove_cv_t<std::remove_extent_t<U>>, std::extent_v<U>>>();
  } else {
    return detail::MakeTypeInfo<U>();
  }
}

template <class A>
const A* TRttiMember::FindAttribute() const {
  for (const auto& a : FAttributes)
    if (const auto* found = dynamic_cast<const A*>(a.get())) return found;
  return nullptr;
}

template <class T>
T TValue::AsType() const {
  using U = std::remove_cv_t<T>;
  if constexpr (std::same_as<U, TValue>) {
    return *this;
  } else if constexpr (std::same_as<U, bool>) {
    return AsBoolean();
  } else if constexpr (std::same_as<U, char>) {
    // A UTF-16 unit above 255 is no byte.
    if (FKind != vkChar || AsOrdinal() > 0xFF) InvalidCast();
    return static_cast<char>(AsOrdinal());
  } else if constexpr (std::same_as<U, char16_t>) {
    // A byte reads as the unit of the same number.
    if (FKind != vkChar) InvalidCast();
    return static_cast<char16_t>(AsOrdinal());
  } else if constexpr (TIntegerType<U>) {
    if (FKind != vkInteger) InvalidCast();
    if constexpr (std::is_signed_v<U>) {
      if (!FitsInt64()) InvalidCast();
      const int64_t v = AsInt64();
      if (!std::in_range<U>(v)) InvalidCast();
      return static_cast<U>(v);
    } else {
      if (!FitsUInt64()) InvalidCast();
      const uint64_t v = AsUInt64();
      if (!std::in_range<U>(v)) InvalidCast();
      return static_cast<U>(v);
    }
  } else if constexpr (std::is_floating_point_v<U>) {
    if (!IsNumber()) InvalidCast();
    return static_cast<U>(AsExtended());
  } else if constexpr (std::same_as<U, std::string>) {
    return AsString();
  } else if constexpr (std::same_as<U, rtl::TDateTime>) {
    return AsDateTime();
  } else if constexpr (std::is_enum_v<U>) {
    if (FKind != vkEnumeration || FType != &TypeInfoOf<U>()) InvalidCast();
    return static_cast<U>(std::get<int64_t>(FData));
  } else if constexpr (detail::TIsSet<U>::value) {
    if (FKind != vkSet || FType != &TypeInfoOf<U>()) InvalidCast();
    return U::FromBits(std::get<uint64_t>(FData));
  } else if constexpr (std::is_pointer_v<U> &&
                       std::derived_from<std::remove_cv_t<std::remove_pointer_t<U>>,
                                         rtl::TObject>) {
    rtl::TObject* object = AsObject();
    if (!object) return nullptr;
    auto* result = dynamic_cast<U>(object);
    if (!result) InvalidCast();
    return result;
  } else if constexpr (TIsRecord<U>::value) {
    if (FKind != vkRecord || FType != &TypeInfoOf<U>()) InvalidCast();
    return *static_cast<const U*>(RecordData());
  } else if constexpr (detail::TIsVector<U>::value) {
    if (!IsArray()) InvalidCast();
    U result;
    result.reserve(ArrayLength());
    for (size_t i = 0; i < ArrayLength(); ++i)
      result.push_back(ArrayElement(i).AsType<typename U::value_type>());
    return result;
  } else if constexpr (detail::TIsStdArray<U>::value) {
    if (!IsArray() || ArrayLength() != std::tuple_size_v<U>) InvalidCast();
    U result;
    for (size_t i = 0; i < result.size(); ++i)
      result[i] = ArrayElement(i).AsType<typename U::value_type>();
    return result;
  } else {
    static_assert(detail::FromValue<U>(), "no conversion from a typed value to this type");
  }
}

template <class T>
template <class... O>
TTypeBuilder<T>& TTypeBuilder<T>::Add(std::string_view AName, TMemberKind AKind,
                                      const TTypeInfo& AValueType, TRttiMember::TGetter AGetter,
                                      TRttiMember::TSetter ASetter, O&&... AOptions) {
  TRttiMember& member = FType.AddMember(std::make_unique<TRttiMember>(
      FType, std::string(AName), AKind, AValueType, std::move(AGetter), std::move(ASetter)));
  [[maybe_unused]] auto apply = [&member]<class Option>(Option&& AOption) {
    using P = std::remove_cvref_t<Option>;
    if constexpr (std::same_as<P, TMemberVisibility>)
      member.SetVisibility(AOption);
    else if constexpr (std::same_as<P, TDefaultValue>)
      member.SetDefault(AOption.Value);
    else if constexpr (std::same_as<P, TStoredFlag>)
      member.SetStored(AOption.Value);
    else
      member.AddAttribute(std::move(AOption));
  };
  (apply(std::forward<O>(AOptions)), ...);
  return *this;
}

namespace detail {

template <class T, class G>
TRttiMember::TGetter MakeGetter(G AGetter) {
  using V = std::remove_cvref_t<std::invoke_result_t<G, const T&>>;
  if constexpr (TIsFunction<V>::value || std::same_as<V, const rtl::TClass*> ||
                (std::is_pointer_v<V> && std::is_function_v<std::remove_pointer_t<V>>)) {
    return {};  // events, class references and procedures are listed, not read
  } else {
    static_assert(std::is_constructible_v<TValue, const V&>,
                  "the member's type does not convert to a typed value");
    return [AGetter](const void* AInstance) -> TValue {
      return TValue(std::invoke(AGetter, InstanceOf<T>(AInstance)));
    };
  }
}

template <class T, class S>
TRttiMember::TSetter MakeSetter(S ASetter) {
  if constexpr (std::is_member_object_pointer_v<S>) {
    using M = std::remove_reference_t<decltype(std::declval<T&>().*ASetter)>;
    if constexpr (std::rank_v<M> == 1 && FromValue<std::remove_extent_t<M>>() &&
                  !std::is_const_v<std::remove_extent_t<M>>) {
      return [ASetter](void* AInstance, const TValue& AValue) {
        const auto items =
            AValue.AsType<std::array<std::remove_extent_t<M>, std::extent_v<M>>>();
        std::copy(items.begin(), items.end(), std::begin(InstanceOf<T>(AInstance).*ASetter));
      };
    } else if constexpr (std::is_const_v<M> || !FromValue<M>()) {
      return {};  // read-only: const, an event, an owning pointer or another unconvertible type
    } else {
      return [ASetter](void* AInstance, const TValue& AValue) {
        InstanceOf<T>(AInstance).*ASetter = AValue.AsType<M>();
      };
    }
  } else if constexpr (std::is_member_function_pointer_v<S>) {
    using A = typename TMethodArg<S>::Type;
    return [ASetter](void* AInstance, const TValue& AValue) {
      (InstanceOf<T>(AInstance).*ASetter)(AValue.AsType<A>());
    };
  } else {
    static_assert(std::is_invocable_v<S, T&, const TValue&>,
                  "a setter is a data member, a method taking the value or a callable taking "
                  "(T&, const TValue&)");
    return [ASetter](void* AInstance, const TValue& AValue) {
      std::invoke(ASetter, InstanceOf<T>(AInstance), AValue);
    };
  }
}

template <class T, class G>
const TTypeInfo& GetterType() {
  return TypeInfoOf<std::remove_cvref_t<std::invoke_result_t<G, const T&>>>();
}

}  // namespace detail

template <class T>
template <class C, class M, class... O>
  requires std::derived_from<T, C> && std::is_member_object_pointer_v<M C::*> &&
           (TMemberOption<O> && ...)
TTypeBuilder<T>& TTypeBuilder<T>::Field(std::string_view AName, M C::*AField,
                                        O&&... AOptions) {
  return Add(AName, mkField, TypeInfoOf<std::remove_cv_t<M>>(), detail::MakeGetter<T>(AField),
             detail::MakeSetter<T>(AField), std::forward<O>(AOptions)...);
}

template <class T>
template <class G, class... O>
  requires(TMemberOption<O> && ...)
TTypeBuilder<T>& TTypeBuilder<T>::Property(std::string_view AName, G AGetter,
                                           O&&... AOptions) {
  return Add(AName, mkProperty, detail::GetterType<T, G>(), detail::MakeGetter<T>(AGetter), {},
             std::forward<O>(AOptions)...);
}

template <class T>
template <class G, class S, class... O>
  requires(!TMemberOption<S>) && (TMemberOption<O> && ...)
TTypeBuilder<T>& TTypeBuilder<T>::Property(std::string_view AName, G AGetter, S ASetter,
                                           O&&... AOptions) {
  return Add(AName, mkProperty, detail::GetterType<T, G>(), detail::MakeGetter<T>(AGetter),
             detail::MakeSetter<T>(ASetter), std::forward<O>(AOptions)...);
}

template <class T>
template <class... O>
  requires(TMemberOption<O> && ...)
TTypeBuilder<T>& TTypeBuilder<T>::Event(std::string_view AName, O&&... AOptions) {
  return Add(AName, mkProperty, detail::BuiltinType(tkMethod, "TMethod"), {}, {},
             std::forward<O>(AOptions)...);
}

template <class T>
TTypeBuilder<T>& TTypeBuilder<T>::TypeAttribute(std::unique_ptr<TCustomAttribute> AAttribute) {
  FType.AddAttribute(std::move(AAttribute));
  return *this;
}

template <class T>
  requires std::derived_from<T, rtl::TObject>
TTypeBuilder<T> RegisterClass() {
  TTypeInfo& type = detail::ClassInfoOf<T>();
  type.SetRegistered();
  return TTypeBuilder<T>(type);
}

template <class T>
  requires TIsRecord<T>::value
TTypeBuilder<T> RegisterRecord(std::string_view AName) {
  TTypeInfo& type = detail::MakeTypeInfo<T>();
  type.SetName(std::string(AName));
  type.SetRegistered();
  return TTypeBuilder<T>(type);
}

template <class E>
  requires std::is_enum_v<E>
TEnumBuilder<E> RegisterEnum(std::string_view AName) {
  TTypeInfo& type = detail::MakeTypeInfo<E>();
  type.SetName(std::string(AName));
  type.SetRegistered();
  return TEnumBuilder<E>(type);
}

template <class E>
  requires std::is_enum_v<E>
void RegisterEnum(std::string_view AName, std::initializer_list<std::string_view> ANames) {
  TEnumBuilder<E> builder = RegisterEnum<E>(AName);
  int64_t ordinal = 0;
  for (std::string_view name : ANames) builder.Value(static_cast<E>(ordinal++), name);
}

template <class S>
  requires detail::TIsSet<S>::value
void RegisterSet(std::string_view AName) {
  TTypeInfo& type = detail::MakeTypeInfo<S>();
  type.SetName(std::string(AName));
  type.SetRegistered();
}

// Inline with the other reads a log entry makes of its value.
inline std::string TValue::TypeName() const {
  if (FKind == vkEmpty) return {};
  if (FException) return FException->ClassName;
  if (const auto* object = std::get_if<const rtl::TObject*>(&FData); object && *object)
    return (*object)->ClassName();
  return FType->Name();
}

}  // namespace rtti
