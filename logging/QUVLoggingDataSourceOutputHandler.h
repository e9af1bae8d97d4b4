#pragma once
// The data source handler: every entry appends one row to the data set behind a data source,
// filling the columns its Fields name with the entry's column texts. The data set, its
// connection and its columns stay the host's; the handler only appends and posts, and leaves
// the data set on the record that was current before.
#include <memory>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/data/DB.h"
#include "platform/rtl/Export.h"

// The column of each part of an entry; an empty name stores nothing of that part.
class QUV_EXPORT TQUVLoggerDataSourceOutputHandlerFields : public rtl::TPersistent {
  QUV_CLASS(TQUVLoggerDataSourceOutputHandlerFields, rtl::TPersistent)
 public:
  const std::string& Name() const { return FName; }
  void SetName(std::string AValue) { FName = std::move(AValue); }
  const std::string& MemoryUsage() const { return FMemoryUsage; }
  void SetMemoryUsage(std::string AValue) { FMemoryUsage = std::move(AValue); }
  const std::string& ThreadID() const { return FThreadID; }
  void SetThreadID(std::string AValue) { FThreadID = std::move(AValue); }
  const std::string& ProcessID() const { return FProcessID; }
  void SetProcessID(std::string AValue) { FProcessID = std::move(AValue); }
  const std::string& TimeStamp() const { return FTimeStamp; }
  void SetTimeStamp(std::string AValue) { FTimeStamp = std::move(AValue); }
  const std::string& Type() const { return FType; }
  void SetType(std::string AValue) { FType = std::move(AValue); }
  const std::string& Value() const { return FValue; }
  void SetValue(std::string AValue) { FValue = std::move(AValue); }
  const std::string& LogLevel() const { return FLogLevel; }
  void SetLogLevel(std::string AValue) { FLogLevel = std::move(AValue); }

  // Copies the eight names of another Fields object.
  void Assign(rtl::TPersistent* Source) override;

 private:
  std::string FName;
  std::string FMemoryUsage;
  std::string FThreadID;
  std::string FProcessID;
  std::string FTimeStamp;
  std::string FType;
  std::string FValue;
  std::string FLogLevel;
};

class QUV_EXPORT TQUVLoggerDataSourceOutputHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TQUVLoggerDataSourceOutputHandler, TQUVLoggerBaseOutputHandler)
 public:
  TQUVLoggerDataSourceOutputHandler();
  explicit TQUVLoggerDataSourceOutputHandler(data::TDataSource* ADataSource);
  ~TQUVLoggerDataSourceOutputHandler() override;

  // Not owned. A data source freed while set is forgotten: later entries are dropped.
  data::TDataSource* DataSource() const;
  void SetDataSource(data::TDataSource* AValue);
  // The handler's own object; change its names while no thread logs through the handler.
  TQUVLoggerDataSourceOutputHandlerFields* Fields() const { return FFields.get(); }
  // Copies AValue's names; the handler keeps its object.
  void SetFields(TQUVLoggerDataSourceOutputHandlerFields* AValue);

  // A data source with a data set that is open.
  bool CheckDataSet() const;

  // Keys "Fields.Name" to "Fields.LogLevel" after the base keys; DataSource is not stored.
  void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) override;
  void WriteValuesToRegistry(os::TRegistry& ARegistry) override;
  void ReadValuesFromRegistry(os::TRegistry& ARegistry) override;

 protected:
  // Appends and posts one record with the bound controls switched off, then goes back to the
  // bookmarked record. Any failure cancels the record and raises "Could not append new
  // record.", with the cause nested in it. Without a data set that is open the entry is
  // dropped.
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override;

 private:
  class TDataSourceWatch;
  void DataSourceFreed();

  data::TDataSource* FDataSource = nullptr;
  std::unique_ptr<TQUVLoggerDataSourceOutputHandlerFields> FFields;
  std::unique_ptr<TDataSourceWatch> FDataSourceWatch;
};
