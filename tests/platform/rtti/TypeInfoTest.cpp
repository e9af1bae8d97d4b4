/*
 * Tests the rtti type information on the host types. TTypeInfo is found from a metaclass, a
 * pointer type or a value. Members are listed and looked up by name, and TRttiMember reads and
 * writes through getters, setters and fields. The fixture registers the host types once per suite,
 * before any test object takes its Shape and Circle references. Lookups ignore case, own
 * declarations hide an ancestor's of the same name, and a wrong value type or instance is refused
 * with EInvalidCast before any setter runs.
 */
#include "platform/rtti/TypeInfo.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostTypes.h"

using rtti::TRttiMember;
using rtti::TTypeInfo;
using rtti::TValue;
using namespace host;

namespace {

// Keeps the members' order, so comparisons check order as well as content.
std::vector<std::string> Names(const std::vector<const TRttiMember*>& AMembers) {
  std::vector<std::string> names;
  for (const TRttiMember* member : AMembers) names.push_back(member->Name());
  return names;
}

class TypeInfoTest : public ::testing::Test {
 protected:
  // Runs before any test object is built, so the TypeInfoOf calls in the member initialisers below
  // see registered types.
  static void SetUpTestSuite() { RegisterHostTypes(); }

  const TTypeInfo& Shape = rtti::TypeInfoOf<TShape>();
  const TTypeInfo& Circle = rtti::TypeInfoOf<TCircle>();
};

}  // namespace

TEST_F(TypeInfoTest, ClassTypeInfoIsKeptByMetaclass) {
  // The metaclass and the pointer type both lead to the same TTypeInfo object.
  EXPECT_EQ(&rtti::ClassTypeInfo(TCircle::StaticClass()), &Circle);
  EXPECT_EQ(&rtti::TypeInfoOf<TCircle*>(), &Circle);
  EXPECT_EQ(Circle.Name(), "TCircle");
  EXPECT_EQ(Circle.Kind(), rtti::tkClass);
  EXPECT_EQ(Circle.ClassRef(), &TCircle::StaticClass());
  EXPECT_EQ(Circle.ParentType(), &Shape);
  EXPECT_TRUE(Circle.InheritsFrom(Shape));
  EXPECT_FALSE(Shape.InheritsFrom(Circle));
  EXPECT_TRUE(Circle.IsRegistered());
}

TEST_F(TypeInfoTest, PropertiesListOwnClassFirstThenAncestorsInDeclarationOrder) {
  // TCircle's four declarations come first, then TShape's. Area appears twice, once for each class
  // that registers it, and DeclaredMembers counts only TCircle's four.
  EXPECT_EQ(Names(Circle.GetProperties()),
            (std::vector<std::string>{"Radius", "Diameter", "Partner", "Area", "Name", "Kind",
                                      "Visible", "Style", "Area", "OnChange"}));
  EXPECT_EQ(Names(Circle.GetFields()), (std::vector<std::string>{"FChanges", "FStyle"}));
  EXPECT_EQ(Circle.DeclaredMembers().size(), 4u);
}

TEST_F(TypeInfoTest, PublishedPropertiesInSavingOrderBaseFirst) {
  const std::vector<const TRttiMember*> published = Circle.GetPublishedProperties();
  // Area, public in TShape, is published by TCircle: it joins after the base's properties.
  EXPECT_EQ(Names(published), (std::vector<std::string>{"Name", "Kind", "Visible", "Style",
                                                        "OnChange", "Radius", "Area"}));
  // The seventh entry is TCircle's Area, not TShape's.
  EXPECT_EQ(&published[6]->Parent(), &Circle);
  EXPECT_EQ(Names(Shape.GetPublishedProperties()),
            (std::vector<std::string>{"Name", "Kind", "Visible", "Style", "OnChange"}));
}

