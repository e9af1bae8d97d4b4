/*
 * Writes log entries as records into the data set behind a data source, using the columns named by
 * a Fields object. At load time, both classes' published properties are registered with rtti, and
 * the handler is registered with a default constructor and one taking the data source. LogOutput
 * walks the Parts table to fill one appended record per entry, while the Keys table carries the
 * eight column names to and from ini files and the registry. A TDataSourceWatch listens for the
 * data source being freed and clears the pointer, and FCriticalSection guards the pointer and the
 * Fields copy.
 */
#include "logging/QUVLoggingDataSourceOutputHandler.h"

#include <exception>
#include <utility>

#include "platform/os/Registry.h"
#include "platform/rtl/IniFile.h"

namespace {

using TFields = TQUVLoggerDataSourceOutputHandlerFields;

// The lambda runs once during static initialization, and ClassRegistered only holds its result.
const bool ClassRegistered = [] {
  rtti::RegisterClass<TFields>()
      .Property("TimeStamp", &TFields::TimeStamp, &TFields::SetTimeStamp, rtti::mvPublished)
      .Property("ProcessID", &TFields::ProcessID, &TFields::SetProcessID, rtti::mvPublished)
      .Property("ThreadID", &TFields::ThreadID, &TFields::SetThreadID, rtti::mvPublished)
      .Property("MemoryUsage", &TFields::MemoryUsage, &TFields::SetMemoryUsage, rtti::mvPublished)
      .Property("LogLevel", &TFields::LogLevel, &TFields::SetLogLevel, rtti::mvPublished)
      .Property("Name", &TFields::Name, &TFields::SetName, rtti::mvPublished)
      .Property("Value", &TFields::Value, &TFields::SetValue, rtti::mvPublished)
      .Property("Type", &TFields::Type, &TFields::SetType, rtti::mvPublished);
  using H = TQUVLoggerDataSourceOutputHandler;
  rtti::RegisterClass<H>()
      .Property("DataSource", &H::DataSource, &H::SetDataSource, rtti::mvPublished)
      .Property("Fields", &H::Fields, &H::SetFields, rtti::mvPublished);
  TQUVLoggerOutputHandlerClasses::Register<H>(TQUVLoggerConstructor<>{},
                                              TQUVLoggerConstructor<data::TDataSource*>{});
  return true;
}();

using TGetter = const std::string& (TFields::*)() const;
using TSetter = void (TFields::*)(std::string);

// The parts of an entry in the order a record's columns are filled: the column name, the
// entry's text, and the output column the text belongs to.
struct TPart {
  // Column yields the column name from Fields, Text picks the entry's text, and Output is the flag
  // saying whether that text belongs to the entry.
  TGetter Column;
  std::string TQUVLoggerOutputInformation::*Text;
  TQUVLoggerOutput Output;
};
// Columns of the record are filled in this table's order, so Name is set first and Type last.
constexpr TPart Parts[] = {
    {&TFields::Name, &TQUVLoggerOutputInformation::NameOutput, loName},
    {&TFields::ThreadID, &TQUVLoggerOutputInformation::ThreadIDOutput, loThreadID},
    {&TFields::ProcessID, &TQUVLoggerOutputInformation::ProcessIDOutput, loProcessID},
    {&TFields::LogLevel, &TQUVLoggerOutputInformation::LogLevelOutput, loLogLevel},
    {&TFields::MemoryUsage, &TQUVLoggerOutputInformation::MemoryUsageOutput, loMemoryUsage},
    {&TFields::TimeStamp, &TQUVLoggerOutputInformation::TimeStampOutput, loTimeStamp},
    {&TFields::Value, &TQUVLoggerOutputInformation::ValueOutput, loValue},
    {&TFields::Type, &TQUVLoggerOutputInformation::TypeOutput, loType},
};

// The configuration keys of the names, in the order they are written and read.
struct TKey {
  const char* Key;
  TGetter Get;
  TSetter Set;
};
// The same table serves all four store methods, so the file and the registry always hold the same
// keys in the same order.
constexpr TKey Keys[] = {
    {"Fields.Name", &TFields::Name, &TFields::SetName},
    {"Fields.MemoryUsage", &TFields::MemoryUsage, &TFields::SetMemoryUsage},
    {"Fields.ThreadID", &TFields::ThreadID, &TFields::SetThreadID},
    {"Fields.ProcessID", &TFields::ProcessID, &TFields::SetProcessID},
    {"Fields.TimeStamp", &TFields::TimeStamp, &TFields::SetTimeStamp},
    {"Fields.Type", &TFields::Type, &TFields::SetType},
    {"Fields.Value", &TFields::Value, &TFields::SetValue},
    {"Fields.LogLevel", &TFields::LogLevel, &TFields::SetLogLevel},
};

}  // namespace

// --- Fields -------------------------------------------------------------------------------------

void TQUVLoggerDataSourceOutputHandlerFields::Assign(rtl::TPersistent* Source) {
  const auto* source = dynamic_cast<const TFields*>(Source);
  // Sources of any other class go to the base Assign, and assigning an object to itself copies
  // nothing.
  if (!source) return rtl::TPersistent::Assign(Source);
  if (source == this) return;
  FName = source->FName;
  FMemoryUsage = source->FMemoryUsage;
  FThreadID = source->FThreadID;
  FProcessID = source->FProcessID;
  FTimeStamp = source->FTimeStamp;
  FType = source->FType;
  FValue = source->FValue;
  FLogLevel = source->FLogLevel;
}

// --- Handler ------------------------------------------------------------------------------------

