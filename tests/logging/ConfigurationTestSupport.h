#pragma once
// Handler classes the configuration tests register by class, file helpers, and TCP handlers
// that have not started, so that saving them needs no network.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "logging/QUVLoggingCore.h"
#include "platform/rtl/Exceptions.h"
#include "tests/logging/LoggingTestHandlers.h"
#include "tests/logging/TempFolderTest.h"

inline void WriteFile(const std::filesystem::path& APath, const std::string& AText) {
  std::ofstream(APath, std::ios::binary) << AText;
}

// A recording handler registered by class, so that configurations find it.
class TKeptHandler : public TRecordingHandler {
  QUV_CLASS(TKeptHandler, TRecordingHandler)
};

// A handler whose INI section cannot be read.
class TUnreadableHandler : public TRecordingHandler {
  QUV_CLASS(TUnreadableHandler, TRecordingHandler)
 public:
  void ReadValuesFromFile(rtl::TCustomIniFile&, const std::string&) override { throw rtl::EReadError("unreadable"); }
};

// A registered class that is no handler.
class TNotAHandler : public rtl::TPersistent {
  QUV_CLASS(TNotAHandler, rtl::TPersistent)
};

inline const bool ConfigurationClassesRegistered = [] {
  rtl::RegisterClass<TNotAHandler>();
  TQUVLoggerOutputHandlerClasses::Register<TKeptHandler>(TQUVLoggerConstructor<>{});
  TQUVLoggerOutputHandlerClasses::Register<TUnreadableHandler>(TQUVLoggerConstructor<>{});
  return true;
}();

// A TCP handler that has built no component yet, as a load makes it, so that saving it needs
// no network.
template <class T>
inline std::unique_ptr<T> UnstartedHandler() {
  TQUVLoggerBaseOutputHandler::BeginLoading();
  auto handler = std::make_unique<T>();
  TQUVLoggerBaseOutputHandler::EndLoading();
  return handler;
}

// A temporary folder that is the documents folder and holds the registry store.
class ConfigurationTest : public TTempFolderTest {
 protected:
  void SetUp() override {
    TTempFolderTest::SetUp();
    ::setenv("XDG_DOCUMENTS_DIR", FFolder.c_str(), 1);
    ::setenv("QUV_REGISTRY_DIR", FFolder.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("QUV_REGISTRY_DIR");
    TTempFolderTest::TearDown();
  }
};