TEST_F(TypeInfoTest, MembersCarryVisibilityKindAndAccess) {
  struct TCase {
    const char* Name;
    rtti::TMemberVisibility Visibility;
    rtti::TTypeKind Kind;
    bool Readable, Writable;
  } cases[] = {
      {"Radius", rtti::mvPublished, rtti::tkInteger, true, true},
      {"Diameter", rtti::mvPublic, rtti::tkInteger, true, false},
      {"Partner", rtti::mvPublic, rtti::tkClass, true, false},
      {"Name", rtti::mvPublished, rtti::tkString, true, true},
      {"Kind", rtti::mvPublished, rtti::tkEnumeration, true, true},
      {"Visible", rtti::mvPublished, rtti::tkBoolean, true, true},
      {"Style", rtti::mvPublished, rtti::tkClass, true, false},
      {"OnChange", rtti::mvPublished, rtti::tkMethod, false, false},
  };
  // Diameter, Partner and Style were registered with only a getter, so they read but do not write.
  // The OnChange event does neither.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRttiMember* member = Circle.FindProperty(c.Name);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->MemberKind(), rtti::mkProperty);
    EXPECT_EQ(member->Visibility(), c.Visibility);
    EXPECT_EQ(member->TypeKind(), c.Kind);
    EXPECT_EQ(member->IsReadable(), c.Readable);
    EXPECT_EQ(member->IsWritable(), c.Writable);
  }
  // Field lookup ignores case and finds FChanges on TCircle although TShape declares it.
  const TRttiMember* changes = Circle.FindField("fchanges");
  ASSERT_NE(changes, nullptr);
  EXPECT_EQ(changes->MemberKind(), rtti::mkField);
  EXPECT_EQ(changes->Visibility(), rtti::mvPrivate);
  EXPECT_EQ(&changes->Parent(), &Shape);
  // Partner points to the class being described, so its member type is the TCircle info itself.
  EXPECT_EQ(&Circle.FindProperty("Partner")->MemberType(), &Circle);
  // Class references and procedures are listed with their kind, never read.
  const TTypeInfo& store = rtti::TypeInfoOf<TShapeStore>();
  for (const char* name : {"ItemClass", "Callback"}) {
    SCOPED_TRACE(name);
    const TRttiMember* member = store.FindField(name);
    EXPECT_FALSE(member->IsReadable());
    EXPECT_FALSE(member->IsWritable());
  }
  EXPECT_EQ(store.FindField("ItemClass")->TypeKind(), rtti::tkClassRef);
  EXPECT_EQ(store.FindField("Callback")->TypeKind(), rtti::tkProcedure);
  EXPECT_EQ(Circle.FindProperty("nothing"), nullptr);
}

TEST_F(TypeInfoTest, FindPropertyTakesTheMostDerivedDeclaration) {
  // Each lookup ignores case and takes the Area declared by the class asked.
  EXPECT_EQ(&Circle.FindProperty("AREA")->Parent(), &Circle);
  EXPECT_EQ(&Shape.FindProperty("Area")->Parent(), &Shape);
}

TEST_F(TypeInfoTest, GettersReadDataMembersMethodsAndCallables) {
  TCircle circle;
  circle.SetRadius(3);
  circle.SetName("c1");
  circle.Partner = &circle;
  EXPECT_EQ(Circle.FindProperty("Radius")->GetValue(&circle).AsInt64(), 3);
  // Diameter comes from the registered lambda: 2 * 3 = 6.
  EXPECT_EQ(Circle.FindProperty("Diameter")->GetValue(&circle).AsInt64(), 6);
  EXPECT_EQ(Circle.FindProperty("Name")->GetValue(&circle).AsString(), "c1");
  EXPECT_EQ(Circle.FindProperty("Kind")->GetValue(&circle).EnumName(), "skRound");
  EXPECT_EQ(Circle.FindProperty("Partner")->GetValue(TValue(&circle)).AsObject(), &circle);
  // Virtual getters dispatch on the object.
  EXPECT_DOUBLE_EQ(static_cast<double>(Shape.FindProperty("Area")->GetValue(&circle).AsExtended()),
                   27.0);
  // Area was read through TShape's member yet gave TCircle's 3.0 * 3 * 3 = 27. SetRadius(3) moved
  // the kind from skNone to skRound, which counted the one change.
  EXPECT_EQ(Circle.FindField("FChanges")->GetValue(&circle).AsInt64(), 1);
  // An event has no getter, so reading it throws.
  EXPECT_THROW(Circle.FindProperty("OnChange")->GetValue(&circle), rtti::EInvalidCast);
}

