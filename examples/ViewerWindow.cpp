/*
 * Inspects and drives the viewer's window from outside through xcb: FindViewer walks the root
 * window's direct children for a viewable one captioned kViewerCaption and returns its place, Grab
 * copies that window's pixels, and Close asks its owner to close it. Each request is paired at
 * once with its blocking reply, and each reply is released with free.
 */
#include "examples/ViewerWindow.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace viewer::x {

namespace {

constexpr const char* kViewerCaption = "QUVLogging TCP Client";

// Reads at most 256 four-byte units (1024 bytes) of the property; a property of another type comes
// back with no value, so the result is then empty, as it is when there is no reply.
std::string WindowTitle(xcb_connection_t* AConnection, xcb_window_t AWindow, xcb_atom_t AProperty, xcb_atom_t AType) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(AConnection, xcb_get_property(AConnection, 0, AWindow, AProperty, AType, 0, 256), nullptr);
  std::string title;
  if (reply) title.assign(static_cast<const char*>(xcb_get_property_value(reply)), size_t(xcb_get_property_value_length(reply)));
  std::free(reply);
  return title;
}

}  // namespace

// With only_if_exists 0 the server creates the atom when absent; XCB_ATOM_NONE comes back only
// when no reply arrives.
xcb_atom_t Atom(xcb_connection_t* AConnection, const char* AName) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(AConnection, xcb_intern_atom(AConnection, 0, uint16_t(std::strlen(AName)), AName), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

std::optional<TWindowPlace> FindViewer(xcb_connection_t* AConnection, xcb_window_t ARoot) {
  const xcb_atom_t netName = Atom(AConnection, "_NET_WM_NAME"), utf8 = Atom(AConnection, "UTF8_STRING");
  xcb_query_tree_reply_t* tree = xcb_query_tree_reply(AConnection, xcb_query_tree(AConnection, ARoot), nullptr);
  if (!tree) return std::nullopt;
  std::optional<TWindowPlace> found;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  // The first viewable match ends the scan; a matching window that is not viewable is passed over.
  for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i) {
    const xcb_window_t w = children[i];
    // The UTF-8 _NET_WM_NAME is tried first, then the older WM_NAME as STRING; either one equal to
    // the caption admits the window.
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

std::vector<uint32_t> Grab(xcb_connection_t* AConnection, const TWindowPlace& AWindow) {
  xcb_get_image_reply_t* image = xcb_get_image_reply(
      AConnection,
      xcb_get_image(AConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, AWindow.Window, 0, 0, uint16_t(AWindow.Width),
                    uint16_t(AWindow.Height), ~0u),
      nullptr);
  std::vector<uint32_t> pixels;
  const size_t count = size_t(AWindow.Width) * size_t(AWindow.Height);
  // Only a 24-bit image with four bytes a pixel is taken: an 800 x 600 window needs exactly
  // 1,920,000 bytes, else the result stays empty.
  if (image && image->depth == 24 && size_t(xcb_get_image_data_length(image)) == count * 4) {
    pixels.resize(count);
    std::memcpy(pixels.data(), xcb_get_image_data(image), count * 4);
    // The top byte of a 24-bit pixel carries no colour, so it is set to make the pixel opaque
    // ARGB.
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
  }
  std::free(image);
  return pixels;
}

void Close(xcb_connection_t* AConnection, xcb_window_t AWindow) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = AWindow;
  message.type = Atom(AConnection, "WM_PROTOCOLS");
  message.data.data32[0] = Atom(AConnection, "WM_DELETE_WINDOW");
  message.data.data32[1] = XCB_CURRENT_TIME;
  // With no event mask the message goes to the client that created the window; the flush sends it
  // now, as no reply follows.
  xcb_send_event(AConnection, 0, AWindow, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
  xcb_flush(AConnection);
}

}  // namespace viewer::x
