// The FMX logger on offscreen forms: pictures, their entries and ids, and the exception hook.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>

#include "platform/fmx/Application.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/Shapes.h"
#include "platform/rtl/MainThreadQueue.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "tests/uiloggers/UILoggerTestSupport.h"
#include "uiloggers/FMX.QUVLogging.h"

namespace uiloggers::test {
namespace {

using TLogger = TTestUILogger<TQUVFMXLogger>;

// This subclass has its own class registration, so the IsPicture cases can show that a class
// derived from TBitmap is accepted too.
class TDerivedBitmap : public fmx::TBitmap {
  QUV_CLASS(TDerivedBitmap, fmx::TBitmap)
 public:
  using TBitmap::TBitmap;
};

// Turns the bytes of a picture entry back into a bitmap so that single pixels can be checked.
fmx::TBitmap Decode(const std::string& APng) {
  rtl::TBytesStream stream(rtl::TBytes(APng.begin(), APng.end()));
  fmx::TBitmap bitmap;
  bitmap.LoadFromStream(&stream);
  return bitmap;
}

// Every test gets a new logger and a 40x30 main form. The form holds a red 10x10 square at 10,10,
// so pixel 15,15 is red and 30,25 is not covered.
class FMXLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger = std::make_unique<TLogger>();
    Logger->UnregisterAllOutputHandlers();
    // After the unregister call, the recording handler is the one handler this fixture registers.
    Logger->RegisterOutputHandler(&Handler);
    Form = std::make_unique<fmx::TForm>(nullptr);
    Form->SetBounds(0, 0, 40, 30);
    Red = new fmx::TRectangle(Form.get());
    Red->SetBounds(10, 10, 10, 10);
    Red->Fill().SetColor(fmx::TAlphaColors::Red);
    Red->Stroke().SetKind(fmx::TBrushKind::None);
    Form->AddObject(Red);
    fmx::Application().SetMainForm(Form.get());
  }
  // The main form and OnException belong to the whole application, so they are reset here.
  // Otherwise the next test would start with this test's form and hook.
  void TearDown() override {
    fmx::Application().SetMainForm(nullptr);
    fmx::Application().OnException = nullptr;
    Logger.reset();
  }

  TRecordingHandler Handler;
  std::unique_ptr<TLogger> Logger;
  std::unique_ptr<fmx::TForm> Form;
  fmx::TRectangle* Red = nullptr;
};

TEST_F(FMXLoggerTest, CapturesNothingWithoutALoggerFormOrPixels) {
  auto* thin = new fmx::TRectangle(Form.get());
  thin->SetBounds(0, 0, 0, 10);
  Form->AddObject(thin);
  fmx::TForm empty(nullptr);
  empty.SetBounds(0, 0, 0, 0);
  struct TCase {
    const char* Name;
    std::function<void()> Capture;
  };
  const TCase cases[] = {
      {"inactive screenshot", [&] { Logger->SetActive(false); Logger->LogScreenShot(); }},
      {"inactive control", [&] { Logger->SetActive(false); Logger->LogControl(Red); }},
      {"no main form", [&] { fmx::Application().SetMainForm(nullptr); Logger->LogScreenShot(); }},
      {"0 x 0 form", [&] { fmx::Application().SetMainForm(&empty); Logger->LogScreenShot(); }},
      {"no control", [&] { Logger->LogControl(nullptr); }},
      {"0 wide control", [&] { Logger->LogControl(thin); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case may switch the logger off or change the main form, so both are set again first and
    // the cases do not depend on their order.
    Logger->SetActive(true);
    fmx::Application().SetMainForm(Form.get());
    // The Info entry and the cleared records give a known starting id. A capture that used up a
    // number would show as a changed RootID.
    Logger->Info(1);
    const int32_t id = Logger->RootID();
    Handler.Records.clear();
    c.Capture();
    EXPECT_TRUE(Handler.Records.empty());
    EXPECT_EQ(Logger->RootID(), id);
  }
}

// The logger's own filters leave out All, yet both pictures still reach Handler. The withoutAll
// handler also filters out All and gets neither picture.
TEST_F(FMXLoggerTest, PictureEntriesAreNumberedAndWrittenOnlyWhereAllIsFiltered) {
  TRecordingHandler withoutAll;
  withoutAll.SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::All});
  Logger->RegisterOutputHandler(&withoutAll);
  Logger->SetLogLevelFilters(TQUVLoggerLogLevelHelper::AllLevels() - TQUVLoggerLogLevelFilters{TQUVLoggerLogLevel::All});
  // This 8x6 frame has a black stroke and no fill at the form's corner. Its edge pixel 0,0 is
  // black in both pictures, and its middle pixel 4,3 is clear in the control picture.
  auto* frame = new fmx::TRectangle(Form.get());
  frame->SetBounds(0, 0, 8, 6);
  frame->Fill().SetKind(fmx::TBrushKind::None);
  frame->Stroke().SetColor(fmx::TAlphaColors::Black);
  Form->AddObject(frame);
  Logger->Info(1);
  const int32_t n = Logger->RootID();
  Handler.Records.clear();
  withoutAll.Records.clear();

  Logger->LogScreenShot();
  Logger->LogControl(frame);

  ASSERT_EQ(Handler.Records.size(), 2u);
  EXPECT_TRUE(withoutAll.Records.empty());
  // Two pictures use two ids, n and n+1, which leaves RootID at n+2.
  EXPECT_EQ(Logger->RootID(), n + 2);
  ExpectPictureEntry(Handler.Records[0], n);
  ExpectPictureEntry(Handler.Records[1], n + 1);

  // The form on opaque white where nothing is painted.
  fmx::TBitmap shot = Decode(PictureBytes(Handler.Records[0]));
  ASSERT_EQ(shot.Width(), 40);
  ASSERT_EQ(shot.Height(), 30);
  EXPECT_EQ(shot.Pixel(15, 15), fmx::TAlphaColors::Red);
  EXPECT_EQ(shot.Pixel(30, 25), 0xFFFFFFFFu);
  EXPECT_EQ(shot.Pixel(0, 0), fmx::TAlphaColors::Black);
  // The control alone, transparent where it paints nothing.
  fmx::TBitmap control = Decode(PictureBytes(Handler.Records[1]));
  ASSERT_EQ(control.Width(), 8);
  ASSERT_EQ(control.Height(), 6);
  EXPECT_EQ(control.Pixel(0, 0), fmx::TAlphaColors::Black);
  // A value of 0 is fully transparent: the frame paints nothing inside its stroke, and the control
  // picture has no form behind it.
  EXPECT_EQ(control.Pixel(4, 3), 0u);
}

