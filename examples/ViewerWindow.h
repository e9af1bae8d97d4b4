#pragma once
// The log viewer's window as another X client sees it (the demo's camera, the window tests and
// the benchmark): found by its caption on the X server of DISPLAY, its pixels, and a close as a
// window manager sends it.
#include <xcb/xcb.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace viewer::x {

struct TWindowPlace {
  xcb_window_t Window = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

xcb_atom_t Atom(xcb_connection_t* AConnection, const char* AName);
// The viewer's shown top-level window and its place on the screen.
std::optional<TWindowPlace> FindViewer(xcb_connection_t* AConnection, xcb_window_t ARoot);
// The window's pixels as ARGB, row by row; empty when the server does not give them as 32
// bits a pixel of a 24-bit screen.
std::vector<uint32_t> Grab(xcb_connection_t* AConnection, const TWindowPlace& AWindow);
// What a window manager sends when a person closes the window.
void Close(xcb_connection_t* AConnection, xcb_window_t AWindow);

}  // namespace viewer::x