TEST_F(TypeInfoTest, MembersRefuseAnInstanceOfAnotherType) {
  TShape shape;
  TPoint point;
  const TRttiMember* radius = Circle.FindProperty("Radius");
  // A TShape is not a TCircle, so both read and write are refused. A record, a plain integer and a
  // null object fail the same way.
  EXPECT_THROW(radius->GetValue(&shape), rtti::EInvalidCast);
  EXPECT_THROW(radius->SetValue(&shape, 2), rtti::EInvalidCast);
  EXPECT_THROW(radius->GetValue(TValue(point)), rtti::EInvalidCast);
  EXPECT_THROW(radius->GetValue(TValue(5)), rtti::EInvalidCast);
  EXPECT_THROW(radius->GetValue(static_cast<const rtl::TObject*>(nullptr)), rtti::EInvalidCast);
  const TTypeInfo& pointType = rtti::TypeInfoOf<TPoint>();
  EXPECT_THROW(pointType.FindField("X")->GetValue(TValue(&shape)), rtti::EInvalidCast);
}

TEST_F(TypeInfoTest, SettersRunTheClassesSideEffects) {
  TCircle circle;
  int notified = 0;
  circle.OnChange = [&](TShape*) { ++notified; };
  // SetRadius also switches the kind to skRound, which fires OnChange once.
  Circle.FindProperty("Radius")->SetValue(&circle, 4);
  EXPECT_EQ(circle.Radius(), 4);
  EXPECT_EQ(circle.Kind(), skRound);
  EXPECT_EQ(notified, 1);
  // The kind must arrive as a TShapeKind enumeration value built with FromOrdinal; a plain integer
  // is refused below.
  Circle.FindProperty("Kind")->SetValue(&circle, TValue::FromOrdinal(
                                                     rtti::TypeInfoOf<TShapeKind>(), skSquare));
  EXPECT_EQ(circle.Kind(), skSquare);
  EXPECT_EQ(notified, 2);
  Circle.FindProperty("Visible")->SetValue(&circle, false);
  EXPECT_FALSE(circle.Visible());
  // Writing the private field sets the counter directly without going through Changed.
  Circle.FindField("FChanges")->SetValue(&circle, 10);
  EXPECT_EQ(circle.Changes(), 10);
  // A value of the wrong type does not reach the setter.
  EXPECT_THROW(Circle.FindProperty("Radius")->SetValue(&circle, "5"), rtti::EInvalidCast);
  EXPECT_THROW(Circle.FindProperty("Kind")->SetValue(&circle, 1), rtti::EInvalidCast);
  EXPECT_THROW(Circle.FindProperty("Diameter")->SetValue(&circle, 8), rtti::EInvalidCast);
  // None of the refused writes reached the setter, so the radius is still 4.
  EXPECT_EQ(circle.Radius(), 4);
}

TEST_F(TypeInfoTest, DeclaredDefaults) {
  EXPECT_TRUE(Circle.FindProperty("Radius")->HasDefault());
  EXPECT_EQ(Circle.FindProperty("Radius")->Default(), 1);
  EXPECT_TRUE(Shape.FindProperty("Kind")->HasDefault());
  EXPECT_EQ(Shape.FindProperty("Kind")->Default(), skNone);
  // Only properties registered with rtti::Default report one.
  EXPECT_FALSE(Shape.FindProperty("Visible")->HasDefault());
  EXPECT_FALSE(Shape.FindProperty("Name")->HasDefault());
}

