#pragma once
// The mini-HTML engine: lays out, measures, draws and hit-tests a text written in a small
// HTML-like mark-up inside a rectangle of a canvas, one line at a time (a measuring pass that
// decides what fits, then a second pass over exactly that part which draws or hit-tests it).
// Mark-up may come from a remote peer: sizes, picture boxes and offsets are clamped, and at most
// 500 lines are laid out (the rest is cut).
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fmx/Canvas.h"
#include "platform/fmx/Types.h"

class TQUVFMXBitmapContainer;

// Measures (ACheckOnly), draws, or hit-tests (ACheckAnchor) AText in ARect of ACanvas; the
// canvas's font, fill and stroke are the starting font and colours and are restored at the
// end. AX, AY is the point of the anchor test in canvas coordinates (-1, -1 when drawing).
// AFocusLink counts anchors from 0, AHoverLink from 1 (-1: none). Returns whether the point is
// over an anchor; AAnchorVal is then that anchor's reference and AMouseLink its number.
bool HTMLDrawEx(fmx::TCanvas& ACanvas, const std::string& AText, const fmx::TRectF& ARect,
                int32_t AX, int32_t AY, int32_t AFocusLink, int32_t AHoverLink,
                int32_t AShadowOffset, bool ACheckAnchor, bool ACheckOnly, bool AHoverLinkOnly,
                bool ABlink, bool AKeepColors, bool AWordWrap, fmx::TAlphaColor AURLColor,
                fmx::TAlphaColor AHoverColor, fmx::TAlphaColor AHoverFontColor,
                fmx::TAlphaColor AShadowColor, std::string& AAnchorVal, std::string& AStripVal,
                std::string& AFocusAnchor, float& AXSize, float& AYSize, int32_t& AHyperLinks,
                int32_t& AMouseLink, fmx::TRectF& AHoverRect, int32_t ALineSpacing,
                TQUVFMXBitmapContainer* ABitmapContainer, float AOpacity, bool AURLUnderline);

// The colour of a named colour written with its "cla" prefix in any case ("claRed"); black
// ($FF000000) for an unknown name.
fmx::TAlphaColor Text2Color(std::string_view AName);
// "#RRGGBB" (digits in either case) as an opaque colour.
fmx::TAlphaColor Hex2Color(std::string_view AValue);
// The value of two hexadecimal digits; 0 for a shorter text, a non-digit counts as 0.
int32_t HexVal(std::string_view AValue);
// Byte offset of the first occurrence of ASub in S ignoring ASCII case, npos when none.
size_t IPos(std::string_view ASub, std::string_view S);
// The integer at the start of S (after blanks, with an optional sign), as far as it reads;
// 0 when there is none. Saturates at the 32-bit range.
int32_t IStrToInt(std::string_view S);
// Drops the angle brackets of the first "<#...>" field tag, keeping the text between them.
std::string DBTagStrip(std::string_view S);
// Drops every line feed; a carriage return becomes "<BR>" when ABreaks, else it is dropped.
std::string CRLFStrip(std::string_view S, bool ABreaks);
// Replaces the first occurrence of ASearch ignoring ASCII case; whether there was one.
bool TagReplaceString(std::string_view ASearch, std::string_view AReplacement, std::string& S);
