/*
 * Prepares logged text for HTML pages. A 256-entry byte lookup finds markup characters.
 * AppendAllowed copies plain runs unchanged, lets through tags whose name and attributes are on
 * the mini-HTML lists and whose values pass the link and picture checks, keeps complete character
 * references, and turns every other markup character into an entity. Separate helpers escape text
 * for a double-quoted script literal, percent-encode a path segment, and measure an HTML tag or
 * comment for the plain outputs. The file also holds the header-cell table and reads embedded
 * resources.
 */
#include "logging/QUVLoggingHTMLMarkUp.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "logging/QUVLoggingUtils.h"
#include "platform/rtl/HotPath.h"
#include "platform/rtl/Strings.h"

namespace QUVLoggingHTMLMarkUp {

// Indexed by column ordinal; the captions are pointers to the shared caption strings, not copies.
const std::array<THeaderCell, 8> HeaderCells = {{{"tblHeaderDT", &sQUVLoggerTimeStamp},
                                                 {"tblHeaderPD", &sQUVLoggerProcessID},
                                                 {"tblHeaderTD", &sQUVLoggerThreadID},
                                                 {"tblHeaderMU", &sQUVLoggerMemoryUsage},
                                                 {"tblHeaderLV", &sQUVLoggerLogLevel},
                                                 {"tblHeaderNM", &sQUVLoggerName},
                                                 {"tblHeaderVL", &sQUVLoggerValue},
                                                 {"tblHeaderTP", &sQUVLoggerType}}};

// Returns the resource stream's content as one string.
std::string ResourceText(const char* AName) {
  rtl::TStringStream text;
  text.CopyFrom(TQUVLoggerUtils::GetResourceStream(AName).get(), 0);
  return text.DataString();
}

namespace {

// A set of bytes, each looked up in one step: a scan for one of several bytes makes no search
// per member of the set at every position.
class TByteSet {
 public:
  // Being constexpr, the sets below are built at compile time. Indexing by unsigned char puts
  // bytes above 0x7F, such as 0xE2, at 128..255 instead of at a negative index.
  constexpr explicit TByteSet(std::string_view AMembers) {
    for (const char c : AMembers) FMembers[static_cast<unsigned char>(c)] = true;
  }
  // The position of the first member in AText at or after AFrom, or npos.
  size_t Find(std::string_view AText, size_t AFrom = 0) const {
    // One array lookup per byte; AFrom past the end returns npos at once.
    for (size_t at = AFrom; at < AText.size(); ++at)
      if (FMembers[static_cast<unsigned char>(AText[at])]) return at;
    return std::string_view::npos;
  }