TEST_F(TypeInfoTest, NestedPersistentObjectIsReachedThroughItsProperty) {
  TShape shape;
  const TRttiMember* style = Shape.FindProperty("Style");
  TValue nested = style->GetValue(&shape);
  ASSERT_TRUE(nested.IsObject());
  EXPECT_TRUE(nested.AsObject()->Is<rtl::TPersistent>());
  const TRttiMember* color = nested.TypeInfo()->FindProperty("Color");
  ASSERT_NE(color, nullptr);
  // Style has no setter, but the object it returns can be edited through its own properties, which
  // changes the shape's style in place.
  color->SetValue(nested.AsObject(), "red");
  EXPECT_EQ(shape.Style()->Color(), "red");
  EXPECT_EQ(Names(nested.TypeInfo()->GetPublishedProperties()),
            (std::vector<std::string>{"Color"}));
}

TEST_F(TypeInfoTest, ComponentsPublishNameAndTagFirst) {
  const TTypeInfo& component = rtti::TypeInfoOf<rtl::TComponent>();
  // Every component's published list starts with these two.
  EXPECT_EQ(Names(component.GetPublishedProperties()), (std::vector<std::string>{"Name", "Tag"}));
  const TRttiMember* name = component.FindProperty("Name");
  // Name is not stored, matching the stream tests where it goes in the record header instead of an
  // entry.
  EXPECT_FALSE(name->IsStored());
  EXPECT_TRUE(name->IsWritable());
  const TRttiMember* tag = component.FindProperty("Tag");
  EXPECT_TRUE(tag->IsStored());
  EXPECT_TRUE(tag->HasDefault());
  EXPECT_EQ(tag->Default(), 0);

  const TTypeInfo& store = rtti::TypeInfoOf<TShapeStore>();
  EXPECT_EQ(Names(store.GetPublishedProperties()),
            (std::vector<std::string>{"Name", "Tag", "Caption", "Shape"}));
  TShapeStore owner(nullptr);
  auto* holder = new TShapeStore(&owner);
  // Setting Name through rtti makes the component findable by its owner, whatever the case.
  store.FindProperty("Name")->SetValue(holder, "Holder");
  store.FindProperty("Tag")->SetValue(holder, intptr_t{5});
  EXPECT_EQ(owner.FindComponent("holder"), holder);
  EXPECT_EQ(holder->Tag(), 5);
}

TEST_F(TypeInfoTest, ValueMembersReadAsWhatTheyHold) {
  TShapeStore store(nullptr);
  store.Extra = std::vector<int>{1, 2};
  const TRttiMember* extra = rtti::TypeInfoOf<TShapeStore>().FindField("Extra");
  EXPECT_EQ(extra->MemberType().Name(), "TValue");
  // A TValue field reads as the value it holds, not as a nested TValue, and a write replaces what
  // it holds.
  TValue read = extra->GetValue(&store);
  EXPECT_EQ(read.TypeName(), "TArray<Integer>");
  EXPECT_EQ(read.ToString(), "[1,2]");
  extra->SetValue(&store, "text");
  EXPECT_EQ(store.Extra.AsString(), "text");

  // A TValueArray keeps each element's own type.
  TValue values = rtti::TValueArray{1, "a", 2.5};
  EXPECT_EQ(values.TypeName(), "TArray<TValue>");
  EXPECT_EQ(values.ArrayElement(1).TypeName(), "string");
  EXPECT_EQ(values.ToString(), "[1,a,2.5]");
}