// Hears of the data source's going and tells the handler.
class TQUVLoggerDataSourceOutputHandler::TDataSourceWatch : public rtl::TComponent {
 public:
  explicit TDataSourceWatch(TQUVLoggerDataSourceOutputHandler& AHandler) : rtl::TComponent(nullptr), FHandler(AHandler) {}

 protected:
  void Notification(rtl::TComponent* AComponent, rtl::TOperation AOperation) override {
    rtl::TComponent::Notification(AComponent, AOperation);
    // Only the removal of the data source currently set matters; notices about other components
    // are ignored.
    if (AOperation == rtl::opRemove && AComponent == FHandler.FDataSource) FHandler.DataSourceFreed();
  }

 private:
  TQUVLoggerDataSourceOutputHandler& FHandler;
};

TQUVLoggerDataSourceOutputHandler::TQUVLoggerDataSourceOutputHandler() : TQUVLoggerDataSourceOutputHandler(nullptr) {}

TQUVLoggerDataSourceOutputHandler::TQUVLoggerDataSourceOutputHandler(data::TDataSource* ADataSource)
    : FFields(std::make_unique<TFields>()), FDataSourceWatch(std::make_unique<TDataSourceWatch>(*this)) {
  // FDataSource starts null, so a null argument registers nothing, while a non-null one gets a
  // free notification.
  SetDataSource(ADataSource);
}

// Unregisters the free notification while FDataSourceWatch still exists, since members are
// destroyed only after this body.
TQUVLoggerDataSourceOutputHandler::~TQUVLoggerDataSourceOutputHandler() { SetDataSource(nullptr); }

data::TDataSource* TQUVLoggerDataSourceOutputHandler::DataSource() const {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  return FDataSource;
}

void TQUVLoggerDataSourceOutputHandler::SetDataSource(data::TDataSource* AValue) {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  // Setting the same source again returns early, so no second notification is registered. An old
  // source is unregistered before the new one is watched.
  if (AValue == FDataSource) return;
  if (FDataSource) FDataSourceWatch->RemoveFreeNotification(FDataSource);
  FDataSource = AValue;
  if (FDataSource) FDataSourceWatch->FreeNotification(FDataSource);
}

void TQUVLoggerDataSourceOutputHandler::DataSourceFreed() {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  FDataSource = nullptr;
}

void TQUVLoggerDataSourceOutputHandler::SetFields(TQUVLoggerDataSourceOutputHandlerFields* AValue) {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  FFields->Assign(AValue);
}

bool TQUVLoggerDataSourceOutputHandler::CheckDataSet() const {
  const rtl::TCriticalSectionGuard lock(*FCriticalSection);
  return FDataSource && FDataSource->DataSet() && FDataSource->DataSet()->Active();
}

void TQUVLoggerDataSourceOutputHandler::LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) {
  if (!CheckDataSet()) return;
  data::TDataSet& dataSet = *FDataSource->DataSet();
  // Bound controls are switched off for the append and post, and only TRestore below switches them
  // back.
  dataSet.DisableControls();
  data::TBookmark bookmark = dataSet.GetBookmark();
  // Goes back, switches the controls on and releases the bookmark once, on every path.
  struct TRestore {
    data::TDataSet& DataSet;
    data::TBookmark& Bookmark;
    // restore is declared before the try, so on failure Cancel runs first and the return to the
    // bookmark comes afterwards, during unwinding.
    ~TRestore() {
      try {
        DataSet.GotoBookmark(Bookmark);
      } catch (const data::EDatabaseError&) {
        // The bookmarked record is gone; the data set stays where it is.
      }
      DataSet.EnableControls();
      DataSet.FreeBookmark(Bookmark);
    }
  } restore{dataSet, bookmark};
  try {
    dataSet.Append();
    for (const TPart& part : Parts) {
      const std::string& column = ((*FFields).*part.Column)();
      if (column.empty()) continue;
      const bool output = AOutputInformation.Outputs.Contains(part.Output);
      // A part that is not in Outputs still writes an empty string. For example, with Fields.Value
      // "Msg" and no loValue in Outputs, the Msg column gets "".
      dataSet.FieldByName(column).SetAsString(output ? AOutputInformation.*part.Text : std::string());
    }
    dataSet.Post();
  } catch (const std::exception&) {
    // No half-filled record stays pending, to be posted by the data set's next move.
    dataSet.Cancel();
    // Only exceptions derived from std::exception are cancelled and wrapped here.
    std::throw_with_nested(rtl::Exception("Could not append new record."));
  }
}

void TQUVLoggerDataSourceOutputHandler::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::WriteValuesToFile(AIniFile, ASection);
  // The base keys are written first, and each name then goes under its key exactly as held.
  for (const TKey& key : Keys) AIniFile.WriteString(ASection, key.Key, ((*FFields).*key.Get)());
}

void TQUVLoggerDataSourceOutputHandler::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromFile(AIniFile, ASection);
  // The current name is the default, so a key missing from the file leaves that name unchanged.
  for (const TKey& key : Keys) ((*FFields).*key.Set)(AIniFile.ReadString(ASection, key.Key, ((*FFields).*key.Get)()));
}

void TQUVLoggerDataSourceOutputHandler::WriteValuesToRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::WriteValuesToRegistry(ARegistry);
  for (const TKey& key : Keys) ARegistry.WriteString(key.Key, ((*FFields).*key.Get)());
}

void TQUVLoggerDataSourceOutputHandler::ReadValuesFromRegistry(os::TRegistry& ARegistry) {
  TQUVLoggerBaseOutputHandler::ReadValuesFromRegistry(ARegistry);
  // Unlike the file read, no default is passed, so a missing value yields whatever
  // TRegistry::ReadString returns for it.
  for (const TKey& key : Keys) ((*FFields).*key.Set)(ARegistry.ReadString(key.Key));
}
