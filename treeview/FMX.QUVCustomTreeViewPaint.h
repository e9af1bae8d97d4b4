/*
 * Defines the corner enums for the empty header spaces, a move-only guard that pairs one canvas
 * SaveState with one RestoreState, and the std::function types of the painting events.
 * Before-events take flags by reference for the handler to set, while after-events carry the same
 * data without flags. SaveStateEx returns the guard and RestoreStateEx gives it back, and its
 * destructor covers any path that skips that call.
 */
#pragma once
// What painting the tree view hands to an application: the empty spaces beside the header
// rows, the before- and after-events around every painted element, and the saved canvas
// state that every element keeps around its drawing. Part of the unit FMX.QUVCustomTreeView.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "treeview/FMX.QUVTreeViewData.h"

// Four corners, stored in one byte. Column and group corners are separate enums, so a value of one
// cannot be passed where the other is expected without a cast.
enum TQUVFMXTreeViewColumnEmptySpace : uint8_t { tcesTopLeft, tcesTopRight, tcesBottomLeft, tcesBottomRight };
enum TQUVFMXTreeViewGroupEmptySpace : uint8_t { tgesTopLeft, tgesTopRight, tgesBottomLeft, tgesBottomRight };

// A saved canvas state that is restored once: by RestoreStateEx, or at the latest when it
// goes out of scope, so a handler that raises leaves every save restored.
class TQUVFMXTreeViewCanvasState {
 public:
  // Saves at construction, so every live object that still holds a canvas stands for one
  // outstanding save.
  explicit TQUVFMXTreeViewCanvasState(fmx::TCanvas& ACanvas) : FCanvas(&ACanvas) { ACanvas.SaveState(); }
  // Moving takes over the pending restore and leaves the source empty. This is what lets
  // SaveStateEx return the guard by value without a second restore.
  TQUVFMXTreeViewCanvasState(TQUVFMXTreeViewCanvasState&& AOther) noexcept : FCanvas(AOther.FCanvas) {
    AOther.FCanvas = nullptr;
  }
  // Copying is deleted so that no two objects restore the same save. Move assignment is deleted
  // too, so a guard cannot be overwritten while its save is pending.
  TQUVFMXTreeViewCanvasState(const TQUVFMXTreeViewCanvasState&) = delete;
  TQUVFMXTreeViewCanvasState& operator=(const TQUVFMXTreeViewCanvasState&) = delete;
  TQUVFMXTreeViewCanvasState& operator=(TQUVFMXTreeViewCanvasState&&) = delete;
  ~TQUVFMXTreeViewCanvasState() { Restore(); }
  // Idempotent: the first call restores and clears the pointer, and later calls and the destructor
  // then do nothing.
  void Restore() {
    if (FCanvas) FCanvas->RestoreState();
    FCanvas = nullptr;
  }

 private:
  // Null once restored or moved from; otherwise the canvas whose save is still pending.
  fmx::TCanvas* FCanvas;
};

// Events of painting: the control first, the rectangle as a copy. AAllow False skips the
// element and its after-event; ADefaultDraw False skips only the element's fill and frame.
using TQUVFMXTreeViewBeforeDrawNodeEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                       TQUVFMXTreeViewVirtualNode* ANode, bool& AAllow, bool& ADefaultDraw)>;
using TQUVFMXTreeViewAfterDrawNodeEvent = std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas,
                                                             fmx::TRectF ARect, TQUVFMXTreeViewVirtualNode* ANode)>;
using TQUVFMXTreeViewBeforeDrawNodeTextEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                       TQUVFMXTreeViewVirtualNode* ANode, const std::string& AText, bool& AAllow)>;
using TQUVFMXTreeViewAfterDrawNodeTextEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                       TQUVFMXTreeViewVirtualNode* ANode, const std::string& AText)>;
// The icon, check and expand events: the picture about to be drawn.
using TQUVFMXTreeViewBeforeDrawNodeBitmapEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                       TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* ABitmap, bool& AAllow)>;
using TQUVFMXTreeViewAfterDrawNodeBitmapEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                       TQUVFMXTreeViewVirtualNode* ANode, fmx::TBitmap* ABitmap)>;
using TQUVFMXTreeViewBeforeDrawColumnEvent = std::function<void(
    rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn, bool& AAllow, bool& ADefaultDraw)>;
using TQUVFMXTreeViewAfterDrawColumnEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn)>;
using TQUVFMXTreeViewBeforeDrawColumnHeaderEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                       TQUVFMXTreeViewCacheItemKind AKind, bool& AAllow, bool& ADefaultDraw)>;
using TQUVFMXTreeViewAfterDrawColumnHeaderEvent = std::function<void(
    rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn, TQUVFMXTreeViewCacheItemKind AKind)>;
using TQUVFMXTreeViewBeforeDrawColumnTextEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                       TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText, bool& AAllow)>;
using TQUVFMXTreeViewAfterDrawColumnTextEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AColumn,
                       TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText)>;
using TQUVFMXTreeViewBeforeDrawGroupEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                       int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind, bool& AAllow, bool& ADefaultDraw)>;
using TQUVFMXTreeViewAfterDrawGroupEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                       int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind)>;
using TQUVFMXTreeViewBeforeDrawGroupTextEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                       int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText, bool& AAllow)>;
using TQUVFMXTreeViewAfterDrawGroupTextEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, int AGroup, int AStartColumn,
                       int AEndColumn, TQUVFMXTreeViewCacheItemKind AKind, const std::string& AText)>;
using TQUVFMXTreeViewBeforeDrawColumnEmptySpaceEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                       TQUVFMXTreeViewColumnEmptySpace ASpace, bool& AAllow, bool& ADefaultDraw)>;
using TQUVFMXTreeViewAfterDrawColumnEmptySpaceEvent = std::function<void(
    rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, TQUVFMXTreeViewColumnEmptySpace ASpace)>;
using TQUVFMXTreeViewBeforeDrawGroupEmptySpaceEvent =
    std::function<void(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                       TQUVFMXTreeViewGroupEmptySpace ASpace, bool& AAllow, bool& ADefaultDraw)>;
using TQUVFMXTreeViewAfterDrawGroupEmptySpaceEvent = std::function<void(
    rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect, TQUVFMXTreeViewGroupEmptySpace ASpace)>;