TEST_F(TypeInfoTest, AttributesOfTypesAndMembers) {
  // Type attributes belong to the registering type; TCircle does not show TShape's.
  ASSERT_EQ(Shape.Attributes().size(), 1u);
  EXPECT_EQ(static_cast<const TTagAttribute&>(*Shape.Attributes()[0]).Text, "shape");
  EXPECT_TRUE(Circle.Attributes().empty());

  const TRttiMember* area = Shape.FindProperty("Area");
  ASSERT_TRUE(area->HasAttributes());
  ASSERT_EQ(area->Attributes().size(), 2u);
  EXPECT_EQ(area->Attributes()[0]->ClassName(), "TTagAttribute");
  EXPECT_EQ(area->Attributes()[1]->ClassName(), "TNoteAttribute");
  // FindAttribute takes descendants too, in registration order.
  EXPECT_EQ(area->FindAttribute<TTagAttribute>()->Text, "area");
  EXPECT_EQ(area->FindAttribute<TNoteAttribute>()->Text, "square units");
  EXPECT_TRUE(area->Attributes()[0]->Is<rtti::TCustomAttribute>());
  EXPECT_FALSE(Shape.FindProperty("Name")->HasAttributes());
  EXPECT_EQ(Shape.FindProperty("Name")->FindAttribute<TTagAttribute>(), nullptr);
}

TEST_F(TypeInfoTest, UnregisteredDescendantShowsItsAncestorsMembers) {
  TSquare square;
  square.SetName("sq");
  TValue value = &square;
  // TSquare gets a TTypeInfo from its metaclass though never registered. It declares nothing and
  // falls back on TShape's members.
  const TTypeInfo* type = value.TypeInfo();
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Name(), "TSquare");
  EXPECT_FALSE(type->IsRegistered());
  EXPECT_TRUE(type->DeclaredMembers().empty());
  EXPECT_EQ(Names(type->GetProperties()), Names(Shape.GetProperties()));
  EXPECT_EQ(type->FindProperty("Name")->GetValue(value).AsString(), "sq");
}

TEST_F(TypeInfoTest, RecordFieldsWithAPrivateOne) {
  TPoint point;
  point.X = 1;
  point.Y = 2;
  // Assigning copies the record into the value.
  TValue value = point;
  const TTypeInfo& type = *value.TypeInfo();
  EXPECT_EQ(&type, &rtti::TypeInfoOf<TPoint>());
  EXPECT_EQ(type.Kind(), rtti::tkRecord);
  EXPECT_EQ(type.Name(), "TPoint");
  EXPECT_EQ(Names(type.GetFields()), (std::vector<std::string>{"X", "Y", "FSecret"}));
  EXPECT_TRUE(type.GetProperties().empty());
  const TRttiMember* secret = type.FindField("FSecret");
  EXPECT_EQ(secret->Visibility(), rtti::mvPrivate);
  // A private field is still readable through its registration.
  EXPECT_EQ(secret->GetValue(value).AsInt64(), 7);
  EXPECT_EQ(type.FindField("Y")->GetValue(value).AsInt64(), 2);
  EXPECT_EQ(type.FindField("Y")->FindAttribute<TNoteAttribute>()->Text, "down");
  EXPECT_FALSE(type.FindField("X")->HasAttributes());
  EXPECT_EQ(static_cast<const TTagAttribute&>(*type.Attributes()[0]).Text, "point");
  // The value holds its own copy of the record.
  point.X = 99;
  EXPECT_EQ(type.FindField("X")->GetValue(value).AsInt64(), 1);
}

TEST_F(TypeInfoTest, OwnedObjectFieldIsReadNeverWritten) {
  TShape shape;
  const TRttiMember* style = Shape.FindField("FStyle");
  EXPECT_EQ(&style->MemberType(), &rtti::TypeInfoOf<TStyle>());
  EXPECT_TRUE(style->IsReadable());
  EXPECT_FALSE(style->IsWritable());
  // FStyle holds a unique_ptr; the member reads the owned TStyle object and cannot be written.
  EXPECT_EQ(style->GetValue(&shape).AsObject(), shape.Style());
}

