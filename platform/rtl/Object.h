#pragma once
// The root of the class model: every class the system logs, streams or creates by name derives
// from TObject and states its metaclass with QUV_CLASS, so that its run-time name and ancestry
// are known without compiler RTTI.
#include <string>
#include <string_view>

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

  static const TClass& StaticClass() {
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

// Declares the metaclass of Self, whose parent class is Parent.
#define QUV_CLASS(Self, Parent)                                            \
 public:                                                                   \
  static const ::rtl::TClass& StaticClass() {                              \
    static const ::rtl::TClass c{#Self, &Parent::StaticClass()};           \
    return c;                                                              \
  }                                                                        \
  const ::rtl::TClass& ClassType() const override { return StaticClass(); }

}  // namespace rtl
