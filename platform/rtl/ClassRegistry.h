#pragma once
// The process-wide class registry: classes found by name, as configurations and form loading
// need to re-create objects from a stored class name. Names compare ignoring ASCII case. Safe to
// use from any thread.
#include <concepts>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/rtl/Object.h"

namespace rtl {

class TComponent;

// Makes a new object of the registered class; a component is made without owner.
using TObjectFactory = std::function<std::unique_ptr<TObject>()>;

// Registers AClass under its name. Registering the same class again keeps the first entry; a
// different class of the same name raises EFilerError "A class named X already exists".
void RegisterClass(const TClass& AClass, TObjectFactory AFactory = {});
// Registers T, with a factory when T can be made from nothing or from an owner component.
template <class T>
  requires std::derived_from<T, TObject>
void RegisterClass();
void UnRegisterClass(const TClass& AClass);

// The class registered under that name, or nullptr.
const TClass* GetClass(std::string_view AClassName);
// The class registered under that name; EClassNotFound "Class X not found" when none is.
const TClass& FindClass(std::string_view AClassName);
// A new object of a registered class; nullptr when the class is not registered or has no factory.
std::unique_ptr<TObject> CreateRegisteredObject(const TClass& AClass);

template <class T>
  requires std::derived_from<T, TObject>
void RegisterClass() {
  if constexpr (std::is_constructible_v<T, TComponent*>)
    RegisterClass(T::StaticClass(), [] { return std::unique_ptr<TObject>(new T(nullptr)); });
  else if constexpr (std::is_default_constructible_v<T>)
    RegisterClass(T::StaticClass(), [] { return std::unique_ptr<TObject>(new T()); });
  else
    RegisterClass(T::StaticClass());
}

}  // namespace rtl
