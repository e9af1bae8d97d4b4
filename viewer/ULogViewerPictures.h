#pragma once
// The viewer's pictures, drawn in code: the level icons (16 x 16, a disc in the level's colour),
// the toolbar's glyphs (24 and 48 square) and the pictures stretched over the toolbar, its
// buttons, the tree's header bands and its background. Part of the form unit ULogViewer.
#include <string>

#include "logging/QUVLoggingUtils.h"
#include "platform/fmx/Bitmap.h"

namespace viewer {

// The colour at the centre of a level's icon.
fmx::TAlphaColor LevelColor(TQUVLoggerLogLevel ALevel);
fmx::TBitmap LevelIcon(TQUVLoggerLogLevel ALevel);
// AName: "Link", "Unlink", "Clear", "Collapse All", "Expand All", "Open" or "Save".
fmx::TBitmap ToolBarGlyph(const std::string& AName, int ASize);

enum class TButtonLook { Normal, Down, Disabled };
fmx::TBitmap ButtonPicture(TButtonLook ALook);
fmx::TBitmap ToolBarPicture();
fmx::TBitmap HeaderPicture();
// Plain white.
fmx::TBitmap BackgroundPicture();

}  // namespace viewer
