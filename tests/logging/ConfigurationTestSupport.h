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

inline std::string ReadFile(const std::filesystem::path& APath) {
  std::ifstream file(APath, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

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
  TQUVLoggerOutputHandlerClasses::Register<TLineFileHandler>(TQUVLoggerConstructor<>{},
                                                             TQUVLoggerConstructor<std::string>{});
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
class ConfigurationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FFolder = std::filesystem::temp_directory_path() /
              ("quv_config_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(FFolder);
    ::setenv("XDG_DOCUMENTS_DIR", FFolder.c_str(), 1);
    ::setenv("QUV_REGISTRY_DIR", FFolder.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::unsetenv("QUV_REGISTRY_DIR");
    std::filesystem::remove_all(FFolder);
  }

  std::filesystem::path FFolder;
};
