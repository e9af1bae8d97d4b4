#pragma once
// A small host: a persistent shape hierarchy with a nested persistent style, a record with a
// private field, an enumeration and its set, and two attribute classes. HostTypes.cpp
// registers them, one line per member.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/rtl/Component.h"
#include "platform/rtl/Persistent.h"
#include "platform/rtti/TypeInfo.h"

namespace host {

enum TShapeKind : uint8_t { skNone, skRound, skSquare };
using TShapeKinds = rtl::TSet<TShapeKind>;

class TTagAttribute : public rtti::TCustomAttribute {
  QUV_CLASS(TTagAttribute, rtti::TCustomAttribute)
 public:
  explicit TTagAttribute(std::string AText) : Text(std::move(AText)) {}
  std::string Text;
};

class TNoteAttribute : public TTagAttribute {
  QUV_CLASS(TNoteAttribute, TTagAttribute)
 public:
  using TTagAttribute::TTagAttribute;
};

class TStyle : public rtl::TPersistent {
  QUV_CLASS(TStyle, rtl::TPersistent)
 public:
  const std::string& Color() const { return FColor; }
  void SetColor(const std::string& AColor) { FColor = AColor; }

 private:
  std::string FColor;
};

class TShape : public rtl::TPersistent {
  QUV_CLASS(TShape, rtl::TPersistent)
 public:
  TShape() : FStyle(std::make_unique<TStyle>()) {}

  const std::string& Name() const { return FName; }
  void SetName(const std::string& AName) { FName = AName; }
  TShapeKind Kind() const { return FKind; }
  void SetKind(TShapeKind AKind);
  bool Visible() const { return FVisible; }
  void SetVisible(bool AVisible) { FVisible = AVisible; }
  TStyle* Style() const { return FStyle.get(); }
  virtual double Area() const { return 0; }
  int Changes() const { return FChanges; }

  std::function<void(TShape*)> OnChange;

  static void Register();

 protected:
  void Changed();

 private:
  std::string FName;
  TShapeKind FKind = skNone;
  bool FVisible = true;
  std::unique_ptr<TStyle> FStyle;
  int FChanges = 0;
};

class TCircle : public TShape {
  QUV_CLASS(TCircle, TShape)
 public:
  int Radius() const { return FRadius; }
  void SetRadius(int ARadius);  // also makes the shape round
  double Area() const override { return 3.0 * FRadius * FRadius; }
  TCircle* Partner = nullptr;

  static void Register();

 private:
  int FRadius = 1;
};

// Registered nowhere: it shows the members of its registered ancestors.
class TSquare : public TShape {
  QUV_CLASS(TSquare, TShape)
};

// A component holding a shape, as a saver holds the object it saves.
class TShapeStore : public rtl::TComponent {
  QUV_CLASS(TShapeStore, rtl::TComponent)
 public:
  using rtl::TComponent::TComponent;
  TShape* Shape = nullptr;
  std::string Caption;
  // Any typed value, read as what it holds.
  rtti::TValue Extra;
  // Kinds a member walk skips.
  const rtl::TClass* ItemClass = nullptr;
  void (*Callback)() = nullptr;

  static void Register();
};

struct TPoint {
  int X = 0;
  int Y = 0;
  int Secret() const { return FSecret; }

  static void Register();

 private:
  int FSecret = 7;
};

// A record of records and arrays.
struct TPath {
  std::vector<TPoint> Points;
  int Weights[2] = {0, 0};
  std::string Label;
};

// Registers every host type once.
void RegisterHostTypes();

}  // namespace host

QUV_RECORD(host::TPoint)
QUV_RECORD(host::TPath)
