// The log viewer as a person meets it: its window (TForm112) shown on an X server of the
// bench's own (Xvfb), fed by a host in a separate process (this program with --feed) that logs
// as fast as it can, and watched from another X client (XTest input, Damage for the screen).
//
// Each round runs, in a new order:
//  - Window1k: 1,000 entries, then key presses (Down, Up, ...): the time from an XTest key
//    event to the next change of the window on screen, median of 21.
//  - Window1M: 1,000,000 entries at full speed: rows per second with the window shown and
//    repainting, the longest turn of the event loop meanwhile (how late a 5 ms timer runs),
//    resident memory per row and the rows delivered; the key presses as above; then Save,
//    Open, Expand All and Collapse All, each an XTest click on its toolbar button until its
//    handler has returned, and Open once more after Expand All. An Open is timed until the
//    viewer is idle again: its handler has returned and the window has not changed for 200 ms
//    since it last did. The entries nest three levels deep.
//  - CloseWhileRowsArrive: the LogViewer program fed by such a host; one close, as a window
//    manager sends it, while rows arrive; the time until the program has ended.
// At the end every figure is printed with its median, lowest and highest round against its
// target, beside the machine's load average over the rounds.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTimer>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <malloc.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"
#include "examples/ViewerWindow.h"
#include "logging/QUVLoggingCore.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/fmx/Application.h"
#include "platform/fmx/Dialogs.h"
#include "platform/os/MemoryUsage.h"
#include "tests/platform/fmx/XvfbDisplay.h"
#include "viewer/ULogViewer.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int64_t kLarge = 1000000, kSmall = 1000;
constexpr int kKeyPresses = 21;
constexpr auto kBound = std::chrono::seconds(300);

double Seconds(TClock::duration ADuration) { return std::chrono::duration<double>(ADuration).count(); }

double LoadAverage() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// ---- The host: a separate process

// --feed N: a logger whose only handler is a TCP server handler on a port of the system's
// choice ("port P" on standard output). Once a peer has connected and "go" arrives on standard
// input it logs N entries as fast as it can ("sent"), nested 0, 1, 2, 1, 0, ...; it ends when
// standard input closes.
int Feed(int64_t ACount) {
  TQUVCustomLogger logger;
  logger.UnregisterAllOutputHandlers();
  logger.SetOutputs({loTimeStamp, loProcessID, loThreadID, loLogLevel, loName, loValue, loType});
  TQUVLoggerTCPOutputHandler handler(nullptr, 0);
  logger.RegisterOutputHandler(&handler);
  std::printf("port %d\n", handler.Server()->BoundPort());
  std::fflush(stdout);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) return 1;
  static constexpr int kLevels[] = {0, 1, 2, 1};
  int level = 0;
  for (int64_t i = 0; i < ACount; ++i) {
    const int wanted = kLevels[i % 4];
    while (level < wanted) level += logger.Indent() ? 1 : 0;
    while (level > wanted) {
      logger.Unindent();
      --level;
    }
    logger.Info("Entry " + std::to_string(1000000 + i) + " of the feed: all good");
  }
  std::printf("sent\n");
  std::fflush(stdout);
  while (std::fgets(line, sizeof line, stdin)) {
  }
  logger.UnregisterOutputHandler(&handler);
  return 0;
}

// A child program with its standard input and output piped to us.
class TChild {
 public:
  TChild(const std::vector<std::string>& AArguments, const std::map<std::string, std::string>& AEnvironment = {}) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) throw std::runtime_error("no pipe");
    FPid = ::fork();
    if (FPid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      for (const auto& [name, value] : AEnvironment) ::setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& a : AArguments) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    FIn = ::fdopen(in[1], "w");
    FOut = ::fdopen(out[0], "r");
  }
  ~TChild() {
    if (FIn) std::fclose(FIn);
    if (!Ended()) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
    std::fclose(FOut);
  }
  std::string ReadLine() {
    char line[256] = {};
    return std::fgets(line, sizeof line, FOut) ? line : "";
  }
  void WriteLine(const std::string& ALine) {
    std::fputs((ALine + "\n").c_str(), FIn);
    std::fflush(FIn);
  }
  bool Ended() {
    if (FEnded) return true;
    FEnded = ::waitpid(FPid, nullptr, WNOHANG) == FPid;
    return FEnded;
  }

 private:
  pid_t FPid = -1;
  FILE* FIn = nullptr;
  FILE* FOut = nullptr;
  bool FEnded = false;
};