TEST_F(FMXLoggerTest, APictureEntryCarriesTheTimeOfTheLastLevelOperation) {
  Logger->StartTimer();
  Logger->SetTimeStampOutputMode(tsomTicks);
  Logger->Info(1);
  Logger->LogScreenShot();
  Logger->Info(2);
  ASSERT_EQ(Handler.Records.size(), 3u);
  // The picture entry repeats the tick stamp of Info(1), while Info(2) gets a stamp of its own.
  EXPECT_EQ(Handler.Records[1].TimeStampOutput, Handler.Records[0].TimeStampOutput);
  EXPECT_NE(Handler.Records[2].TimeStampOutput, Handler.Records[0].TimeStampOutput);
  Logger->StopTimer(false, lsmTicks);
}

TEST_F(FMXLoggerTest, AFailedEntryAHandlerWroteKeepsItsNumberAndACallOffTheMainThreadTakesNone) {
  const int32_t n = Logger->RootID();
  TRaisingHandler raising;
  Logger->RegisterOutputHandler(&raising);
  // The raising handler throws EInOutError out of both capture calls, after Handler has already
  // recorded each entry.
  EXPECT_THROW(Logger->LogScreenShot(), rtl::EInOutError);
  EXPECT_THROW(Logger->LogControl(Red), rtl::EInOutError);
  Logger->UnregisterOutputHandler(&raising);
  // The logger's own handler wrote both entries before the raising one: their numbers stay used.
  ASSERT_EQ(Handler.Records.size(), 2u);
  EXPECT_EQ(Handler.Records[0].ID, rtl::IntToStr(n));
  EXPECT_EQ(Handler.Records[1].ID, rtl::IntToStr(n + 1));
  EXPECT_EQ(Logger->RootID(), n + 2);
  Handler.Records.clear();

  std::string messages;
  std::thread worker([&] {
    // The unary plus turns each captureless lambda into a plain function pointer, so both lambdas
    // share one type in the initializer list.
    for (auto capture : {+[](TLogger& L, fmx::TControl*) { L.LogScreenShot(); },
                         +[](TLogger& L, fmx::TControl* C) { L.LogControl(C); }}) {
      try {
        capture(*Logger, Red);
      } catch (const rtl::EInvalidOperation& e) {
        messages += std::string(e.what()) + "\n";
      }
    }
  });
  worker.join();
  EXPECT_EQ(messages,
            "LogScreenShot must be called on the main thread\nLogControl must be called on the main thread\n");
  EXPECT_TRUE(Handler.Records.empty());
  EXPECT_EQ(Logger->RootID(), n + 2);
}

