// The camera of `./run demo` on a machine without a display: on the X server of DISPLAY it
// waits until the log viewer's window shows a screen of rows and stops changing, saves a
// picture of the window as a PNG, says where (and where the window is), and closes the window
// as a person would, so that the viewer ends normally.
//
// ViewerScreenshot <file.png> [seconds]: waits at most that long (default 30); exit code 0 when
// the picture is saved, 1 when the window or its rows did not appear in time.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fmx/Bitmap.h"

namespace {

constexpr const char* kViewerCaption = "QUVLogging TCP Client";
// The viewer shades every odd row that is not selected with this colour: a column of the
// window that passes it in this many runs as high as a row (the header's gradient passes it in
// two lines) crosses a first screen of rows, not only the first few of them.
constexpr uint32_t kOddRowShade = 0xFFF5F5F5;
constexpr int kRowHeight = 25;
constexpr int kShadedRows = 4;

struct TWindowPlace {
  xcb_window_t Window = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

xcb_atom_t Atom(xcb_connection_t* AConnection, const char* AName) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(AConnection, xcb_intern_atom(AConnection, 0, uint16_t(std::strlen(AName)), AName), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

std::string WindowTitle(xcb_connection_t* AConnection, xcb_window_t AWindow, xcb_atom_t AProperty, xcb_atom_t AType) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(AConnection, xcb_get_property(AConnection, 0, AWindow, AProperty, AType, 0, 256), nullptr);
  std::string title;
  if (reply) title.assign(static_cast<const char*>(xcb_get_property_value(reply)), size_t(xcb_get_property_value_length(reply)));
  std::free(reply);
  return title;
}

// The viewer's shown top-level window and its place on the screen.
std::optional<TWindowPlace> FindViewer(xcb_connection_t* AConnection, xcb_window_t ARoot) {
  const xcb_atom_t netName = Atom(AConnection, "_NET_WM_NAME"), utf8 = Atom(AConnection, "UTF8_STRING");
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(AConnection, xcb_query_tree(AConnection, ARoot), nullptr);
  if (!tree) return std::nullopt;
  std::optional<TWindowPlace> found;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    const xcb_window_t w = children[i];
    if (WindowTitle(AConnection, w, netName, utf8) != kViewerCaption &&
        WindowTitle(AConnection, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) != kViewerCaption)
      continue;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(AConnection, xcb_get_window_attributes(AConnection, w), nullptr);
    const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(attributes);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(AConnection, xcb_get_geometry(AConnection, w), nullptr);
    if (shown && geometry) found = TWindowPlace{w, geometry->x, geometry->y, geometry->width, geometry->height};
    std::free(geometry);
  }
  std::free(tree);
  return found;
}

// The window's pixels as ARGB, row by row; empty when the server does not give them as 32
// bits a pixel of a 24-bit screen.
std::vector<uint32_t> Grab(xcb_connection_t* AConnection, const TWindowPlace& AWindow) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      AConnection,
      xcb_get_image(AConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, AWindow.Window, 0, 0, uint16_t(AWindow.Width),
                    uint16_t(AWindow.Height), ~0u),
      nullptr);
  std::vector<uint32_t> pixels;
  const size_t count = size_t(AWindow.Width) * size_t(AWindow.Height);
  if (image && image->depth == 24 && size_t(xcb_get_image_data_length(image)) == count * 4) {
    pixels.resize(count);
    std::memcpy(pixels.data(), xcb_get_image_data(image), count * 4);
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
  }
  std::free(image);
  return pixels;
}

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

// What a window manager sends when a person closes the window.
void Close(xcb_connection_t* AConnection, xcb_window_t AWindow) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = AWindow;
  message.type = Atom(AConnection, "WM_PROTOCOLS");
  message.data.data32[0] = Atom(AConnection, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(AConnection, 0, AWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(AConnection);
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
