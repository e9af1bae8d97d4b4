/*
 * Defines the host types' behaviour and registers their members with rtti. A shape counts a change
 * and calls OnChange only when SetKind sees a new kind. SetRadius goes through SetKind, so the
 * first radius set on a shape that is not round counts one change and later ones count none.
 * RegisterHostTypes registers the enumeration and set first, then the classes and records, and
 * runs the list once per process.
 */
#include "HostTypes.h"

namespace host {

void TShape::SetKind(TShapeKind AKind) {
  // Setting the kind a shape already has returns here, so FChanges and OnChange stay untouched.
  if (AKind == FKind) return;
  FKind = AKind;
  Changed();
}

void TShape::Changed() {
  ++FChanges;
  if (OnChange) OnChange(this);
}

void TCircle::SetRadius(int ARadius) {
  FRadius = ARadius;
  SetKind(skRound);
}

// Area is only public here; TCircle registers it again as published. Style has just a getter, so
// the owned TStyle can be read but not replaced. OnChange is registered as an event with no
// accessor.
void TShape::Register() {
  rtti::RegisterClass<TStyle>().Property("Color", &TStyle::Color, &TStyle::SetColor,
                                          rtti::mvPublished);
  rtti::RegisterClass<TShape>()
      .TypeAttribute(rtti::Attribute<TTagAttribute>("shape"))
      .Property("Name", &TShape::Name, &TShape::SetName, rtti::mvPublished)
      .Property("Kind", &TShape::Kind, &TShape::SetKind, rtti::mvPublished,
                rtti::Default(skNone))
      .Property("Visible", &TShape::Visible, &TShape::SetVisible, rtti::mvPublished)
      .Property("Style", &TShape::Style, rtti::mvPublished)
      .Property("Area", &TShape::Area, rtti::mvPublic, rtti::Attribute<TTagAttribute>("area"),
                rtti::Attribute<TNoteAttribute>("square units"))
      .Field("FChanges", &TShape::FChanges, rtti::mvPrivate)
      .Field("FStyle", &TShape::FStyle, rtti::mvPrivate)
      .Event("OnChange", rtti::mvPublished);
}

void TCircle::Register() {
  rtti::RegisterClass<TCircle>()
      .Property("Radius", &TCircle::Radius, &TCircle::SetRadius, rtti::mvPublished,
                rtti::Default(1))
      .Property("Diameter", [](const TCircle& C) { return 2 * C.Radius(); }, rtti::mvPublic)
      .Property("Partner", &TCircle::Partner, rtti::mvPublic)
      .Property("Area", &TCircle::Area, rtti::mvPublished);
}

void TShapeStore::Register() {
  rtti::RegisterClass<TShapeStore>()
      .Property("Caption", &TShapeStore::Caption, &TShapeStore::Caption, rtti::mvPublished)
      .Property("Shape", &TShapeStore::Shape, &TShapeStore::Shape, rtti::mvPublished)
      .Field("Extra", &TShapeStore::Extra, rtti::mvPublic)
      .Field("ItemClass", &TShapeStore::ItemClass, rtti::mvPublic)
      .Field("Callback", &TShapeStore::Callback, rtti::mvPublic);
}

void TPoint::Register() {
  rtti::RegisterRecord<TPoint>("TPoint")
      .TypeAttribute(rtti::Attribute<TTagAttribute>("point"))
      .Field("X", &TPoint::X, rtti::mvPublic)
      .Field("Y", &TPoint::Y, rtti::mvPublic, rtti::Attribute<TNoteAttribute>("down"))
      .Field("FSecret", &TPoint::FSecret, rtti::mvPrivate);
}

void RegisterHostTypes() {
  // The function-local static runs the lambda once, however many test suites call this.
  static const bool registered = [] {
    rtti::RegisterEnum<TShapeKind>("TShapeKind", {"skNone", "skRound", "skSquare"});
    rtti::RegisterSet<TShapeKinds>("TShapeKinds");
    TShape::Register();
    TCircle::Register();
    TShapeStore::Register();
    TPoint::Register();
    rtti::RegisterRecord<TPath>("TPath")
        .Field("Points", &TPath::Points)
        .Field("Weights", &TPath::Weights)
        .Field("Label", &TPath::Label);
    return true;
  }();
  (void)registered;
}

}  // namespace host