std::string SelfPath() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

class THost {
 public:
  explicit THost(int64_t ACount) : FChild({SelfPath(), "--feed", std::to_string(ACount)}) {
    const std::string line = FChild.ReadLine();
    if (line.rfind("port ", 0) != 0) throw std::runtime_error("the host did not start");
    FPort = uint16_t(std::stoi(line.substr(5)));
  }
  uint16_t Port() const { return FPort; }
  void Go() { FChild.WriteLine("go"); }

 private:
  TChild FChild;
  uint16_t FPort = 0;
};

// The viewer's settings in a folder of its own: it connects to APort at start.
class TViewerSettings {
 public:
  TViewerSettings(uint16_t APort, const std::string& AProgram)
      : FFolder(std::filesystem::temp_directory_path() / ("quv_bench_viewer_" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(FFolder);
    std::ofstream(FFolder / (AProgram + ".config"))
        << "[Configuration]\nHost=127.0.0.1\nPort=" << APort << "\nAutoConnect=1\n";
  }
  ~TViewerSettings() { std::filesystem::remove_all(FFolder); }
  std::string Folder() const { return FFolder.string(); }
  std::string File(const std::string& AName) const { return (FFolder / AName).string(); }

 private:
  std::filesystem::path FFolder;
};

// ---- Another X client: input as a person gives it, and what the screen shows

class TProbe {
 public:
  TProbe() : FConnection(xcb_connect(nullptr, nullptr)) {
    if (xcb_connection_has_error(FConnection)) throw std::runtime_error("no X display");
    FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    const xcb_query_extension_reply_t* damage = xcb_get_extension_data(FConnection, &xcb_damage_id);
    if (!damage || !damage->present) throw std::runtime_error("no Damage extension");
    FDamageEvent = damage->first_event;
    std::free(xcb_damage_query_version_reply(FConnection, xcb_damage_query_version(FConnection, 1, 1), nullptr));
    FDown = KeyCode(0xff54);
    FUp = KeyCode(0xff52);
  }
  ~TProbe() { xcb_disconnect(FConnection); }