TEST_F(FMXLoggerTest, RecognisesBitmapsAsPictures) {
  fmx::TBitmap bitmap(3, 2);
  bitmap.Clear(fmx::TAlphaColors::Blue);
  TDerivedBitmap derived(2, 2);
  fmx::TBitmap empty;
  const std::string png = [&] {
    rtl::TStringStream s;
    bitmap.SaveToStream(&s);
    return s.DataString();
  }();
  // Any TBitmap object counts as a picture, even a derived one or one without pixels. A null
  // bitmap pointer, a string of the saved bytes, another object and an empty value do not.
  ExpectIsPicture(*Logger, {
      {"bitmap", &bitmap, true},
      {"derived bitmap", &derived, true},
      {"bitmap without pixels", &empty, true},
      {"nil bitmap", static_cast<fmx::TBitmap*>(nullptr), false},
      {"string of PNG bytes", png, false},
      {"another object", Red, false},
      {"empty value", rtti::TValue(), false},
  });
  // The picture's bytes are exactly what SaveToStream writes, and they decode back to the blue
  // fill.
  EXPECT_EQ(SavedPicture(*Logger, &bitmap), png);
  EXPECT_EQ(Decode(png).Pixel(2, 1), fmx::TAlphaColors::Blue);
  // The empty bitmap is a picture but has no image, so it yields no stream and no text.
  ExpectNoImage(*Logger, {&empty, png, rtti::TValue()});
  // A bitmap without pixels is a picture without an image.
  Logger->InfoFormat("{%pichex}", {&empty});
  ASSERT_EQ(Handler.Records.size(), 1u);
  EXPECT_EQ(Handler.Records[0].ValueOutput, "[Value: #BEGINPIC##ENDPIC#]");
}

// Raises AException from a closure the event loop runs.
template <class E>
void RaiseInTheLoop(E AException) {
  // The closure is queued from a second thread that is then joined. ProcessMessages runs the
  // closure on this thread, so the throw comes out of the event loop.
  std::thread other([&] { rtl::TThread::Queue([AException] { throw AException; }); });
  other.join();
  fmx::Application().ProcessMessages();
}

TEST_F(FMXLoggerTest, TheHookLogsWhatReachesTheEventLoop) {
  int hostCalls = 0;
  fmx::Application().OnException = [&](rtl::TObject*, std::exception_ptr) { ++hostCalls; };
  Logger->SetExceptionHandling(true);
  // Turning the hook on a second time must not log twice. Three throws give only two records: the
  // EAbort is not logged, and the int is reported as an unknown exception.
  Logger->SetExceptionHandling(true);
  RaiseInTheLoop(std::runtime_error("boom"));
  RaiseInTheLoop(42);
  RaiseInTheLoop(rtl::EAbort("silent"));
  // While the hook is on, the host's own OnException is never called.
  EXPECT_EQ(hostCalls, 0);
  ASSERT_EQ(Handler.Records.size(), 2u);
  EXPECT_EQ(Handler.Records[0].LogLevel, TQUVLoggerLogLevel::Exception);
  EXPECT_EQ(Handler.Records[0].ValueOutput, "[Value: boom]");
  EXPECT_EQ(Handler.Records[1].ValueOutput, "[Value: Unknown exception]");

  bool asked = false;
  // When OnHandleException sets AOutput to false, no record is written and no id is used.
  Logger->OnHandleException = [&](rtl::TObject*, const std::exception&, bool& AOutput) {
    asked = true;
    AOutput = false;
  };
  const int32_t n = Logger->RootID();
  RaiseInTheLoop(std::runtime_error("declined"));
  EXPECT_TRUE(asked);
  EXPECT_EQ(Handler.Records.size(), 2u);
  EXPECT_EQ(Logger->RootID(), n);

  Logger->SetExceptionHandling(false);
  // Turning the hook off leaves OnException empty, not set back to the host handler that was there
  // before.
  EXPECT_FALSE(fmx::Application().OnException);
}

TEST_F(FMXLoggerTest, TheLastLoggerToHookHoldsTheEventAndAnyLoggerGoingClearsIt) {
  TLogger other;
  other.UnregisterAllOutputHandlers();
  TRecordingHandler otherHandler;
  other.RegisterOutputHandler(&otherHandler);
  Logger->SetExceptionHandling(true);
  // The logger that hooked last takes the exception, and the first logger records nothing.
  other.SetExceptionHandling(true);
  RaiseInTheLoop(std::runtime_error("boom"));
  EXPECT_TRUE(Handler.Records.empty());
  EXPECT_EQ(otherHandler.Records.size(), 1u);

  // A handler that no logger set is cleared anyway when a logger that never hooked is destroyed.
  fmx::Application().OnException = [](rtl::TObject*, std::exception_ptr) {};
  { TLogger neverHooked; }
  EXPECT_FALSE(fmx::Application().OnException);
}

// This checks the FMX unit's own QUVLogger against the shared singleton rules.
TEST(FMXQUVLoggerTest, IsOneLoggerOfItsOwnWithAConsoleHandler) { ExpectOwnSingleton(&FMX::QUVLogging::QUVLogger); }

}  // namespace
}  // namespace uiloggers::test
