/*
 * Tests how a TQUVCustomLogger keeps two lists of output handlers. Managed handlers are ones it
 * builds from a registered class and frees itself. Unmanaged handlers are ones callers register
 * and keep owning. The test handler classes register their constructor lists during static
 * initialisation. The fixture points TArgumentsHandler::Freed at a journal, so each test can see
 * which handlers were destroyed and in what order. The tests cover choosing a constructor by
 * argument count, removal by pointer, by class or all at once, handlers freed while still
 * registered (including on other threads during an entry), switching handlers on and off, and
 * design-time component registration.
 */
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "logging/QUVLoggingCSVOutputHandler.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingReg.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/rtl/ClassRegistry.h"
#include "platform/rtl/ComponentRegistration.h"
#include "platform/rtl/Streams.h"
#include "tests/logging/LoggingTestHandlers.h"
#include "tests/platform/net/NetTestSupport.h"
#include "tests/platform/rtl/ThreadStates.h"

namespace {

// A handler that tells which constructor made it and notes in a journal when it is freed.
class TArgumentsHandler : public TQUVLoggerBaseOutputHandler {
  QUV_CLASS(TArgumentsHandler, TQUVLoggerBaseOutputHandler)
 public:
  // Journal of destroyed handlers, shared by every instance. While it is null, destructors record
  // nothing, so handlers freed outside a fixture leave no trace.
  static inline std::vector<std::string>* Freed = nullptr;

  TArgumentsHandler() : Made("()") {}
  // Made records the arguments, so a test can tell which constructor ran; for example ("a.csv",
  // ',') gives "(a.csv, ,)".
  explicit TArgumentsHandler(std::string AFileName) : Made("(" + AFileName + ")") {}
  TArgumentsHandler(std::string AFileName, char ADelimiter)
      : Made("(" + AFileName + ", " + std::string(1, ADelimiter) + ")") {}
  // The destructor appends Made, which lets tests check both which handlers were freed and the
  // order they were freed in.
  ~TArgumentsHandler() override {
    if (Freed) Freed->push_back(Made);
  }

  std::string Made;
  // Counts the entries handed to this handler, one per LogOutput call.
  int Written = 0;

 protected:
  void LogOutput(const TQUVLoggerOutputInformation&) override { ++Written; }
};

// Inherits the constructors of its parent.
class TDerivedArgumentsHandler : public TArgumentsHandler {
  QUV_CLASS(TDerivedArgumentsHandler, TArgumentsHandler)
 public:
  using TArgumentsHandler::TArgumentsHandler;
};

// Two constructors of one parameter each: the first listed is taken, whatever the argument.
class TSameCountHandler : public TArgumentsHandler {
  QUV_CLASS(TSameCountHandler, TArgumentsHandler)
 public:
  explicit TSameCountHandler(std::string AName) : TArgumentsHandler(std::move(AName)) {}
  // Builds the same Made text as the string form, so the two constructors can only be told apart
  // by whether creation throws.
  explicit TSameCountHandler(int32_t ANumber) : TArgumentsHandler(std::to_string(ANumber)) {}
};

// Runs during static initialisation, before any test. Each Register call lists the constructors
// the logger may pick from when creating that class by argument count. For TSameCountHandler the
// string form comes first, which the wrong-type test relies on.
const bool TestClassesRegistered = [] {
  TQUVLoggerOutputHandlerClasses::Register<TArgumentsHandler>(
      TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<std::string>{},
      TQUVLoggerConstructor<std::string, char>{});
  TQUVLoggerOutputHandlerClasses::Register<TDerivedArgumentsHandler>(
      TQUVLoggerConstructor<>{}, TQUVLoggerConstructor<std::string>{},
      TQUVLoggerConstructor<std::string, char>{});
  TQUVLoggerOutputHandlerClasses::Register<TSameCountHandler>(TQUVLoggerConstructor<std::string>{},
                                                              TQUVLoggerConstructor<int32_t>{});
  return true;
}();

// Shorthands for the class objects passed to RegisterOutputHandlerClass and to removal by class.
const TQUVLoggerBaseOutputHandlerClass& ArgumentsClass() { return TArgumentsHandler::StaticClass(); }
const TQUVLoggerBaseOutputHandlerClass& DerivedClass() { return TDerivedArgumentsHandler::StaticClass(); }

class HandlerManagement : public ::testing::Test {
 protected:
  void SetUp() override { TArgumentsHandler::Freed = &FFreed; }
  void TearDown() override {
    // The logger is reset while Freed still points at FFreed, so the managed handlers it frees on
    // destruction are still journalled rather than ignored.
    FLogger.reset();
    TArgumentsHandler::Freed = nullptr;
  }