  // The viewer's window, watched for changes from now on.
  viewer::x::TWindowPlace Watch() {
    const auto end = TClock::now() + kBound;
    std::optional<viewer::x::TWindowPlace> window;
    while (!(window = viewer::x::FindViewer(FConnection, FRoot)))
      if (TClock::now() > end) throw std::runtime_error("no viewer window");
    FDamage = xcb_generate_id(FConnection);
    xcb_damage_create(FConnection, FDamage, window->Window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(FConnection);
    FWindow = *window;
    return *window;
  }

  void Click(int AX, int AY) {
    xcb_test_fake_input(FConnection, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, FRoot, int16_t(AX), int16_t(AY), 0);
    xcb_test_fake_input(FConnection, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(FConnection, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(FConnection);
  }

  // Seconds from a key press until the window next changes on screen; the window is left
  // quiet for a moment first.
  double KeyToScreen(bool ADown) {
    WaitQuiet();
    const auto start = TClock::now();
    const uint8_t key = ADown ? FDown : FUp;
    xcb_test_fake_input(FConnection, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(FConnection, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(FConnection);
    if (!WaitDamage(10000)) throw std::runtime_error("the window did not change after a key");
    return Seconds(TClock::now() - start);
  }

  // When the window last changed, once it has not changed for AQuietMs.
  TClock::time_point LastChange(int AQuietMs) {
    TClock::time_point last = TClock::now();
    const auto end = last + kBound;
    while (TClock::now() < end && WaitDamage(AQuietMs)) {
      last = TClock::now();
      xcb_damage_subtract(FConnection, FDamage, XCB_NONE, XCB_NONE);
    }
    return last;
  }

 private:
  uint8_t KeyCode(uint32_t AKeySym) {
    const xcb_setup_t* setup = xcb_get_setup(FConnection);
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        FConnection, xcb_get_keyboard_mapping(FConnection, setup->min_keycode, count), nullptr);
    uint8_t found = 0;
    if (map) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
      for (int i = 0; i < count * map->keysyms_per_keycode && !found; ++i)
        if (syms[i] == AKeySym) found = uint8_t(setup->min_keycode + i / map->keysyms_per_keycode);
    }
    std::free(map);
    if (!found) throw std::runtime_error("no key code");
    return found;
  }
  // Clears what changed and waits until nothing changes for 100 ms.
  void WaitQuiet() {
    do xcb_damage_subtract(FConnection, FDamage, XCB_NONE, XCB_NONE);
    while (WaitDamage(100));
  }
  bool WaitDamage(int ATimeoutMs) {
    xcb_flush(FConnection);
    const auto end = TClock::now() + std::chrono::milliseconds(ATimeoutMs);
    for (;;) {
      while (xcb_generic_event_t* event = xcb_poll_for_event(FConnection)) {
        const bool damaged = (event->response_type & 0x7F) == FDamageEvent + XCB_DAMAGE_NOTIFY;
        std::free(event);
        if (damaged) return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - TClock::now()).count();
      if (left <= 0) return false;
      pollfd p{xcb_get_file_descriptor(FConnection), POLLIN, 0};
      ::poll(&p, 1, int(left));
    }
  }

  xcb_connection_t* FConnection;
  xcb_window_t FRoot = 0;
  viewer::x::TWindowPlace FWindow;
  xcb_damage_damage_t FDamage = 0;
  uint8_t FDamageEvent = 0, FDown = 0, FUp = 0;
};

// ---- The figures of the rounds

struct TFigure {
  const char* Target;  // as printed
  std::function<bool(double)> Met;
  std::vector<double> Values, Loads;
};
std::map<std::string, TFigure>& Figures() {
  static std::map<std::string, TFigure> figures;
  return figures;
}
void Record(const std::string& AName, double AValue) {
  TFigure& f = Figures().at(AName);
  f.Values.push_back(AValue);
  f.Loads.push_back(LoadAverage());
}

void DefineFigures() {
  auto atMost = [](double ALimit) { return [ALimit](double AValue) { return AValue <= ALimit; }; };
  auto atLeast = [](double ALimit) { return [ALimit](double AValue) { return AValue >= ALimit; }; };
  Figures() = {
      {"ingest rows/s", {">= 100000", atLeast(100000), {}, {}}},
      {"rows delivered of 1M", {"= 1000000", atLeast(kLarge), {}, {}}},
      {"longest turn while ingesting ms", {"<= 50", atMost(50), {}, {}}},
      {"key to screen 1k ms", {"(reference)", nullptr, {}, {}}},
      {"key to screen 1M ms", {"(reference)", nullptr, {}, {}}},
      {"key to screen 1M / 1k", {"<= 1.2", atMost(1.2), {}, {}}},
      {"Save 1M s", {"<= 3", atMost(3), {}, {}}},
      {"Open 1M s", {"<= 3", atMost(3), {}, {}}},
      {"Open 1M after Expand All s", {"<= 3", atMost(3), {}, {}}},
      {"Expand All 1M s", {"<= 0.5", atMost(0.5), {}, {}}},
      {"Collapse All 1M s", {"<= 0.5", atMost(0.5), {}, {}}},
      {"bytes per row", {"<= 2048", atMost(2048), {}, {}}},
      {"close to end while rows arrive s", {"<= 1", atMost(1), {}, {}}},
  };
}

void PrintFigures() {
  std::printf("\n%-34s %12s %12s %12s  %-11s %6s  %s\n", "Figure", "median", "lowest", "highest", "target", "load",
              "rounds");
  for (const auto& [name, f] : Figures()) {
    if (f.Values.empty()) continue;
    const auto [low, high] = std::minmax_element(f.Values.begin(), f.Values.end());
    const double median = TRatioReporter::Median(f.Values);
    std::printf("%-34s %12.3f %12.3f %12.3f  %-11s %6.1f  %zu%s\n", name.c_str(), median, *low, *high, f.Target,
                TRatioReporter::Median(f.Loads), f.Values.size(),
                f.Met ? (f.Met(median) ? "  met" : "  missed") : "");
  }
}

// ---- The window in this process

// Turns the event loop as the program does until ADone holds; every 5 ms a timer checks it and
// notes how late it ran, the longest lateness being the longest turn.
double RunUntil(const std::function<bool()>& ADone) {
  double longest = 0;
  bool done = false;
  auto last = TClock::now();
  QTimer tick;
  tick.setTimerType(Qt::PreciseTimer);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    const auto now = TClock::now();
    longest = std::max(longest, Seconds(now - last) - 0.005);
    last = now;
    done = ADone();
  });
  tick.start(5);
  const auto end = TClock::now() + kBound;
  while (!done && TClock::now() < end) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!done) throw std::runtime_error("timed out");
  return longest;
}

// Runs AProbe on a thread of its own while the event loop turns.
void WithProbe(const std::function<void()>& AProbe) {
  std::atomic<bool> finished{false};
  std::exception_ptr error;
  std::thread probe([&] {
    try {
      AProbe();
    } catch (...) {
      error = std::current_exception();
    }
    finished = true;
  });
  try {
    RunUntil([&] { return finished.load(); });
  } catch (...) {
    probe.join();
    throw;
  }
  probe.join();
  if (error) std::rethrow_exception(error);
}

class TShownViewer {
 public:
  explicit TShownViewer(int64_t ACount)
      : FHost(ACount), FSettings(FHost.Port(), std::filesystem::read_symlink("/proc/self/exe").filename().string()) {
    ::setenv("XDG_DOCUMENTS_DIR", FSettings.Folder().c_str(), 1);
    Form = std::make_unique<TForm112>(nullptr);
    Form->Show();
    FPlace = FProbe.Watch();
    RunUntil([&] { return Form->QUVFMXToolBarButton2->Enabled(); });
  }
  ~TShownViewer() { fmx::SetDialogAnswerHook(nullptr); }

