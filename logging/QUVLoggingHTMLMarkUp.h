#pragma once
// Logged texts on their way into HTML pages. A text may carry the mark-up the system draws
// itself (the mini-HTML engine's tags and attributes, a picture's image with a data: PNG
// source), which passes as it is; anything else that the browser would read as mark-up (other
// tags, other attributes, event handlers, script or other URLs, unbalanced quotes, stray
// "<", ">", quotes and ampersands) is escaped and shows as text.
#include "platform/rtl/Export.h"
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace QUVLoggingHTMLMarkUp {

// Appends AText with every piece outside the allowlist escaped.
QUV_EXPORT void AppendAllowed(std::string& AResult, std::string_view AText);
// Whether AText holds a character that AppendAllowed looks at ("<", ">", "&", quotes): without
// one it appends AText as it is.
QUV_EXPORT bool HoldsMarkUpCharacter(std::string_view AText);

// For the plain outputs, the length of the HTML tag or comment at the start of AText (which
// starts with "<"): "<" or "</", the name of an element of the mini-HTML engine or the HTML
// standard (any ASCII case), then a blank, "/" or ">", up to the next ">"; or "<!--" up to the
// next "-->". Nothing for any other text.
QUV_EXPORT std::optional<size_t> PlainOutputTag(std::string_view AText);

// Appends AText as the body of a double-quoted script string literal: backslash, quote, CR and
// LF escaped, and "</", U+2028 and U+2029, so that no text ends the literal or the script.
QUV_EXPORT void AppendScriptLiteral(std::string& AResult, std::string_view AText);

// The header cell of each output column, in column order: its id and caption.
struct QUV_EXPORT THeaderCell {
  const char* ID;
  const std::string* Caption;
};
QUV_EXPORT extern const std::array<THeaderCell, 8> HeaderCells;

// The scripts the page templates embed, each where its placeholder stands: the expandable
// rows of the table pages and the filter of the filter pages.
struct QUV_EXPORT TPageScript {
  const char* Placeholder;
  const char* Resource;
};
inline constexpr std::array<TPageScript, 2> PageScripts = {
    {{"%QUVLoggingExpandScript%", "QUVLOGGINGEXPANDSCRIPT"}, {"%QUVLoggingFilterScript%", "QUVLOGGINGFILTERSCRIPT"}}};
// The text of an embedded resource; rtl::EResNotFound when there is none.
QUV_EXPORT std::string ResourceText(const char* AName);

// AText as one URL path segment: every byte but letters, digits and "-._~" percent-encoded, so
// that it is also safe inside any attribute.
QUV_EXPORT std::string PathSegment(std::string_view AText);

}  // namespace QUVLoggingHTMLMarkUp