  // The cast is unchecked, so it is only used with classes derived from TArgumentsHandler. It
  // passes on nullptr when no constructor has as many parameters as there are arguments.
  TArgumentsHandler* Create(const TQUVLoggerBaseOutputHandlerClass& AClass, const TQUVLoggerValueArray& AArguments) {
    return static_cast<TArgumentsHandler*>(FLogger->RegisterOutputHandlerClass(AClass, AArguments));
  }
  // The count includes the console handler that every new logger creates.
  size_t Managed() const { return FLogger->ManagedOutputHandlers().size(); }

  std::vector<std::string> FFreed;
  // Each test gets a fresh logger, created when the fixture object is constructed.
  std::unique_ptr<TQUVCustomLogger> FLogger = std::make_unique<TQUVCustomLogger>();
};

TEST_F(HandlerManagement, NewLoggerOwnsOneConsoleHandler) {
  // A new logger holds exactly one managed handler, the console one, and its unmanaged list starts
  // empty.
  ASSERT_EQ(Managed(), 1u);
  EXPECT_EQ(FLogger->ManagedOutputHandlers()[0]->ClassName(), "TQUVLoggerConsoleOutputHandler");
  EXPECT_TRUE(FLogger->OutputHandlers().empty());
}

// --- Creation by class --------------------------------------------------------------------------

TEST_F(HandlerManagement, CreationByClassTakesTheConstructorWithAsManyParameters) {
  struct TCase {
    TQUVLoggerValueArray Arguments;
    const char* Made;  // nullptr: nothing created
  };
  // Zero, one and two arguments each match a registered constructor. Three arguments match none,
  // so nothing is created and the managed count stays where it was.
  const TCase cases[] = {
      {{}, "()"},
      {{"a.csv"}, "(a.csv)"},
      {{"a.csv", ','}, "(a.csv, ,)"},
      {{"a.csv", ',', 3}, nullptr},
  };
  for (const TCase& c : cases) {
    // Tags any failure with the argument count of the case being run.
    SCOPED_TRACE(c.Arguments.size());
    const size_t before = Managed();
    TArgumentsHandler* handler = Create(ArgumentsClass(), c.Arguments);
    if (!c.Made) {
      EXPECT_EQ(handler, nullptr);
      EXPECT_EQ(Managed(), before);
      continue;
    }
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->Made, c.Made);
    // A created handler is appended at the end of the managed list.
    EXPECT_EQ(FLogger->ManagedOutputHandlers().back(), handler);
    EXPECT_EQ(Managed(), before + 1);
  }
}

TEST_F(HandlerManagement, CreationByClassMakesThatClassThroughInheritedConstructors) {
  // One argument selects the inherited string constructor, yet the object made is of the derived
  // class.
  TQUVLoggerBaseOutputHandler* handler = FLogger->RegisterOutputHandlerClass(DerivedClass(), {"b.csv"});
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(handler->ClassName(), "TDerivedArgumentsHandler");
  EXPECT_EQ(static_cast<TArgumentsHandler*>(handler)->Made, "(b.csv)");
}

