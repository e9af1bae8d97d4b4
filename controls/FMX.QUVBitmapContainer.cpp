#include "controls/FMX.QUVBitmapContainer.h"

#include "controls/FMX.QUVBaseControl.h"
#include "platform/rtl/Strings.h"

// ---- TQUVFMXBitmapItem

TQUVFMXBitmapItem::TQUVFMXBitmapItem(rtl::TCollection* ACollection)
    : rtl::TCollectionItem(ACollection) {
  if (Collection()) FName = "Item" + rtl::IntToStr(Collection()->Count());
}

void TQUVFMXBitmapItem::Assign(rtl::TPersistent* Source) {
  auto* source = dynamic_cast<TQUVFMXBitmapItem*>(Source);
  if (!source) {
    rtl::TCollectionItem::Assign(Source);
    return;
  }
  FName = source->FName;
  FTag = source->FTag;
  *FBitmap = *source->FBitmap;
}

std::string TQUVFMXBitmapItem::DisplayName() const {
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

// ---- TQUVFMXBitmapContainer

TQUVFMXBitmapContainer::TQUVFMXBitmapContainer(rtl::TComponent* AOwner)
    : rtl::TComponent(AOwner), FItems(std::make_unique<TQUVFMXBitmapCollection>(this)) {}

TQUVFMXBitmapContainer::~TQUVFMXBitmapContainer() = default;

std::string TQUVFMXBitmapContainer::Version() const {
  return TQUVFMXComponentHelper::GetVersionNumber(1, 5, 0, 0);
}

std::shared_ptr<fmx::TBitmap> TQUVFMXBitmapContainer::FindBitmap(const std::string& s) const {
  const std::string name = rtl::UpperCase(s);
  for (int i = 0; i < FItems->Count(); ++i) {
    TQUVFMXBitmapItem* item = FItems->Items(i);
    if (rtl::UpperCase(item->Name()) == name) return item->SharedBitmap();
  }
  return nullptr;
}

void TQUVFMXBitmapContainer::AddFromResource(const std::string& AResourceName,
                                             const std::string& ABitmapName) {
  TQUVFMXBitmapItem* item = FItems->Add();
  TQUVFMXBitmapHelper::LoadFromResource(item->Bitmap(), AResourceName);
  item->SetName(ABitmapName);
}