 private:
  std::array<bool, 256> FMembers{};
};

// What AppendAllowed looks at, and what a script literal escapes.
constexpr TByteSet kMarkUpCharacters("<>&\"'");
// Besides the characters the escapes handle, 0xE2 is the lead byte that AppendScriptLiteral then
// checks for U+2028 and U+2029.
constexpr TByteSet kScriptSpecial("\\\"\r\n<\xE2");

// The mini-HTML engine's tags and attributes, lower case and sorted. The engine reads some
// tags by their first letters only: indent ("in", "ind") and shadow ("sh", "shad").
constexpr auto kTags = std::to_array<std::string_view>({"a",  "b",   "blink", "body", "br", "e",  "font", "hi",
                                                        "hr", "i",   "img",   "in",   "ind", "li", "of",  "p",
                                                        "s",  "sh",  "shad",  "sub",  "sup", "u",  "ul",  "z"});
// Listed relies on binary_search, so an entry added out of order fails the build here.
static_assert(std::ranges::is_sorted(kTags));
// These must stay sorted for binary_search too, though no assert checks them.
constexpr std::array<std::string_view, 18> kAttributes = {
    "align", "alt",  "background", "bgcolor", "bgcolorto", "bgtopleft", "bgtopright", "color",  "dir",
    "face",  "height", "href",     "indent",  "size",      "src",       "type",       "width", "x"};
// The elements of the HTML standard's element index, lower case and sorted.
constexpr auto kStandardElements = std::to_array<std::string_view>(
    {"a", "abbr", "address", "area", "article", "aside", "audio", "b", "base", "bdi", "bdo", "blockquote", "body",
     "br", "button", "canvas", "caption", "cite", "code", "col", "colgroup", "data", "datalist", "dd", "del",
     "details", "dfn", "dialog", "div", "dl", "dt", "em", "embed", "fieldset", "figcaption", "figure", "footer",
     "form", "h1", "h2", "h3", "h4", "h5", "h6", "head", "header", "hgroup", "hr", "html", "i", "iframe", "img",
     "input", "ins", "kbd", "label", "legend", "li", "link", "main", "map", "mark", "math", "menu", "meta", "meter",
     "nav", "noscript", "object", "ol", "optgroup", "option", "output", "p", "picture", "pre", "progress", "q", "rp",
     "rt", "ruby", "s", "samp", "script", "search", "section", "select", "selectedcontent", "slot", "small",
     "source", "span", "strong", "style", "sub", "summary", "sup", "svg", "table", "tbody", "td", "template",
     "textarea", "tfoot", "th", "thead", "time", "title", "tr", "track", "u", "ul", "var", "video", "wbr"});
static_assert(std::ranges::is_sorted(kStandardElements));
// Attributes that load a picture: only an embedded PNG.
constexpr std::array<std::string_view, 4> kPictureAttributes = {"background", "bgtopleft", "bgtopright", "src"};

// Compares exactly, so callers lower-case AName first.
bool Listed(std::string_view AName, auto& AList) { return std::binary_search(AList.begin(), AList.end(), AName); }

// ASCII blanks only; a vertical tab is not a space here.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); }

// An empty text passes, as all_of holds on an empty range.
bool IsBase64(std::string_view AText) {
  return std::all_of(AText.begin(), AText.end(), [](char c) { return IsAlnum(c) || c == '+' || c == '/' || c == '='; });
}

// A link: a relative reference or one of the web and mail schemes. Ampersands are refused, as
// an entity could spell out a scheme.
bool SafeLink(std::string_view AValue) {
  // Bytes up to and including the space are dropped and the rest lower-cased, so "Ja va\tScript:"
  // is judged as "javascript:". Bytes above 0x7F are kept.
  std::string value;
  for (char c : AValue)
    if (static_cast<unsigned char>(c) > ' ') value += char(std::tolower(static_cast<unsigned char>(c)));
  if (value.find('&') != std::string::npos) return false;
  const size_t colon = value.find(':');
  // Without a colon, or with '/', '?' or '#' before the first colon, the value is a relative
  // reference, e.g. "a/b:c". find_first_of gives npos when none is found, and npos is never below
  // colon.
  if (colon == std::string::npos || value.find_first_of("/?#") < colon) return true;
  const std::string_view scheme(value.data(), colon);
  return scheme == "http" || scheme == "https" || scheme == "mailto";
}

// Picture attributes need a base64 PNG data URL and href goes through SafeLink. Every other listed
// attribute accepts any value, since AllowedTag already refuses angle brackets in quoted values
// and quotes in unquoted ones.
bool SafeValue(std::string_view AAttribute, std::string_view AValue) {
  if (Listed(AAttribute, kPictureAttributes)) {
    constexpr std::string_view kPrefix = "data:image/png;base64,";
    return AValue.starts_with(kPrefix) && IsBase64(AValue.substr(kPrefix.size()));
  }
  if (AAttribute == "href") return SafeLink(AValue);
  return true;
}

// The length of the allowed tag at the start of AText, or nothing when it is not one.
std::optional<size_t> AllowedTag(std::string_view AText) {
  // Position 0 is the '<'. peek yields '\0' past the end, which is no letter, blank, '>' or '/',
  // so each scan stops there.
  size_t at = 1;
  auto peek = [&] { return at < AText.size() ? AText[at] : '\0'; };
  const bool closing = peek() == '/';
  if (closing) ++at;
  const size_t nameStart = at;
  while (IsAlpha(peek())) ++at;
  // An empty name, as in "<>" or "< b>", is not listed and refuses the tag. Lower-casing lets
  // "<B>" pass.
  if (!Listed(rtl::LowerCase(AText.substr(nameStart, at - nameStart)), kTags)) return std::nullopt;
  for (;;) {
    const size_t spaceStart = at;
    while (IsSpace(peek())) ++at;
    if (peek() == '>') return at + 1;
    if (peek() == '/' && at + 1 < AText.size() && AText[at + 1] == '>' && !closing) return at + 2;
    // A closing tag takes no attributes, and an attribute needs a blank before it, so "<b\"x\">"
    // is refused.
    if (closing || at == spaceStart) return std::nullopt;
    const size_t attributeStart = at;
    while (IsAlpha(peek())) ++at;
    const std::string attribute = rtl::LowerCase(AText.substr(attributeStart, at - attributeStart));
    // Attribute names are letters only, and one not on the list, such as an event handler, refuses
    // the whole tag.
    if (!Listed(attribute, kAttributes)) return std::nullopt;
    while (IsSpace(peek())) ++at;
    // A bare attribute is checked with an empty value: a picture attribute then fails the prefix
    // test, while href passes as a relative reference.
    if (peek() != '=') {
      if (!SafeValue(attribute, {})) return std::nullopt;
      continue;
    }
    ++at;
    while (IsSpace(peek())) ++at;
    const char quote = peek();
    std::string_view value;
    if (quote == '\'' || quote == '"') {
      // A quoted value runs to the next matching quote; without one the tag is refused.
      const size_t end = AText.find(quote, at + 1);
      if (end == std::string_view::npos) return std::nullopt;
      value = AText.substr(at + 1, end - at - 1);
      if (value.find_first_of("<>") != std::string_view::npos) return std::nullopt;
      at = end + 1;
    } else {
      const size_t valueStart = at;
      // An unquoted value ends at a blank or at any of "\"'<>=`"; an empty one, as in "a=>",
      // refuses the tag.
      while (at < AText.size() && !IsSpace(AText[at]) && std::string_view("\"'<>=`").find(AText[at]) == std::string_view::npos)
        ++at;
      if (at == valueStart) return std::nullopt;
      value = AText.substr(valueStart, at - valueStart);
    }
    if (!SafeValue(attribute, value)) return std::nullopt;
  }
}

// Whether AName, in any ASCII case, names an element of the mini-HTML engine or the HTML
// standard.
bool IsElementName(std::string_view AName) {
  // Lower-cased so that "DIV" matches "div".
  const std::string name = rtl::LowerCase(AName);
  return Listed(name, kTags) || Listed(name, kStandardElements);
}

// The length of the character reference at the start of AText ("&amp;", "&#38;", "&#x26;"), or
// 0 when it is none.
size_t Entity(std::string_view AText) {
  // Decimal digits after "&#", hex digits after "&#x" or "&#X", or letters and digits for a name.
  // Each is capped (8 digits, 32 name characters) and must end in ';'. E.g. "&#x26;" scans digits
  // at 3..4 and returns 6, while "&amp" without ';' returns 0. Names are not checked against any
  // list.
  size_t at = 1;
  bool numeric = at < AText.size() && AText[at] == '#';
  if (numeric) {
    ++at;
    const bool hex = at < AText.size() && (AText[at] == 'x' || AText[at] == 'X');
    if (hex) ++at;
    const size_t start = at;
    while (at < AText.size() && at - start < 8 &&
           (hex ? std::isxdigit(static_cast<unsigned char>(AText[at])) : std::isdigit(static_cast<unsigned char>(AText[at]))))
      ++at;
    // "&#;" or "&#x;" has no digits and is no reference.
    if (at == start) return 0;
  } else {
    const size_t start = at;
    while (at < AText.size() && at - start < 32 && IsAlnum(AText[at])) ++at;
    if (at == start) return 0;
  }
  return at < AText.size() && AText[at] == ';' ? at + 1 : 0;
}

}  // namespace

// A comment runs to the first "-->" after "<!--"; an unterminated comment gives nothing.
std::optional<size_t> PlainOutputTag(std::string_view AText) {
  constexpr std::string_view kCommentStart = "<!--", kCommentEnd = "-->";
  if (AText.starts_with(kCommentStart)) {
    const size_t end = AText.find(kCommentEnd, kCommentStart.size());
    if (end == std::string_view::npos) return std::nullopt;
    return end + kCommentEnd.size();
  }
  size_t at = AText.starts_with("</") ? 2 : 1;
  const size_t nameStart = at;
  if (at >= AText.size() || !IsAlpha(AText[at])) return std::nullopt;
  while (at < AText.size() && IsAlnum(AText[at])) ++at;
  // The name must be followed by a blank, '/' or '>'; text ending after the name, as "<div", gives
  // nothing. E.g. "<h1 class=x>" gives 12, up to and including the first '>'.
  if (at == AText.size() || !(IsSpace(AText[at]) || AText[at] == '/' || AText[at] == '>') ||
      !IsElementName(AText.substr(nameStart, at - nameStart)))
    return std::nullopt;
  const size_t close = AText.find('>', at);
  if (close == std::string_view::npos) return std::nullopt;
  return close + 1;
}

QUV_HOT_PATH
bool HoldsMarkUpCharacter(std::string_view AText) { return kMarkUpCharacters.Find(AText) != std::string_view::npos; }

QUV_HOT_PATH
void AppendAllowed(std::string& AResult, std::string_view AText) {
  size_t from = 0;
  for (size_t at = kMarkUpCharacters.Find(AText); at != std::string_view::npos; at = kMarkUpCharacters.Find(AText, from)) {
    AResult.append(AText, from, at - from);
    from = at + 1;
    switch (AText[at]) {
      case '<':
        // The tag's length counts from its '<' through its final '>', so from moves past the whole
        // tag.
        if (auto length = AllowedTag(AText.substr(at))) {
          AResult.append(AText, at, *length);
          from = at + *length;
        } else {
          AResult += "&lt;";
        }
        break;
      case '&':
        if (size_t length = Entity(AText.substr(at))) {
          AResult.append(AText, at, length);
          from = at + length;
        } else {
          AResult += "&amp;";
        }
        break;
      case '>': AResult += "&gt;"; break;
      case '"': AResult += "&quot;"; break;
      // Only the single quote reaches this branch.
      default: AResult += "&#39;";
    }
  }
  AResult.append(AText, from);
}

QUV_HOT_PATH
void AppendScriptLiteral(std::string& AResult, std::string_view AText) {
  size_t from = 0;
  for (size_t at = kScriptSpecial.Find(AText); at != std::string_view::npos; at = kScriptSpecial.Find(AText, from)) {
    AResult.append(AText, from, at - from);
    from = at + 1;
    switch (AText[at]) {
      case '\\': AResult += "\\\\"; break;
      case '"': AResult += "\\\""; break;
      case '\r': AResult += "\\r"; break;
      case '\n': AResult += "\\n"; break;
      // Only a '<' followed by '/' gets a backslash after it, e.g. "</" becomes "<\/"; other '<'
      // bytes pass unchanged.
      case '<': AResult += at + 1 < AText.size() && AText[at + 1] == '/' ? "<\\" : "<"; break;
      default:
        // U+2028 and U+2029 end a line inside a script literal.
        if (at + 2 < AText.size() && AText[at + 1] == '\x80' && (AText[at + 2] == '\xA8' || AText[at + 2] == '\xA9')) {
          AResult += AText[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
          from = at + 3;
        } else {
          AResult += AText[at];
        }
    }
  }
  AResult.append(AText, from);
}

// E.g. "my log.js" gives "my%20log.js": the space byte 0x20 becomes '%' and the two hex digits of
// its nibbles.
std::string PathSegment(std::string_view AText) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string result;
  for (char c : AText) {
    if (IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      result += c;
    } else {
      result += '%';
      // High nibble first, then low nibble, in upper-case hex; a byte such as 0xC3 gives "%C3".
      result += kHex[static_cast<unsigned char>(c) >> 4];
      result += kHex[static_cast<unsigned char>(c) & 0xF];
    }
  }
  return result;
}

}  // namespace QUVLoggingHTMLMarkUp
