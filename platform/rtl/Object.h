#pragma once
// The root of the class model: every class the system logs, streams or creates by name derives
// from TObject and states its metaclass with QUV_CLASS, so that its run-time name and ancestry
// are known without compiler RTTI.
#include <string>
#include <string_view>

#include "platform/rtl/Export.h"

namespace rtl {

class TObject;

// Metaclass: one per class, created on first use and never freed.
struct TClass {
  std::string_view Name;
  const TClass* Parent;  // nullptr for TObject

  bool InheritsFrom(const TClass& AClass) const {
    for (const TClass* c = this; c; c = c->Parent)
      if (c == &AClass) return true;
    return false;
  }
};

class TObject {
 public:
  virtual ~TObject() = default;

  // Exported from every library that compiles it, as StaticClass of QUV_CLASS: a process holds
  // one metaclass per class, whichever library asks.
  QUV_EXPORT static const TClass& StaticClass() {
    static const TClass c{"TObject", nullptr};
    return c;
  }
  virtual const TClass& ClassType() const { return StaticClass(); }

  std::string ClassName() const { return std::string(ClassType().Name); }
  const TClass* ClassParent() const { return ClassType().Parent; }
  bool InheritsFrom(const TClass& AClass) const { return ClassType().InheritsFrom(AClass); }
  template <class T>
  bool Is() const { return InheritsFrom(T::StaticClass()); }
};

// Declares the metaclass of Self, whose parent class is Parent. StaticClass is exported as
// TObject's is; for a class of a unit's own (in an unnamed namespace) the compiler ignores that,
// and is told not to warn.
#define QUV_CLASS(Self, Parent)                                                           \
 public:                                                                                  \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wattributes\"")      \
  QUV_EXPORT static const ::rtl::TClass& StaticClass() {                                  \
    static const ::rtl::TClass c{#Self, &Parent::StaticClass()};                          \
    return c;                                                                             \
  }                                                                                       \
  _Pragma("GCC diagnostic pop")                                                           \
  const ::rtl::TClass& ClassType() const override { return StaticClass(); }

}  // namespace rtl
