// A host that links LogCorePkg and the UI stand-in sees one class registry, one type registry,
// one main-thread queue and one application object.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "logging/QUVLoggingCore.h"
#include "platform/fmx/Application.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/MainThreadQueue.h"
#include "platform/rtti/TypeInfo.h"
#include "tests/WaitBound.h"

namespace {

// An output handler that stores each concatenated log message, so a test can see what the logging
// library sent to a class defined in the host.
class THostHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(THostHandler, TQUVLoggerBaseOutputHandler)
 public:
  THostHandler() = default;
  std::vector<std::string> Texts;

 protected:
  void LogOutput(const TQUVLoggerOutputInformation& AOutputInformation) override {
    Texts.push_back(TQUVLoggerUtils::GetConcatenatedLogMessage(AOutputInformation, false, 0));
  }
};

struct THostPoint {
  int X = 0;
  int Y = 0;
};

}  // namespace

// Declares THostPoint as a record type for TValue; its fields are registered by name inside the
// test.
QUV_RECORD(THostPoint)

namespace {

// Register adds the host class with a no-argument constructor. GetClass must then return that same
// TClass object, and the logger must create an instance from it that dynamic_cast recognises and
// that receives one message.
TEST(OneCopyTest, ClassesRegisteredOnEitherSideAreFoundOnTheOther) {
  // The host's class, looked up by name and created by the logging library.
  TQUVLoggerOutputHandlerClasses::Register<THostHandler>(TQUVLoggerConstructor<>{});
  const rtl::TClass* hostClass = rtl::GetClass("THostHandler");
  ASSERT_EQ(hostClass, &THostHandler::StaticClass());
  TQUVCustomLogger logger;
  auto* handler = dynamic_cast<THostHandler*>(logger.RegisterOutputHandlerClass(*hostClass, {}));
  ASSERT_NE(handler, nullptr);
  logger.Info(std::string("created inside"));
  EXPECT_EQ(handler->Texts.size(), 1u);

  // The library's own handler class, registered inside it, found by the host.
  EXPECT_FALSE(TQUVLoggerOutputHandlerClasses::Constructors(TQUVLoggerConsoleOutputHandler::StaticClass()).empty());
  EXPECT_EQ(rtl::GetClass("TQUVLoggerConsoleOutputHandler"), &TQUVLoggerConsoleOutputHandler::StaticClass());
}

// The logger receives a TValue of a record registered on the host side and must format it with the
// type name and both field values. The checks only require the name and the digits 3 and 4 to
// appear somewhere in the output.
TEST(OneCopyTest, AHostTypeIsReadByTheLoggingLibrary) {
  rtti::RegisterRecord<THostPoint>("THostPoint")
      .Field("X", &THostPoint::X)
      .Field("Y", &THostPoint::Y);
  TQUVLoggerOutputHandlerClasses::Register<THostHandler>(TQUVLoggerConstructor<>{});
  TQUVCustomLogger logger;
  // A static_cast is enough here because the class passed in is THostHandler's own.
  auto* handler = static_cast<THostHandler*>(logger.RegisterOutputHandlerClass(THostHandler::StaticClass(), {}));
  logger.Info(rtti::TValue(THostPoint{3, 4}));
  std::string all;
  for (const std::string& t : handler->Texts) all += t + "\n";
  EXPECT_NE(all.find("THostPoint"), std::string::npos) << all;
  EXPECT_NE(all.find('3'), std::string::npos) << all;
  EXPECT_NE(all.find('4'), std::string::npos) << all;
}

// Queue posts the closure from a worker thread. After the join, ProcessMessagesUntil pumps the
// host loop until the flag is set or the time bound runs out, and the closure must have run on
// this thread.
TEST(OneCopyTest, AClosureQueuedFromAnotherThreadRunsInTheHostsEventLoop) {
  fmx::Application().Initialize();
  std::atomic<bool> ran{false};
  std::thread::id ranOn;
  std::thread worker([&] {
    rtl::TThread::Queue([&] {
      ranOn = std::this_thread::get_id();
      ran = true;
    });
  });
  worker.join();
  EXPECT_TRUE(fmx::Application().ProcessMessagesUntil([&] { return ran.load(); }, quv::test::BoundMs));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

}  // namespace
