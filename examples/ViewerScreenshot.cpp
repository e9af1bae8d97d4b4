// The camera of `./run demo` on a machine without a display: on the X server of DISPLAY it
// waits until the log viewer's window shows a screen of rows and stops changing, saves a
// picture of the window as a PNG, says where (and where the window is), and closes the window
// as a person would, so that the viewer ends normally.
//
// ViewerScreenshot <file.png> [seconds]: waits at most that long (default 30); exit code 0 when
// the picture is saved, 1 when the window or its rows did not appear in time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "examples/ViewerWindow.h"
#include "platform/fmx/Bitmap.h"

namespace {

using namespace viewer::x;

// The viewer shades every odd row that is not selected with this colour: a column of the
// window that passes it in this many runs as high as a row (the header's gradient passes it in
// two lines) crosses the whole first screen of the host's tour (six odd rows), not only the
// rows that came before a pause of the host: on a busy machine two pictures alike showed no
// full screen.
constexpr uint32_t kOddRowShade = 0xFFF5F5F5;
constexpr int kRowHeight = 25;
constexpr int kShadedRows = 6;

bool HoldsRows(const std::vector<uint32_t>& APixels, const TWindowPlace& AWindow) {
  for (int x = 0; x < AWindow.Width; ++x) {
    int rows = 0;
    for (int y = 0, run = 0; y < AWindow.Height; ++y) {
      run = APixels[size_t(y) * size_t(AWindow.Width) + size_t(x)] == kOddRowShade ? run + 1 : 0;
      if (run == kRowHeight - 1) ++rows;
    }
    if (rows >= kShadedRows) return true;
  }
  return false;
}

void SavePicture(const std::vector<uint32_t>& APixels, const TWindowPlace& AWindow, const std::string& AFile) {
  fmx::TBitmap picture(AWindow.Width, AWindow.Height);
  for (int y = 0; y < AWindow.Height; ++y)
    for (int x = 0; x < AWindow.Width; ++x) picture.SetPixel(x, y, APixels[size_t(y) * size_t(AWindow.Width) + size_t(x)]);
  picture.SaveToFile(AFile);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::atoi(argv[2]) <= 0)) {
    std::fprintf(stderr, "usage: ViewerScreenshot <file.png> [seconds]\n");
    return 2;
  }
  const std::string file = argv[1];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(argc == 3 ? std::atoi(argv[2]) : 30);
  int screenNumber = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "No X display to look at.\n");
    return 1;
  }
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
  for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
  const xcb_window_t root = screens.data->root;

  // Two pictures a little apart that are equal and hold rows: the window is filled.
  std::vector<uint32_t> previous;
  std::optional<TWindowPlace> viewer;
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    viewer = FindViewer(connection, root);
    if (!viewer) continue;
    const std::vector<uint32_t> shot = Grab(connection, *viewer);
    if (!shot.empty() && shot == previous && HoldsRows(shot, *viewer)) {
      try {
        SavePicture(shot, *viewer, file);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "The picture could not be saved as %s: %s\n", file.c_str(), e.what());
        return 1;
      }
      std::printf("The viewer's window (at %d,%d, %d x %d) is saved in %s\n", viewer->X, viewer->Y, viewer->Width,
                  viewer->Height, file.c_str());
      std::fflush(stdout);
      // A close that comes while the viewer is busy can go unheard: ask again until the window
      // is gone, for a bounded time.
      const auto closeDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      bool closed = false;
      while (!closed && std::chrono::steady_clock::now() < closeDeadline) {
        Close(connection, viewer->Window);
        for (int i = 0; i < 10 && !closed; ++i) {
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
          closed = !FindViewer(connection, root);
        }
      }
      xcb_disconnect(connection);
      if (!closed) std::fprintf(stderr, "The viewer's window did not close in time.\n");
      return closed ? 0 : 1;
    }
    previous = shot;
  }
  std::fprintf(stderr, viewer ? "The viewer's window showed no rows in time.\n" : "No viewer window appeared in time.\n");
  xcb_disconnect(connection);
  return 1;
}