TEST_F(HandlerManagement, ArgumentsOfTheWrongTypeRaiseAndAddNothing) {
  // A single argument picks the one-parameter string constructor, so an integer cannot be
  // converted and the call throws. In the next line the char slot receives a string and throws the
  // same way.
  EXPECT_THROW(Create(ArgumentsClass(), {42}), rtti::EInvalidCast);
  EXPECT_THROW(Create(ArgumentsClass(), {"a.csv", "not a char"}), rtti::EInvalidCast);
  // Argument types are not compared when choosing: the first one-parameter constructor wants a
  // string.
  EXPECT_THROW(Create(TSameCountHandler::StaticClass(), {7}), rtti::EInvalidCast);
  EXPECT_EQ(Create(TSameCountHandler::StaticClass(), {"seven"})->Made, "(seven)");
  // The two handlers left are the console handler and "(seven)". The throwing calls added nothing,
  // and FFreed being empty shows no handler was built and then destroyed.
  EXPECT_EQ(Managed(), 2u);
  EXPECT_TRUE(FFreed.empty());
}

TEST_F(HandlerManagement, AClassWithoutRegisteredConstructorsCreatesNothing) {
  // TRecordingHandler registers no constructors, so even empty arguments create nothing.
  EXPECT_EQ(FLogger->RegisterOutputHandlerClass(TRecordingHandler::StaticClass(), {}), nullptr);
  EXPECT_EQ(Managed(), 1u);
}

TEST(HandlerClasses, FileHandlersCreatedByClass) {
  TQUVCustomLogger logger;
  // Removes the console handler, so the later count of 2 is made up only of the CSV and text
  // handlers.
  logger.UnregisterAllOutputHandlers();
  auto* csv = dynamic_cast<TQUVLoggerCSVOutputHandler*>(
      logger.RegisterOutputHandlerClass(TQUVLoggerCSVOutputHandler::StaticClass(), {"b.csv", ','}));
  ASSERT_NE(csv, nullptr);
  EXPECT_EQ(csv->FileName(), "b.csv");
  EXPECT_EQ(csv->Delimiter(), ',');
  // The CSV class has no three-parameter constructor, so a third argument yields nullptr.
  EXPECT_EQ(logger.RegisterOutputHandlerClass(TQUVLoggerCSVOutputHandler::StaticClass(), {"b.csv", ',', 1}), nullptr);
  auto* text = dynamic_cast<TQUVLoggerTextOutputHandler*>(
      logger.RegisterOutputHandlerClass(rtl::FindClass("TQUVLoggerTextOutputHandler"), {}));
  ASSERT_NE(text, nullptr);
  // With no arguments, the text handler's default file name is expected to end in
  // "/logging_tests.log".
  EXPECT_TRUE(text->FileName().ends_with("/logging_tests.log")) << text->FileName();
  EXPECT_EQ(logger.ManagedOutputHandlers().size(), 2u);
}

