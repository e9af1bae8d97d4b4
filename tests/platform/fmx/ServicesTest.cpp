/*
 * Checks the application-wide services: the message manager, timers, closures queued from other
 * threads, the clipboard, the exit with forms still owned by the application, the screen scale,
 * the font list and the platform service registry. Application().ProcessMessagesUntil pumps the
 * event loop on the test thread until its predicate holds or the time bound passes. Timer ticks,
 * queued closures and exception reports all happen inside that call, so each test can check them
 * right after it returns.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "platform/fmx/Application.h"
#include "platform/fmx/Clipboard.h"
#include "platform/fmx/PlatformServices.h"
#include "platform/fmx/FontList.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Messages.h"
#include "platform/fmx/Screen.h"
#include "platform/fmx/Timer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainThreadQueue.h"
#include "tests/WaitBound.h"

namespace fmx {
namespace {

// Two empty message classes, so a ping can show that listeners subscribed to the pong class never
// receive it.
class TPingMessage : public TMessage {
  QUV_CLASS(TPingMessage, TMessage)
};
class TPongMessage : public TMessage {
  QUV_CLASS(TPongMessage, TMessage)
};

TEST(MessageManagerTest, DeliversByExactClassAndSurvivesUnsubscribeWhileSending) {
  TMessageManager m;
  int pings = 0, pongs = 0, second = 0;
  int id2 = 0;
  // id2 is captured by reference and only assigned below, so this listener removes the second ping
  // listener while the ping is still being sent.
  int id1 = m.SubscribeToMessage(TPingMessage::StaticClass(), [&](rtl::TObject*, const TMessage&) {
    ++pings;
    m.Unsubscribe(TPingMessage::StaticClass(), id2);  // the next listener must not run
  });
  id2 = m.SubscribeToMessage(TPingMessage::StaticClass(), [&](rtl::TObject*, const TMessage&) { ++second; });
  m.SubscribeToMessage(TPongMessage::StaticClass(), [&](rtl::TObject*, const TMessage&) { ++pongs; });
  // Only the first listener runs: the second is unsubscribed mid-send, and the pong listener never
  // sees a ping.
  m.SendMessage(nullptr, TPingMessage());
  EXPECT_EQ(pings, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(pongs, 0);
  // With both ping listeners gone, the next ping reaches no one, so pings stays at 1.
  m.Unsubscribe(TPingMessage::StaticClass(), id1);
  m.SendMessage(nullptr, TPingMessage());
  m.SendMessage(nullptr, TPongMessage());
  EXPECT_EQ(pings, 1);
  EXPECT_EQ(pongs, 1);
}

TEST(TimerTest, FiresOnTheMainThreadWhileEnabled) {
  TTimer timer(nullptr);
  int ticks = 0;
  std::thread::id where;
  timer.OnTimer = [&](TFmxObject*) {
    ++ticks;
    where = std::this_thread::get_id();
    // Turns the timer off from inside its own handler on the third tick.
    if (ticks == 3) timer.SetEnabled(false);
  };
  timer.SetInterval(1);
  // The ASSERT relies on ProcessMessagesUntil returning true when the predicate is met within the
  // bound.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return ticks >= 3; }, quv::test::BoundMs));
  EXPECT_EQ(where, std::this_thread::get_id());
  // The predicate never holds, so this pumps for the full 20 ms, and any further tick would still
  // be counted.
  Application().ProcessMessagesUntil([] { return false; }, 20);
  EXPECT_EQ(ticks, 3);  // disabled from its own handler
}

// The first tick throws EAbort, which is not passed to OnException. The second tick disables the
// timer and throws runtime_error, so "tick failed" is the only text collected.
TEST(TimerTest, ExceptionsGoToTheApplicationExceptSilentAborts) {
  TTimer timer(nullptr);
  timer.SetInterval(1);
  int ticks = 0;
  timer.OnTimer = [&](TFmxObject*) {
    if (++ticks == 1) throw rtl::EAbort("quiet");
    timer.SetEnabled(false);
    throw std::runtime_error("tick failed");
  };
  std::string seen;
  // The exception arrives as an exception_ptr; rethrowing it is how what() can be read.
  Application().OnException = [&](rtl::TObject* Sender, std::exception_ptr E) {
    EXPECT_EQ(Sender, &timer);
    try {
      std::rethrow_exception(E);
    } catch (const std::exception& x) {
      seen += x.what();
    }
  };
  EXPECT_TRUE(Application().ProcessMessagesUntil([&] { return !seen.empty(); }, quv::test::BoundMs));
  // Cleared so that later tests cannot call this lambda after the locals it captures are gone.
  Application().OnException = nullptr;
  EXPECT_EQ(seen, "tick failed");
  EXPECT_EQ(ticks, 2);
}

TEST(MainThreadQueueTest, ClosuresQueuedFromAThreadRunOnTheEventLoop) {
  Application().Initialize();
  std::atomic<int> ran{0};
  std::thread::id where;
  std::thread worker([&] {
    rtl::TThread::Queue([&] {
      where = std::this_thread::get_id();
      ++ran;
    });
  });
  // After the join the closure is already queued, so it can only run inside the pump below, on
  // this thread.
  worker.join();
  // Only the event loop runs it: the wake hook schedules it there.
  ASSERT_TRUE(Application().ProcessMessagesUntil([&] { return ran == 1; }, quv::test::BoundMs));
  EXPECT_EQ(where, std::this_thread::get_id());
}

TEST(ClipboardTest, TextRoundTrip) {
  TClipboardService::SetText("Zwei Wörter");
  EXPECT_TRUE(TClipboardService::HasText());
  EXPECT_EQ(TClipboardService::GetText(), "Zwei Wörter");
}

// At exit Qt's statics go before the application object: what it still owns must not be torn
// down then. The child re-runs this test alone, so Qt comes up fresh in it.
TEST(ApplicationTest, FormsOwnedByTheApplicationOutliveTheProcessExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must exit with code 0. A crash while the application-owned form and its running
  // timer are torn down at exit would fail this check.
  EXPECT_EXIT(
      {
        auto* form = new TForm(&Application());
        auto* timer = new TTimer(form);
        timer->SetInterval(1);
        form->Show();
        Application().ProcessMessagesUntil([&] { return form->WindowPainted(); }, 5000);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ScreenTest, ScaleIsPositive) { EXPECT_GT(TScreenService::GetScreenScale(), 0); }

TEST(FontListTest, ListsThePinnedFamilySorted) {
  std::vector<std::string> families = GetFontFamilies();
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  EXPECT_NE(std::find(families.begin(), families.end(), "DejaVu Sans"), families.end());
}

}  // namespace
}  // namespace fmx

namespace fmx {
namespace {
// Returns a fixed position, so the test can tell whether the fake or the built-in service
// answered.
class TFakeMouse : public IFMXMouseService {
 public:
  TPointF GetMousePos() override { return {12.5f, 7}; }
};
}  // namespace

// Current() is one shared registry, so the fake mouse service added here is removed again before
// the test ends.
TEST(PlatformServicesTest, BuiltInServicesAbsentOnesAndFakes) {
  TPlatformServices& services = TPlatformServices::Current();
  EXPECT_FALSE(services.SupportsPlatformService<IFMXMagnifierService>());
  EXPECT_TRUE(services.SupportsPlatformService<IFMXSpellCheckerService>());  // Hunspell, en_US
  auto* clipboard = services.GetPlatformService<IFMXClipboardService>();
  ASSERT_NE(clipboard, nullptr);
  clipboard->SetText("über den Dienst");
  EXPECT_EQ(TClipboardService::GetText(), "über den Dienst");
  auto* metrics = services.GetPlatformService<IFMXDefaultMetricsService>();
  ASSERT_NE(metrics, nullptr);
  EXPECT_EQ(metrics->GetDefaultSize(TComponentKind::CheckBox), TSizeF(120, 19));

  IFMXMouseService* builtIn = services.GetPlatformService<IFMXMouseService>();
  ASSERT_NE(builtIn, nullptr);
  // While registered, the fake takes the place of the built-in service; the shared_ptr keeps it
  // alive.
  services.AddPlatformService<IFMXMouseService>(std::make_shared<TFakeMouse>());
  EXPECT_EQ(services.GetPlatformService<IFMXMouseService>()->GetMousePos(), TPointF(12.5f, 7));
  services.RemovePlatformService<IFMXMouseService>();
  // Removing the fake brings back the very same built-in object, so adding the fake did not
  // discard it.
  EXPECT_EQ(services.GetPlatformService<IFMXMouseService>(), builtIn);
}

}  // namespace fmx