  // Seconds the host's entries take to become rows, and the longest turn meanwhile.
  std::pair<double, double> Ingest(int64_t ACount) {
    const auto start = TClock::now();
    FHost.Go();
    // A host that dropped the viewer ends it early: the rows delivered tell.
    double longest = RunUntil([&] { return Rows() >= ACount || !Form->QUVFMXToolBarButton2->Enabled(); });
    longest = std::max(longest, RunUntil([&] { return Form->WaitingRecords() == 0; }));
    return {Seconds(TClock::now() - start), longest};
  }
  int64_t Rows() { return Form->QUVFMXTreeView1->NodeStructureCount(); }

  // Median seconds from a key press to the screen; the first row is clicked for the focus.
  double KeyToScreen() {
    TQUVFMXTreeView& tree = *Form->QUVFMXTreeView1;
    tree.SetVScrollValue(0);
    const fmx::TPointF row = tree.LocalToAbsolute(fmx::TPointF(100, 50 + 12));
    std::vector<double> times;
    WithProbe([&] {
      FProbe.Click(FPlace.X + int(row.X), FPlace.Y + int(row.Y));
      for (int i = 0; i < kKeyPresses; ++i) times.push_back(FProbe.KeyToScreen(i % 2 == 0));
    });
    return TRatioReporter::Median(times);
  }