TEST(HandlerClasses, RegisteredUnderTheirNamesAndCreatedFromTheFoundClass) {
  for (const char* name : {"TQUVLoggerConsoleOutputHandler", "TQUVLoggerTextOutputHandler",
                           "TQUVLoggerCSVOutputHandler", "TQUVLoggerHTMLOutputHandler", "TQUVLoggerTCPOutputHandler",
                           "TQUVLoggerTCPServerOutputHandler", "TQUVLoggerTCPClientOutputHandler"}) {
    // Every concrete handler class can be found under its own name, while the base and custom file
    // classes on the following lines are not registered and return nullptr.
    const rtl::TClass* found = rtl::GetClass(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_EQ(found->Name, name);
  }
  EXPECT_EQ(rtl::GetClass("TQUVLoggerBaseOutputHandler"), nullptr);
  EXPECT_EQ(rtl::GetClass("TQUVLoggerCustomFileOutputHandler"), nullptr);

  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  EXPECT_NE(logger.RegisterOutputHandlerClass(rtl::FindClass("TQUVLoggerConsoleOutputHandler"), {}), nullptr);

  // A client of a listener through the three-parameter form.
  TTestListener listener;
  // Three arguments take the owner, host and port form. The port is passed as int32_t to match
  // that constructor, and the client connects to the local test listener straight away.
  auto* client = static_cast<TQUVLoggerTCPOutputHandler*>(logger.RegisterOutputHandlerClass(
      rtl::FindClass("TQUVLoggerTCPClientOutputHandler"),
      {static_cast<rtl::TComponent*>(nullptr), "127.0.0.1", static_cast<int32_t>(listener.Port())}));
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->ClassName(), "TQUVLoggerTCPClientOutputHandler");
  EXPECT_EQ(client->Mode(), tcpohmClient);
  EXPECT_EQ(client->Host(), "127.0.0.1");
  EXPECT_EQ(client->Port(), listener.Port());
  EXPECT_TRUE(client->Client()->Connected());
  // The server's two-parameter form wants an owner first; nothing is made or bound.
  EXPECT_THROW(logger.RegisterOutputHandlerClass(TQUVLoggerTCPServerOutputHandler::StaticClass(), {"owner", 0}),
               rtti::EInvalidCast);
  EXPECT_EQ(logger.ManagedOutputHandlers().size(), 2u);

  // Four TCP constructors, so five arguments find none.
  EXPECT_EQ(logger.RegisterOutputHandlerClass(TQUVLoggerTCPOutputHandler::StaticClass(),
                                              {static_cast<rtl::TComponent*>(nullptr), "h", 1, 2, 3}),
            nullptr);
  EXPECT_EQ(logger.ManagedOutputHandlers().size(), 2u);
}

// --- Registration and removal -------------------------------------------------------------------

TEST_F(HandlerManagement, AHandlerRegisteredTwiceWritesTwiceUntilOneRegistrationGoes) {
  // Starts with both lists empty, so only the test handler receives entries.
  FLogger->UnregisterAllOutputHandlers();
  TArgumentsHandler handler;
  FLogger->RegisterOutputHandler(&handler);
  // Registering the same pointer twice creates two entries, so each log call reaches the handler
  // twice.
  FLogger->RegisterOutputHandler(&handler);
  FLogger->Info(1);
  EXPECT_EQ(handler.Written, 2);

  // Removes just one of the two entries, so the following Info call writes once.
  FLogger->UnregisterOutputHandler(&handler);
  EXPECT_EQ(FLogger->OutputHandlers().size(), 1u);
  FLogger->Info(2);
  EXPECT_EQ(handler.Written, 3);
  FLogger->UnregisterOutputHandler(&handler);
  FLogger->UnregisterOutputHandler(&handler);  // not registered: nothing happens
  FLogger->Info(3);
  EXPECT_EQ(handler.Written, 3);
  // The handler is unmanaged, so removal never destroys it.
  EXPECT_EQ(FFreed, std::vector<std::string>{});
}

TEST_F(HandlerManagement, RemovalByHandlerFreesManagedAndKeepsUnmanaged) {
  TArgumentsHandler unmanaged("unmanaged");
  FLogger->RegisterOutputHandlers({&unmanaged});
  TArgumentsHandler* managed = Create(ArgumentsClass(), {"managed"});

  FLogger->UnregisterOutputHandler(&unmanaged);
  EXPECT_TRUE(FLogger->OutputHandlers().empty());
  EXPECT_TRUE(FFreed.empty());
  FLogger->UnregisterOutputHandler(managed);
  EXPECT_EQ(FFreed, std::vector<std::string>{"(managed)"});
  EXPECT_EQ(Managed(), 1u);  // the console handler

  FLogger->Info(1);
  // Once unregistered, the unmanaged handler receives nothing.
  EXPECT_EQ(unmanaged.Written, 0);
}

TEST_F(HandlerManagement, UnregisterOutputHandlersTouchesTheUnmanagedListOnly) {
  TArgumentsHandler first("first"), second("second");
  TArgumentsHandler* managed = Create(ArgumentsClass(), {"managed"});
  // first is listed twice, so the unmanaged list holds three entries.
  FLogger->RegisterOutputHandlers({&first, &second, &first});

  // Each pointer removes one entry from the unmanaged list. That leaves the second copy of first,
  // and managed is ignored because it is not in that list.
  FLogger->UnregisterOutputHandlers({&first, managed, &second});
  EXPECT_EQ(FLogger->OutputHandlers(), std::vector<TQUVLoggerBaseOutputHandler*>{&first});
  EXPECT_EQ(Managed(), 2u);
  EXPECT_TRUE(FFreed.empty());
  FLogger->Info(1);
  // The managed handler survived the call and still writes.
  EXPECT_EQ(managed->Written, 1);
}

