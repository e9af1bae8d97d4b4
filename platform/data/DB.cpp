/*
 * Implements the cursor, fields and data-source links of DB.h on top of the Internal... operations
 * a concrete data set supplies. Open builds one field per column name, and Load refills every
 * field on each move. Append parks the current record's values in FSavedValues, so Cancel and
 * GotoBookmark can bring that record back without a read. Post stores the pending record and sets
 * FPosted, and the stored form is read back the first time a field value is asked for. Every
 * change reaches bound controls through DataChanged, which holds back while controls are disabled.
 */
#include "platform/data/DB.h"

#include <algorithm>

#include "platform/rtl/Strings.h"

namespace data {

// --- TField -------------------------------------------------------------------------------------

const std::optional<std::string>& TField::Value() const {
  // Reads the just-posted record back first, so the caller sees it as stored rather than as
  // assigned.
  FDataSet.ReadPosted();
  return FValue;
}

void TField::SetAsString(std::string AValue) {
  if (FDataSet.State() != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
  FValue = std::move(AValue);
  // Post passes only fields with FAssigned set to InternalInsert; fields never set are left out.
  FAssigned = true;
  FDataSet.DataChanged(this);
}

void TField::Clear() {
  if (FDataSet.State() != dsInsert) throw EDatabaseError("Dataset not in edit or insert mode");
  FValue.reset();
  // A cleared field still counts as assigned, so Post stores an explicit NULL instead of leaving
  // the column out.
  FAssigned = true;
  FDataSet.DataChanged(this);
}

// --- TDataSet -----------------------------------------------------------------------------------

TDataSet::~TDataSet() {
  // The data sources still hold this data set; they forget it before the component goes.
  while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
}

void TDataSet::Open() {
  if (Active()) return;
  std::vector<std::string> names = InternalOpen();
  FFields.clear();
  for (std::string& name : names) FFields.push_back(std::make_unique<TField>(*this, std::move(name)));
  FState = dsBrowse;
  // If the first read fails, Close undoes InternalOpen so the data set is not left half open; then
  // the error passes on.
  try {
    First();
  } catch (...) {
    Close();
    throw;
  }
}

void TDataSet::Close() {
  if (!Active()) return;
  InternalClose();
  FState = dsInactive;
  FCurrent.reset();
  FEof = true;
  FSavedPosition.reset();
  FSavedValues.clear();
  FFields.clear();
  // Sent after the fields are cleared, so handlers find no fields.
  DataChanged(nullptr);
}

TField* TDataSet::FindField(std::string_view AFieldName) const {
  for (const auto& field : FFields)
    if (rtl::SameText(field->FieldName(), AFieldName)) return field.get();
  return nullptr;
}

TField& TDataSet::FieldByName(std::string_view AFieldName) const {
  TField* field = FindField(AFieldName);
  if (!field) throw EDatabaseError("Field '" + std::string(AFieldName) + "' not found");
  return *field;
}

void TDataSet::RequireActive() const {
  if (!Active()) throw EDatabaseError("Cannot perform this operation on a closed dataset");
}

void TDataSet::Load(std::optional<int64_t> APosition, std::vector<std::optional<std::string>>& AValues) {
  FCurrent = APosition;
  // The fields now hold values read from storage, so the posted record needs no read-back.
  FPosted = false;
  for (size_t i = 0; i < FFields.size(); ++i)
    FFields[i]->Load(APosition && i < AValues.size() ? std::move(AValues[i]) : std::nullopt);
}

void TDataSet::Append() {
  RequireActive();
  // Keeps at most one pending record; the saved record is then the one just posted.
  if (FState == dsInsert) Post();
  FSavedPosition = FCurrent;
  FSavedEof = FEof;
  FSavedPosted = FPosted;
  FSavedValues.resize(FFields.size());
  for (size_t i = 0; i < FFields.size(); ++i) {
    FSavedValues[i] = std::move(FFields[i]->FValue);
    FFields[i]->Load(std::nullopt);
  }
  FState = dsInsert;
  DataChanged(nullptr);
}

void TDataSet::Post() {
  if (FState != dsInsert) return;
  std::vector<const TField*> assigned;
  for (const auto& field : FFields)
    if (field->Assigned()) assigned.push_back(field.get());
  // If InternalInsert throws, the state and the FAssigned flags stay as they were, so the record
  // remains pending.
  const int64_t position = InternalInsert(assigned);
  FCurrent = position;
  FEof = false;
  FPosted = true;
  for (const auto& field : FFields) field->FAssigned = false;
  FState = dsBrowse;
  DataChanged(nullptr);
}

void TDataSet::Restore() {
  Load(FSavedPosition, FSavedValues);
  FEof = FSavedEof;
  FPosted = FSavedPosted;
}

void TDataSet::ReadPosted() {
  if (!FPosted || FState != dsBrowse || !FCurrent) return;
  // Cleared before the read, so there is at most one attempt per Post. If InternalGoto finds
  // nothing, the fields keep the values as given.
  FPosted = false;
  std::vector<std::optional<std::string>> values(FFields.size());
  if (InternalGoto(*FCurrent, values)) Load(FCurrent, values);
}

void TDataSet::Cancel() {
  if (FState != dsInsert) return;
  Restore();
  FState = dsBrowse;
  DataChanged(nullptr);
}

void TDataSet::First() {
  RequireActive();
  // A pending record is dropped first, so moving from insert mode starts from the saved record.
  Cancel();
  std::vector<std::optional<std::string>> values(FFields.size());
  const std::optional<int64_t> position = InternalFirst(values);
  Load(position, values);
  FEof = !position;
  DataChanged(nullptr);
}

void TDataSet::Next() {
  RequireActive();
  Cancel();
  // With no current record or at the end, nothing moves and no change is sent.
  if (!FCurrent || FEof) return;
  std::vector<std::optional<std::string>> values(FFields.size());
  if (const std::optional<int64_t> position = InternalNext(*FCurrent, values)) {
    Load(position, values);
  } else {
    FEof = true;
  }
  DataChanged(nullptr);
}

// Empty while appending, because the pending record has no position yet.
TBookmark TDataSet::GetBookmark() const { return {FState == dsBrowse ? FCurrent : std::nullopt}; }

void TDataSet::GotoBookmark(const TBookmark& ABookmark) {
  RequireActive();
  if (!ABookmark) return;
  Cancel();
  if (FCurrent == ABookmark.Position) return;
  // The record current before the last Append is known without a read.
  if (FSavedPosition == ABookmark.Position) {
    Restore();
    FEof = false;
  } else {
    std::vector<std::optional<std::string>> values(FFields.size());
    const std::optional<int64_t> position = InternalGoto(*ABookmark.Position, values);
    if (!position) throw EDatabaseError("Record not found");
    Load(position, values);
    FEof = false;
  }
  DataChanged(nullptr);
}

void TDataSet::EnableControls() {
  if (FDisableCount == 0) return;
  // Example: two DisableControls, then two EnableControls. The first brings the count from 2 to 1
  // and returns. The second brings it to 0 and sends one DataChanged if a change was recorded. At
  // 0, a call does nothing.
  if (--FDisableCount > 0 || !FChangedWhileDisabled) return;
  FChangedWhileDisabled = false;
  DataChanged(nullptr);
}

void TDataSet::DataChanged(TField* AField) {
  if (FDisableCount > 0) {
    FChangedWhileDisabled = true;
    return;
  }
  // A handler may unlink its data source meanwhile.
  const std::vector<TDataSource*> sources = FDataSources;
  for (TDataSource* source : sources)
    if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end() && source->OnDataChange)
      source->OnDataChange(source, AField);
}

void TDataSet::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  rtl::TComponent::Notification(AComponent, AOperation);
  if (AOperation != rtl::opRemove) return;
  std::erase(FDataSources, AComponent);
}

// --- TDataSource --------------------------------------------------------------------------------

TDataSource::~TDataSource() { SetDataSet(nullptr); }

void TDataSource::SetDataSet(TDataSet* AValue) {
  if (AValue == FDataSet) return;
  if (FDataSet) {
    // Both sides stay in step: the source list for DataChanged, and the free notification that
    // clears the pointer when either component is destroyed.
    std::erase(FDataSet->FDataSources, this);
    FDataSet->RemoveFreeNotification(this);
  }
  FDataSet = AValue;
  if (FDataSet) {
    FDataSet->FDataSources.push_back(this);
    FDataSet->FreeNotification(this);
  }
}

void TDataSource::Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) {
  rtl::TComponent::Notification(AComponent, AOperation);
  if (AOperation == rtl::opRemove && AComponent == FDataSet) FDataSet = nullptr;
}

}  // namespace data
