/*
 * Keeps named bitmaps in an owned collection and finds them by name. Each item holds its picture
 * through a shared pointer, so FindBitmap can hand out a picture that outlives its item. Name
 * lookups go through a cached upper-cased name index in the collection. Any change or notification
 * for an item marks that cache invalid, and the next IndexOfName rebuilds it from scratch.
 */
#include "controls/FMX.QUVBitmapContainer.h"

#include "controls/FMX.QUVBaseControl.h"
#include "platform/rtl/Strings.h"

// ---- TQUVFMXBitmapItem

TQUVFMXBitmapItem::TQUVFMXBitmapItem(rtl::TCollection* ACollection)
    : rtl::TCollectionItem(ACollection) {
  // Names come from the count alone, so they can repeat: with Item1 and Item2, deleting Item1
  // leaves a count of 1, and the next item added is named Item2 again. IndexOfName then returns
  // the earlier one.
  if (Collection()) FName = "Item" + rtl::IntToStr(Collection()->Count());
}

void TQUVFMXBitmapItem::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVFMXBitmapItem*>(Source);
  if (!source) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  // Only a bitmap item is copied field by field; any other source goes to the base Assign above.
  FName = source->FName;
  FTag = source->FTag;
  *FBitmap = *source->FBitmap;
  // Reports the change so that the collection's Update drops the name index.
  Changed(false);
}

void TQUVFMXBitmapItem::SetName(const std::string& AValue) {
  FName = AValue;
  Changed(false);
}

std::string TQUVFMXBitmapItem::DisplayName() const {
  // An empty name falls back to the base display name.
  return FName.empty() ? rtl::TCollectionItem::DisplayName() : FName;
}

// ---- TQUVFMXBitmapCollection

TQUVFMXBitmapCollection::TQUVFMXBitmapCollection(rtl::TComponent* AOwner)
    : rtl::TOwnedCollection(AOwner, ItemClass<TQUVFMXBitmapItem>()) {}

TQUVFMXBitmapItem* TQUVFMXBitmapCollection::Add() {
  return static_cast<TQUVFMXBitmapItem*>(rtl::TOwnedCollection::Add());
}

TQUVFMXBitmapItem* TQUVFMXBitmapCollection::Insert(int AIndex) {
  return static_cast<TQUVFMXBitmapItem*>(rtl::TOwnedCollection::Insert(AIndex));
}

TQUVFMXBitmapItem* TQUVFMXBitmapCollection::Items(int AIndex) const {
  return static_cast<TQUVFMXBitmapItem*>(rtl::TOwnedCollection::Items(AIndex));
}

void TQUVFMXBitmapCollection::SetItems(int AIndex, TQUVFMXBitmapItem* AValue) {
  Items(AIndex)->Assign(AValue);
}

int TQUVFMXBitmapCollection::IndexOfName(const std::string& AName) const {
  // The index is built lazily on the first lookup after a change; the members are mutable so this
  // const method can fill them.
  if (!FNameIndexValid) {
    FNameIndex.clear();
    for (int i = 0; i < Count(); ++i) FNameIndex.emplace(rtl::UpperCase(Items(i)->Name()), i);  // the first stays
    FNameIndexValid = true;
  }
  // The key is upper-cased the same way as the stored names, so "logo" and "LOGO" both find the
  // item stored under "LOGO".
  const auto it = FNameIndex.find(rtl::UpperCase(AName));
  return it == FNameIndex.end() ? -1 : it->second;
}

// Any item update, such as the Changed(false) calls in SetName and Assign, makes the next lookup
// rebuild the index.
void TQUVFMXBitmapCollection::Update(rtl::TCollectionItem*) { FNameIndexValid = false; }

// Adding, deleting or extracting an item shifts indices, so the cached index is dropped as well.
void TQUVFMXBitmapCollection::Notify(rtl::TCollectionItem*, rtl::TCollectionNotification) { FNameIndexValid = false; }

// ---- TQUVFMXBitmapContainer

TQUVFMXBitmapContainer::TQUVFMXBitmapContainer(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner), FItems(std::make_unique<TQUVFMXBitmapCollection>(this)) {}

TQUVFMXBitmapContainer::~TQUVFMXBitmapContainer() = default;

std::string TQUVFMXBitmapContainer::Version() const {
  return TQUVFMXComponentHelper::GetVersionNumber(1, 5, 0, 0);
}

std::shared_ptr<fmx::TBitmap> TQUVFMXBitmapContainer::FindBitmap(const std::string& s) const {
  const int index = FItems->IndexOfName(s);
  // A miss (-1) yields nullptr rather than reaching Items, which would raise for a bad index.
  return index < 0 ? nullptr : FItems->Items(index)->SharedBitmap();
}

void TQUVFMXBitmapContainer::AddFromResource(const std::string& AResourceName,
                                             const std::string& ABitmapName) {
  // The item first gets its automatic "ItemN" name; SetName below then renames it and invalidates
  // the index again.
  TQUVFMXBitmapItem* item = FItems->Add();
  TQUVFMXBitmapHelper::LoadFromResource(item->Bitmap(), AResourceName);
  item->SetName(ABitmapName);
}