// Removal by class frees managed handlers of that class and of its descendants, newest first.
// Unmanaged handlers of a matching class are left in place.
TEST_F(HandlerManagement, RemovalByClassFreesDerivedManagedHandlersLastFirstAndKeepsUnmanaged) {
  TDerivedArgumentsHandler unmanaged("unmanaged");
  FLogger->RegisterOutputHandler(&unmanaged);
  Create(ArgumentsClass(), {"base 1"});
  Create(DerivedClass(), {"derived 1"});
  Create(ArgumentsClass(), {"base 2"});
  Create(DerivedClass(), {"derived 2"});

  FLogger->UnregisterOutputHandler(DerivedClass());
  EXPECT_EQ(FFreed, (std::vector<std::string>{"(derived 2)", "(derived 1)"}));
  // Three managed handlers remain: the console handler, "base 1" and "base 2".
  EXPECT_EQ(Managed(), 3u);

  FFreed.clear();
  FLogger->UnregisterOutputHandler(ArgumentsClass());
  EXPECT_EQ(FFreed, (std::vector<std::string>{"(base 2)", "(base 1)"}));
  ASSERT_EQ(Managed(), 1u);
  EXPECT_EQ(FLogger->ManagedOutputHandlers()[0]->ClassName(), "TQUVLoggerConsoleOutputHandler");

  // Every handler descends from the base class, so the console handler goes too, while the
  // unmanaged one still writes.
  FLogger->UnregisterOutputHandler(TQUVLoggerBaseOutputHandler::StaticClass());
  EXPECT_EQ(Managed(), 0u);
  EXPECT_EQ(FLogger->OutputHandlers(), std::vector<TQUVLoggerBaseOutputHandler*>{&unmanaged});
  FLogger->Info(1);
  EXPECT_EQ(unmanaged.Written, 1);
}

TEST_F(HandlerManagement, UnregisterAllFreesManagedKeepsUnmanagedAndWritesNowhere) {
  TArgumentsHandler unmanaged("unmanaged");
  FLogger->RegisterOutputHandler(&unmanaged);
  Create(ArgumentsClass(), {"managed"});
  std::vector<std::string> seen;
  // OnOutput receives every entry along with its ID, independently of the handler lists.
  FLogger->OnOutput = [&](rtl::TObject*, const TQUVLoggerOutputInformation& AInfo) { seen.push_back(AInfo.ID); };

  FLogger->UnregisterAllOutputHandlers();
  EXPECT_EQ(FFreed, std::vector<std::string>{"(managed)"});
  EXPECT_TRUE(FLogger->OutputHandlers().empty());
  EXPECT_EQ(Managed(), 0u);
  FLogger->Info(1);
  EXPECT_EQ(unmanaged.Written, 0);
  // The first entry of this logger has the ID "0".
  EXPECT_EQ(seen, std::vector<std::string>{"0"});  // only OnOutput hears of it
}

// --- A handler freed while registered -----------------------------------------------------------