TEST_F(TypeInfoTest, RecordOfRecordsAndArraysReadsAndWrites) {
  const TTypeInfo& path = rtti::TypeInfoOf<TPath>();
  TPath value;
  value.Points.resize(2);
  value.Points[1].X = 5;
  value.Weights[1] = 9;
  TValue held = value;
  // Points reads as a dynamic array whose elements are TPoint records.
  TValue points = path.FindField("Points")->GetValue(held);
  EXPECT_EQ(points.TypeName(), "TArray<TPoint>");
  EXPECT_EQ(rtti::TypeInfoOf<TPoint>().FindField("X")->GetValue(points.ArrayElement(1)).AsInt64(),
            5);
  EXPECT_EQ(path.FindField("Weights")->GetValue(held).ToString(), "[0,9]");
  EXPECT_EQ(path.FindField("Weights")->MemberType().Name(), "array[0..1] of Integer");

  TPath target;
  // SetValueAt writes through a raw record address instead of a TValue.
  path.FindField("Points")->SetValueAt(&target, points);
  path.FindField("Weights")->SetValueAt(&target, std::array<int, 2>{3, 4});
  path.FindField("Label")->SetValueAt(&target, "p");
  ASSERT_EQ(target.Points.size(), 2u);
  EXPECT_EQ(target.Points[1].X, 5);
  EXPECT_EQ(target.Weights[0], 3);
  EXPECT_EQ(target.Weights[1], 4);
  EXPECT_EQ(target.Label, "p");
  // An array of the wrong length or element type is refused whole.
  EXPECT_THROW(path.FindField("Weights")->SetValueAt(&target, std::vector<int>{1}),
               rtti::EInvalidCast);
  EXPECT_THROW(path.FindField("Points")->SetValueAt(&target, std::vector<int>{1}),
               rtti::EInvalidCast);
  // The refused writes left the earlier contents in place.
  EXPECT_EQ(target.Weights[0], 3);
  EXPECT_EQ(target.Points.size(), 2u);
}

TEST_F(TypeInfoTest, EnumerationAndSetTypes) {
  const TTypeInfo& kind = rtti::TypeInfoOf<TShapeKind>();
  EXPECT_EQ(kind.Kind(), rtti::tkEnumeration);
  EXPECT_TRUE(kind.IsOrdinal());
  EXPECT_EQ(kind.MinValue(), 0);
  EXPECT_EQ(kind.MaxValue(), 2);
  EXPECT_EQ(kind.EnumName(1), "skRound");
  // EnumValue ignores case and gives nullopt for an unknown name.
  EXPECT_EQ(kind.EnumValue("skround"), 1);
  EXPECT_EQ(kind.EnumValue("skTriangle"), std::nullopt);

  const TTypeInfo& kinds = rtti::TypeInfoOf<TShapeKinds>();
  EXPECT_EQ(kinds.Kind(), rtti::tkSet);
  EXPECT_EQ(kinds.Name(), "TShapeKinds");
  EXPECT_EQ(kinds.ElementType(), &kind);
  // A set that was never registered is named after its element type.
  EXPECT_EQ(rtti::TypeInfoOf<rtl::TSet<rtti::TTypeKind>>().Name(), "set of rtti::TTypeKind");
}

TEST_F(TypeInfoTest, ArrayTypesNameTheirElements) {
  const TTypeInfo& dynamic = rtti::TypeInfoOf<std::vector<TPoint>>();
  EXPECT_EQ(dynamic.Kind(), rtti::tkDynArray);
  EXPECT_EQ(dynamic.Name(), "TArray<TPoint>");
  EXPECT_EQ(dynamic.ElementType(), &rtti::TypeInfoOf<TPoint>());
  // An array of pointers is named after the class. A C array and a std::array of the same element
  // and length share one TTypeInfo.
  const TTypeInfo& fixed = rtti::TypeInfoOf<TCircle* [4]>();
  EXPECT_EQ(fixed.Kind(), rtti::tkArray);
  EXPECT_EQ(fixed.Name(), "array[0..3] of TCircle");
  EXPECT_EQ(fixed.ElementCount(), 4u);
  EXPECT_EQ(&fixed, (&rtti::TypeInfoOf<std::array<TCircle*, 4>>()));
}
