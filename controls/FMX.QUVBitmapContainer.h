#pragma once
// TQUVFMXBitmapContainer: a non-visual component holding named bitmaps, so that the kit's
// controls, the tree view and the viewer refer to pictures by name.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/fmx/Bitmap.h"
#include "platform/rtl/Collection.h"
#include "platform/rtl/Component.h"

class TQUVFMXBitmapItem : public rtl::TCollectionItem {
  QUV_CLASS(TQUVFMXBitmapItem, rtl::TCollectionItem)
 public:
  // A new item in a collection is named "Item" followed by the collection's count with it.
  explicit TQUVFMXBitmapItem(rtl::TCollection* ACollection);

  // From another bitmap item: name, tag and picture.
  void Assign(rtl::TPersistent* Source) override;
  std::string DisplayName() const override;

  fmx::TBitmap& Bitmap() { return *FBitmap; }
  const fmx::TBitmap& Bitmap() const { return *FBitmap; }
  void SetBitmap(const fmx::TBitmap& AValue) { *FBitmap = AValue; }
  // The item's bitmap, shared: whoever keeps it still holds a valid picture after the item
  // is gone.
  std::shared_ptr<fmx::TBitmap> SharedBitmap() const { return FBitmap; }
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t AValue) { FTag = AValue; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& AValue);

 private:
  std::shared_ptr<fmx::TBitmap> FBitmap = std::make_shared<fmx::TBitmap>();
  intptr_t FTag = 0;
  std::string FName;
};

class TQUVFMXBitmapCollection : public rtl::TOwnedCollection {
  QUV_CLASS(TQUVFMXBitmapCollection, rtl::TOwnedCollection)
 public:
  explicit TQUVFMXBitmapCollection(rtl::TComponent* AOwner);

  TQUVFMXBitmapItem* Add();
  TQUVFMXBitmapItem* Insert(int AIndex);
  // EListError for a bad index.
  TQUVFMXBitmapItem* Items(int AIndex) const;
  // Copies AValue's contents into the item at AIndex.
  void SetItems(int AIndex, TQUVFMXBitmapItem* AValue);
  // The index of the first item named AName ignoring ASCII case, or -1; through an index of the
  // names, made again after the items or their names changed.
  int IndexOfName(const std::string& AName) const;

 protected:
  void Update(rtl::TCollectionItem* AItem) override;
  void Notify(rtl::TCollectionItem* AItem, rtl::TCollectionNotification AAction) override;

 private:
  mutable std::unordered_map<std::string, int> FNameIndex;  // upper-cased name: first index
  mutable bool FNameIndexValid = false;
};

class TQUVFMXBitmapContainer : public rtl::TComponent {
  QUV_CLASS(TQUVFMXBitmapContainer, rtl::TComponent)
 public:
  explicit TQUVFMXBitmapContainer(rtl::TComponent* AOwner);
  ~TQUVFMXBitmapContainer() override;

  TQUVFMXBitmapCollection& Items() { return *FItems; }
  const TQUVFMXBitmapCollection& Items() const { return *FItems; }
  // Copies AValue's items; the caller keeps its collection.
  void SetItems(TQUVFMXBitmapCollection* AValue) { FItems->Assign(AValue); }
  std::string Version() const;
  // A stored version is ignored.
  void SetVersion(const std::string& AValue) { (void)AValue; }

  // The bitmap of the first item whose name equals s ignoring ASCII case, or nullptr.
  virtual std::shared_ptr<fmx::TBitmap> FindBitmap(const std::string& s) const;
  // Adds an item named ABitmapName with the picture of the program's resource AResourceName
  // (empty when there is no such resource).
  void AddFromResource(const std::string& AResourceName, const std::string& ABitmapName);

 private:
  std::unique_ptr<TQUVFMXBitmapCollection> FItems;
};