TEST_F(HandlerManagement, AFreedHandlerLeavesTheListsOfEveryLoggerThatHoldsIt) {
  // Both loggers start empty, so their lists hold only what this test registers.
  FLogger->UnregisterAllOutputHandlers();
  TArgumentsHandler kept("kept");
  auto other = std::make_unique<TQUVCustomLogger>();
  other->UnregisterAllOutputHandlers();
  auto going = std::make_unique<TArgumentsHandler>("going");
  FLogger->RegisterOutputHandlers({going.get(), &kept, going.get()});
  other->RegisterOutputHandlers({going.get(), &kept});
  // A managed handler of one logger may stand in another's unmanaged list.
  TArgumentsHandler* managed = Create(ArgumentsClass(), {"managed"});
  other->RegisterOutputHandler(managed);

  // Destroying going removes both of its entries from FLogger and its entry from other.
  going.reset();
  EXPECT_EQ(FLogger->OutputHandlers(), std::vector<TQUVLoggerBaseOutputHandler*>{&kept});
  EXPECT_EQ(other->OutputHandlers(), (std::vector<TQUVLoggerBaseOutputHandler*>{&kept, managed}));
  // Freeing the managed handler through its owner also takes it off other's unmanaged list.
  FLogger->UnregisterOutputHandler(managed);
  EXPECT_EQ(other->OutputHandlers(), std::vector<TQUVLoggerBaseOutputHandler*>{&kept});
  // Entries and a saved configuration reach only the handlers still there.
  for (TQUVCustomLogger* logger : {FLogger.get(), other.get()}) {
    logger->Info(1);
    rtl::TStringStream stream;
    logger->SaveConfigurationToStream(stream);
  }
  // kept is written once by each of the two loggers.
  EXPECT_EQ(kept.Written, 2);
  // A logger that goes first leaves nothing behind in the handlers it held.
  other.reset();
}

// After each kind of removal, destroying the handler from inside an entry of the same logger has
// to finish without touching that logger.
TEST_F(HandlerManagement, AHandlerUnregisteredInEveryWayNoLongerWaitsForTheLoggerWhenFreed) {
  const struct {
    const char* Way;
    std::function<void(TQUVCustomLogger&, TQUVLoggerBaseOutputHandler*)> Unregister;
  } ways[] = {
      {"one", [](TQUVCustomLogger& L, TQUVLoggerBaseOutputHandler* H) { L.UnregisterOutputHandler(H); }},
      {"several", [](TQUVCustomLogger& L, TQUVLoggerBaseOutputHandler* H) { L.UnregisterOutputHandlers({H}); }},
      {"all", [](TQUVCustomLogger& L, TQUVLoggerBaseOutputHandler*) { L.UnregisterAllOutputHandlers(); }},
  };
  for (const auto& way : ways) {
    auto going = std::make_unique<TArgumentsHandler>(way.Way);
    FLogger->RegisterOutputHandler(going.get());
    way.Unregister(*FLogger, going.get());
    // Freed inside an entry of the logger, whose lists cannot change then: a handler that
    // still knew the logger would end the program.
    TRecordingHandler freeing;
    freeing.OnLogOutput = [&](const TQUVLoggerOutputInformation&) { going.reset(); };
    FLogger->RegisterOutputHandler(&freeing);
    FLogger->Info(1);
    // going being null shows the reset inside the entry completed.
    EXPECT_FALSE(going) << way.Way;
    FLogger->UnregisterOutputHandler(&freeing);
  }
}

// Tells when its destruction has begun.
class TNotingHandler : public TArgumentsHandler {
 public:
  std::promise<void> Going;
  // The derived destructor runs before the base destructors, so the promise is set before the
  // handler's own teardown begins.
  ~TNotingHandler() override { Going.set_value(); }
};

