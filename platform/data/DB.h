#pragma once
// The data-access model: a data set is a cursor over the records of some table, with one
// current record, its fields, and one pending record while appending; data sources link it to
// bound controls, which hear of every change through OnDataChange unless the data set's
// controls are switched off. A concrete data set (TSQLiteTable) supplies the Internal...
// operations.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Component.h"
#include "platform/rtl/Exceptions.h"

namespace data {

QUV_EXCEPTION(EDatabaseError, rtl::Exception)

enum TDataSetState : uint8_t { dsInactive, dsBrowse, dsInsert };

class TDataSet;

// A record's position, kept by the data set's own means; an empty bookmark names no record.
struct TBookmark {
  std::optional<int64_t> Position;
  explicit operator bool() const { return Position.has_value(); }
};

// One column of the data set; its value is the current record's, or the pending record's while
// appending. A field holds text; NULL is a value of its own.
class TField : public rtl::TObject {
  QUV_CLASS(TField, rtl::TObject)
 public:
  TField(TDataSet& ADataSet, std::string AFieldName) : FDataSet(ADataSet), FFieldName(std::move(AFieldName)) {}

  const std::string& FieldName() const { return FFieldName; }
  TDataSet& DataSet() const { return FDataSet; }
  bool IsNull() const { return !Value().has_value(); }
  // Empty for NULL.
  std::string AsString() const { return Value().value_or(std::string()); }
  const std::optional<std::string>& Value() const;
  // Only while the data set is appending; EDatabaseError otherwise.
  void SetAsString(std::string AValue);
  void Clear();
  // Whether the pending record sets this field.
  bool Assigned() const { return FAssigned; }

 private:
  friend class TDataSet;
  void Load(std::optional<std::string> AValue) {
    FValue = std::move(AValue);
    FAssigned = false;
  }

  TDataSet& FDataSet;
  std::string FFieldName;
  std::optional<std::string> FValue;
  bool FAssigned = false;
};

class TDataSource;

class TDataSet : public rtl::TComponent {
  QUV_CLASS(TDataSet, rtl::TComponent)
 public:
  explicit TDataSet(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
  ~TDataSet() override;

  // Open reads the fields and goes to the first record; the failure of InternalOpen passes
  // to the caller and leaves the data set closed.
  void Open();
  // A pending record is dropped.
  void Close();
  bool Active() const { return FState != dsInactive; }
  void SetActive(bool AValue) { AValue ? Open() : Close(); }
  TDataSetState State() const { return FState; }

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  TField& Fields(int AIndex) const { return *FFields.at(static_cast<size_t>(AIndex)); }
  // ASCII case ignored; nullptr when missing.
  TField* FindField(std::string_view AFieldName) const;
  // EDatabaseError "Field '<name>' not found" when missing.
  TField& FieldByName(std::string_view AFieldName) const;

  // Starts a pending record with every field NULL; a pending one is posted first.
  void Append();
  // Stores the pending record, which becomes the current one; on failure the record stays
  // pending and the error passes to the caller.
  void Post();
  // Drops the pending record and goes back to the record that was current before Append.
  void Cancel();

  void First();
  void Next();
  // True after Next found no further record, or when there is no record at all.
  bool Eof() const { return FEof; }

  // The current record's bookmark; empty when there is none.
  TBookmark GetBookmark() const;
  // Makes the bookmarked record current; an empty bookmark changes nothing. EDatabaseError
  // when the record is gone.
  void GotoBookmark(const TBookmark& ABookmark);
  void FreeBookmark(TBookmark& ABookmark) { ABookmark.Position.reset(); }

  // Nested: bound controls hear nothing until the last EnableControls, which tells them once
  // that the data set changed if anything happened meanwhile.
  void DisableControls() { ++FDisableCount; }
  void EnableControls();
  bool ControlsDisabled() const { return FDisableCount > 0; }

 protected:
  // The column names of the table.
  virtual std::vector<std::string> InternalOpen() = 0;
  virtual void InternalClose() = 0;
  // Reads a record into AValues (one per field): the first, the one after APosition, or the
  // one at APosition; its position, or nothing when there is none.
  virtual std::optional<int64_t> InternalFirst(std::vector<std::optional<std::string>>& AValues) = 0;
  virtual std::optional<int64_t> InternalNext(int64_t APosition, std::vector<std::optional<std::string>>& AValues) = 0;
  virtual std::optional<int64_t> InternalGoto(int64_t APosition, std::vector<std::optional<std::string>>& AValues) = 0;
  // Stores a new record of the fields whose AAssigned is set; its position.
  virtual int64_t InternalInsert(const std::vector<const TField*>& AAssigned) = 0;

  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;

 private:
  friend class TDataSource;
  friend class TField;
  void RequireActive() const;
  void Load(std::optional<int64_t> APosition, std::vector<std::optional<std::string>>& AValues);
  void Restore();
  // Reads the record just posted, as it was stored, once it is asked for.
  void ReadPosted();
  void DataChanged(TField* AField);

  std::vector<std::unique_ptr<TField>> FFields;
  std::vector<TDataSource*> FDataSources;
  TDataSetState FState = dsInactive;
  std::optional<int64_t> FCurrent;
  bool FEof = true;
  // The fields hold the posted record as it was given, not yet as it was stored.
  bool FPosted = false;
  // The current record as it was when Append began, restored by Cancel without a read.
  std::optional<int64_t> FSavedPosition;
  std::vector<std::optional<std::string>> FSavedValues;
  bool FSavedEof = true;
  bool FSavedPosted = false;
  int FDisableCount = 0;
  bool FChangedWhileDisabled = false;
};

using TDataChangeEvent = std::function<void(rtl::TObject* Sender, TField* AField)>;

// Links a data set to bound controls. Either side going clears the link.
class TDataSource : public rtl::TComponent {
  QUV_CLASS(TDataSource, rtl::TComponent)
 public:
  explicit TDataSource(rtl::TComponent* AOwner) : rtl::TComponent(AOwner) {}
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* AValue);

  // A change of the data set: AField is the field set, or nullptr for the whole record.
  TDataChangeEvent OnDataChange;

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override;

 private:
  TDataSet* FDataSet = nullptr;
};

}  // namespace data