  // Seconds from a click on the toolbar button until its handler has returned, or with
  // AUntilIdle until the viewer is idle again; AFile answers a file dialog.
  double ClickButton(TQUVFMXToolBarButton* AButton, const std::string& AFile = "", bool AUntilIdle = false) {
    fmx::SetDialogAnswerHook([AFile](fmx::TDialogAnswer& A) { A.ChooseFile(AFile); });
    auto handler = AButton->OnClick;
    std::atomic<bool> done{false};
    TClock::time_point clicked, returned, changed;
    AButton->OnClick = [&](fmx::TFmxObject* S) {
      handler(S);
      returned = TClock::now();
      done = true;
    };
    const fmx::TPointF at = AButton->LocalToAbsolute(fmx::TPointF(AButton->Width() / 2, AButton->Height() / 2));
    WithProbe([&] {
      clicked = TClock::now();
      FProbe.Click(FPlace.X + int(at.X), FPlace.Y + int(at.Y));
      const auto end = TClock::now() + kBound;
      while (!done && TClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (AUntilIdle) changed = FProbe.LastChange(200);
    });
    AButton->OnClick = handler;
    if (!done) throw std::runtime_error("the button did not answer");
    return Seconds((AUntilIdle ? std::max(returned, changed) : returned) - clicked);
  }
  std::string File(const std::string& AName) const { return FSettings.File(AName); }

  std::unique_ptr<TForm112> Form;

 private:
  THost FHost;
  TViewerSettings FSettings;
  TProbe FProbe;
  viewer::x::TWindowPlace FPlace;
};

void Window1k(benchmark::State& AState) {
  for (auto _ : AState) {
    TShownViewer viewer(kSmall);
    viewer.Ingest(kSmall);
    const double key = viewer.KeyToScreen();
    Record("key to screen 1k ms", key * 1e3);
    AState.SetIterationTime(key);
  }
}

void Window1M(benchmark::State& AState) {
  for (auto _ : AState) {
    // Freed memory goes back first, so that the rows' memory is what the heap grows by.
    malloc_trim(0);
    const uint64_t before = os::GetMemoryUsage();
    TShownViewer viewer(kLarge);
    const auto [seconds, longest] = viewer.Ingest(kLarge);
    const int64_t rows = viewer.Rows();
    Record("rows delivered of 1M", double(rows));
    Record("ingest rows/s", double(rows) / seconds);
    Record("longest turn while ingesting ms", longest * 1e3);
    Record("bytes per row", double(os::GetMemoryUsage() - before) / double(std::max<int64_t>(rows, 1)));
    const double key = viewer.KeyToScreen();
    Record("key to screen 1M ms", key * 1e3);
    TForm112& f = *viewer.Form;
    const std::string file = viewer.File("rows.tcplog");
    Record("Save 1M s", viewer.ClickButton(f.QUVFMXToolBarButton7, file));
    Record("Open 1M s", viewer.ClickButton(f.QUVFMXToolBarButton6, file, true));
    Record("Expand All 1M s", viewer.ClickButton(f.QUVFMXToolBarButton5));
    Record("Collapse All 1M s", viewer.ClickButton(f.QUVFMXToolBarButton4));
    viewer.ClickButton(f.QUVFMXToolBarButton5);
    Record("Open 1M after Expand All s", viewer.ClickButton(f.QUVFMXToolBarButton6, file, true));
    AState.SetIterationTime(seconds);
  }
}

// The LogViewer program, closed once while rows arrive.
void CloseWhileRowsArrive(benchmark::State& AState) {
  for (auto _ : AState) {
    THost host(kLarge);
    TViewerSettings settings(host.Port(), "LogViewer");
    TChild program({QUV_LOG_VIEWER}, {{"XDG_DOCUMENTS_DIR", settings.Folder()}});
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    std::optional<viewer::x::TWindowPlace> window;
    const auto end = TClock::now() + kBound;
    while (!(window = viewer::x::FindViewer(x, root)) && TClock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!window) {
      xcb_disconnect(x);
      AState.SkipWithError("no viewer window");
      return;
    }
    host.Go();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // rows arriving: not a synchronisation
    const auto start = TClock::now();
    viewer::x::Close(x, window->Window);
    while (!program.Ended() && TClock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double seconds = Seconds(TClock::now() - start);
    xcb_disconnect(x);
    Record("close to end while rows arrive s", seconds);
    AState.SetIterationTime(seconds);
  }
}

BENCHMARK(Window1k)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Window1M)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(CloseWhileRowsArrive)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

// --rounds N (default 7) before Google Benchmark's own arguments.
int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--feed") return Feed(std::stoll(argv[2]));
  TForm112::PrepareProcess();  // the window's process as the program's
  int rounds = 7;
  if (argc >= 3 && std::string(argv[1]) == "--rounds") {
    rounds = std::stoi(argv[2]);
    argv[2] = argv[0];
    argv += 2;
    argc -= 2;
  }
  const std::string skip = fmx::test::TXvfbDisplay::Start(1024, 768);
  if (!skip.empty()) {
    std::fprintf(stderr, "%s\n", skip.c_str());
    return 1;
  }
  DefineFigures();
  TRatioReporter reporter;
  const double loadBefore = LoadAverage();
  const bool ran = RunPairedRounds(argc, argv, reporter, rounds);
  // The key figure paired round by round.
  TFigure& small = Figures().at("key to screen 1k ms");
  TFigure& large = Figures().at("key to screen 1M ms");
  for (size_t i = 0; i < std::min(small.Values.size(), large.Values.size()); ++i)
    Record("key to screen 1M / 1k", large.Values[i] / small.Values[i]);
  PrintFigures();
  std::printf("load average (1 min) %.1f before, %.1f after, on %ld cores\n", loadBefore, LoadAverage(),
              ::sysconf(_SC_NPROCESSORS_ONLN));
  fmx::test::TXvfbDisplay::Stop();
  return ran ? 0 : 1;
}