// One thread's entry has already passed going and is held inside blocking. Meanwhile another
// thread destroys going, and its destruction has to wait until the entry ends.
TEST_F(HandlerManagement, AFreedHandlerWaitsForTheEntryBeingHandedOver) {
  FLogger->UnregisterAllOutputHandlers();
  auto going = std::make_unique<TNotingHandler>();
  std::future<void> goingBegun = going->Going.get_future();
  TRecordingHandler blocking;
  std::promise<void> inside, release;
  std::shared_future<void> released = release.get_future().share();
  std::future<void> freed;
  bool freedBeforeTheEntryEnded = true;
  // Signals that the entry is inside, waits for the release, then records whether the freeing
  // thread had already finished.
  blocking.OnLogOutput = [&](const TQUVLoggerOutputInformation&) {
    inside.set_value();
    ASSERT_EQ(released.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    freedBeforeTheEntryEnded = freed.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  };
  // The entry has passed the handler that goes and stays inside the next one.
  FLogger->RegisterOutputHandlers({going.get(), &blocking});
  std::future<void> logging = std::async(std::launch::async, [&] { FLogger->Info(1); });
  ASSERT_EQ(inside.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
  freed = std::async(std::launch::async, [&] { going.reset(); });
  // The release only happens once destruction is known to have begun, so the check in the handler
  // is meaningful.
  ASSERT_EQ(goingBegun.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  release.set_value();
  ASSERT_EQ(logging.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_EQ(freed.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  // The freeing thread had not finished when the entry ended, which shows it waited.
  EXPECT_FALSE(freedBeforeTheEntryEnded);
  EXPECT_EQ(FLogger->OutputHandlers(), std::vector<TQUVLoggerBaseOutputHandler*>{&blocking});
  FLogger->UnregisterAllOutputHandlers();
}

// A removal returns once the entries being handed over when it began are done: an entry that
// begins later, and queues on the busy handler's lock, keeps it waiting no longer.
TEST_F(HandlerManagement, ARemovalWaitsForTheEntriesHandedOverWhenItBeganOnly) {
  FLogger->UnregisterAllOutputHandlers();
  TArgumentsHandler removed;
  FLogger->RegisterOutputHandler(&removed);
  TRecordingHandler slow;
  // entered counts entries reaching slow. Entry n leaves once permits exceeds n, or once
  // quv::test::Bound has run out.
  std::atomic<int> entered{0}, permits{0};
  slow.OnLogOutput = [&](const TQUVLoggerOutputInformation&) {
    const int entry = entered++;
    const auto until = std::chrono::steady_clock::now() + quv::test::Bound;
    while (permits.load() <= entry && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  };
  FLogger->RegisterOutputHandler(&slow);
  // The first thread's Info(1) becomes entry 0. Its Info(3) can only start after that entry has
  // been released.
  std::future<void> first = std::async(std::launch::async, [&] {
    FLogger->Info(1);
    FLogger->Info(3);
  });
  while (entered.load() == 0) std::this_thread::yield();
  std::atomic<pid_t> changer{0};
  std::future<void> change = std::async(std::launch::async, [&] {
    changer = pid_t(::syscall(SYS_gettid));
    FLogger->UnregisterOutputHandler(&removed);
  });
  while (changer.load() == 0) std::this_thread::yield();
  // The remover thread has to be asleep, waiting on the entry in progress, before the later entry
  // is started.
  ASSERT_TRUE(SleepsSoon(changer.load()));
  std::atomic<pid_t> second{0};
  std::future<void> later = std::async(std::launch::async, [&] {
    second = pid_t(::syscall(SYS_gettid));
    FLogger->Info(2);
  });
  while (second.load() == 0) std::this_thread::yield();
  ASSERT_TRUE(SleepsSoon(second.load()));
  // The first entry ends; the later one and the first thread's next keep the handler busy.
  permits = 1;
  EXPECT_EQ(change.wait_for(quv::test::Bound), std::future_status::ready);
  // Permits were still below 2 when the removal finished, so the removal did not wait for the
  // later entries.
  EXPECT_LT(permits.load(), 2);
  permits = 3;
  first.get();
  later.get();
  change.get();
  // All three Info calls reached slow.
  EXPECT_EQ(entered.load(), 3);
  FLogger->UnregisterAllOutputHandlers();
}

TEST_F(HandlerManagement, AHandlerAndTheLoggersHoldingItFreedAtOnceOnThreeThreadsAllGo) {
  // A hundred rounds vary how the three destructions interleave.
  for (int round = 0; round < 100; ++round) {
    auto first = std::make_unique<TQUVCustomLogger>();
    auto second = std::make_unique<TQUVCustomLogger>();
    auto held = std::make_unique<TArgumentsHandler>("held");
    first->RegisterOutputHandler(held.get());
    second->RegisterOutputHandler(held.get());
    // The latch releases all three threads together, so the two loggers and the handler are
    // destroyed at once.
    std::latch start(3);
    auto freeing = [&](auto& AObject) {
      return std::async(std::launch::async, [&] {
        start.arrive_and_wait();
        AObject.reset();
      });
    };
    std::future<void> freed[] = {freeing(first), freeing(second), freeing(held)};
    // Each destruction has to finish within the limit, which means none of them deadlocked.
    for (auto& done : freed) ASSERT_EQ(done.wait_for(std::chrono::seconds(60)), std::future_status::ready) << round;
  }
}

// --- Switching ----------------------------------------------------------------------------------

TEST_F(HandlerManagement, DeactivateAllSilencesEveryHandlerAndActivateAllTurnsEveryOneOn) {
  FLogger->UnregisterAllOutputHandlers();
  TArgumentsHandler first("first"), second("second");
  FLogger->RegisterOutputHandlers({&first, &second});
  TArgumentsHandler* managed = Create(ArgumentsClass(), {"managed"});

  // Switches off the unmanaged and managed handlers alike, so nothing is written.
  FLogger->DeactivateAllOutputHandlers();
  EXPECT_FALSE(first.Active());
  EXPECT_FALSE(managed->Active());
  FLogger->Info(1);
  EXPECT_EQ(first.Written + second.Written + managed->Written, 0);

  FLogger->ActivateAllOutputHandlers();
  second.SetActive(false);
  FLogger->Info(2);
  EXPECT_EQ(second.Written, 0);
  // Also turns on the one switched off by itself.
  FLogger->ActivateAllOutputHandlers();
  FLogger->Info(3);
  // first wrote entries 2 and 3, second only entry 3, and managed entries 2 and 3.
  EXPECT_EQ(first.Written, 2);
  EXPECT_EQ(second.Written, 1);
  EXPECT_EQ(managed->Written, 2);
}

// A handler whose SetActive the logger reaches through the virtual setter.
class TSwitchCountingHandler : public TArgumentsHandler {
 public:
  std::vector<bool> Switches;
  // Records each value the logger sets, then hands it on to the base setter.
  void SetActive(bool AValue) override {
    Switches.push_back(AValue);
    TArgumentsHandler::SetActive(AValue);
  }
};

TEST_F(HandlerManagement, SwitchingGoesThroughTheHandlersSetter) {
  TSwitchCountingHandler handler;
  FLogger->RegisterOutputHandler(&handler);
  FLogger->DeactivateAllOutputHandlers();
  FLogger->ActivateAllOutputHandlers();
  // One deactivation and one activation reach the handler as exactly false followed by true.
  EXPECT_EQ(handler.Switches, (std::vector<bool>{false, true}));
  FLogger->UnregisterOutputHandler(&handler);
}

// --- Design-time registration -------------------------------------------------------------------

TEST(DesignTimeRegistration, RegisterPutsTheTCPClientThenTheServerOnTheQUVLoggingPage) {
  std::vector<std::pair<std::string, std::vector<const rtl::TClass*>>> calls;
  // With no registration procedure installed, Register throws.
  EXPECT_THROW(QUVLoggingReg::Register(), rtl::EComponentError);  // no designer

  rtl::SetRegisterComponentsProc([&](const std::string& APage, const std::vector<const rtl::TClass*>& AClasses) {
    calls.emplace_back(APage, AClasses);
  });
  QUVLoggingReg::Register();
  // Resets to an empty procedure so that later tests run without a designer again.
  rtl::SetRegisterComponentsProc({});

  // Register made two calls on the same page, the client first and the server second.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].first, "QUV Logging");
  EXPECT_EQ(calls[0].second, std::vector<const rtl::TClass*>{&TQUVLoggerTCPClient::StaticClass()});
  EXPECT_EQ(calls[1].first, "QUV Logging");
  EXPECT_EQ(calls[1].second, std::vector<const rtl::TClass*>{&TQUVLoggerTCPServer::StaticClass()});
}

}  // namespace
