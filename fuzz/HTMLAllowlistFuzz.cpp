// Logged texts on their way into HTML pages, checked against a small model of what a browser
// would run of the result: no script element, no event attribute and no script URL survive,
// neither from the allowlist alone nor in an entry's mark-up for the live page and for the
// HTML file's data script (whose string literals must decode to the text and end where the
// script means them to). The allowlist leaves allowed mark-up as it is, so its result passes
// it unchanged, and a text without a mark-up character passes whole.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "logging/QUVLoggingHTMLMarkUp.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/rtl/Strings.h"

namespace {

// --- The browser model ---------------------------------------------------------------------------
// The HTML tokenizer's tags and attributes, with character references decoded in attribute
// values, and the URL parser's reading of a scheme. Comments and raw-text elements are not told
// apart, and a tag cut off by the end is still taken: reading every tag wherever it stands sees
// at least what a browser would run of the text in any context.

struct TAttribute {
  std::string Name, Value;
};
struct TTag {
  std::string Name;
  std::vector<TAttribute> Attributes;
};

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsAlnum(char c) { return IsAlpha(c) || IsDigit(c); }
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The named references that give ASCII characters, those a scheme is made of among them; the
// names without ";" are the historical ones. The others give no ASCII and stay undecoded here,
// which cannot make a scheme.
struct TNamedReference {
  const char* Name;
  const char* Text;
};
constexpr std::array<TNamedReference, 30> kNamedReferences = {{
    {"Tab;", "\t"},   {"NewLine;", "\n"}, {"colon;", ":"},  {"fjlig;", "fj"}, {"amp;", "&"},   {"amp", "&"},
    {"AMP;", "&"},    {"AMP", "&"},       {"lt;", "<"},     {"lt", "<"},      {"LT;", "<"},    {"LT", "<"},
    {"gt;", ">"},     {"gt", ">"},        {"GT;", ">"},     {"GT", ">"},      {"quot;", "\""}, {"quot", "\""},
    {"QUOT;", "\""},  {"QUOT", "\""},     {"apos;", "'"},   {"sol;", "/"},    {"excl;", "!"},  {"num;", "#"},
    {"period;", "."}, {"lpar;", "("},     {"rpar;", ")"},   {"semi;", ";"},   {"equals;", "="}, {"comma;", ","},
}};

class TTokenizer {
 public:
  explicit TTokenizer(std::string_view AMarkUp) {
    // The input stream's line breaks: CR LF and CR become LF.
    for (size_t i = 0; i < AMarkUp.size(); ++i) {
      if (AMarkUp[i] != '\r') {
        FText += AMarkUp[i];
      } else {
        FText += '\n';
        if (i + 1 < AMarkUp.size() && AMarkUp[i + 1] == '\n') ++i;
      }
    }
  }

  // Every start tag.
  std::vector<TTag> StartTags() {
    while (FAt < FText.size()) {
      if (FText[FAt++] != '<' || FAt == FText.size()) continue;
      if (IsAlpha(FText[FAt])) {
        FTags.push_back(Tag());
      } else if (FText[FAt] == '/' && FAt + 1 < FText.size() && IsAlpha(FText[FAt + 1])) {
        ++FAt;
        Tag();
      }
    }
    return std::move(FTags);
  }

 private:
  enum TState { sName, sBeforeAttribute, sAttribute, sAfterAttribute, sBeforeValue, sQuoted, sUnquoted, sAfterQuoted, sSelfClosing };

  static void AppendCharacter(std::string& AText, char c, bool ALower) {
    if (c == '\0')
      AText += "\xEF\xBF\xBD";
    else
      AText += ALower ? Lower(c) : c;
  }

  // At the first byte of the tag's name; ends after its ">".
  TTag Tag() {
    TTag tag;
    TState state = sName;
    char quote = 0;
    auto value = [&tag]() -> std::string& { return tag.Attributes.back().Value; };
    while (FAt < FText.size()) {
      const char c = FText[FAt];
      switch (state) {
        case sName:
          ++FAt;
          if (IsWhite(c)) state = sBeforeAttribute;
          else if (c == '/') state = sSelfClosing;
          else if (c == '>') return tag;
          else AppendCharacter(tag.Name, c, true);
          break;
        case sBeforeAttribute:
          if (IsWhite(c)) {
            ++FAt;
          } else if (c == '/' || c == '>') {
            state = sAfterAttribute;
          } else {
            tag.Attributes.emplace_back();
            if (c == '=') {
              tag.Attributes.back().Name = "=";
              ++FAt;
            }
            state = sAttribute;
          }
          break;
        case sAttribute:
          if (IsWhite(c) || c == '/' || c == '>') {
            state = sAfterAttribute;
          } else {
            ++FAt;
            if (c == '=') state = sBeforeValue;
            else AppendCharacter(tag.Attributes.back().Name, c, true);
          }
          break;
        case sAfterAttribute:
          if (IsWhite(c)) {
            ++FAt;
          } else if (c == '/') {
            ++FAt;
            state = sSelfClosing;
          } else if (c == '=') {
            ++FAt;
            state = sBeforeValue;
          } else if (c == '>') {
            ++FAt;
            return tag;
          } else {
            tag.Attributes.emplace_back();
            state = sAttribute;
          }
          break;
        case sBeforeValue:
          if (IsWhite(c)) {
            ++FAt;
          } else if (c == '"' || c == '\'') {
            ++FAt;
            quote = c;
            state = sQuoted;
          } else if (c == '>') {
            ++FAt;
            return tag;
          } else {
            state = sUnquoted;
          }
          break;
        case sQuoted:
          ++FAt;
          if (c == quote) state = sAfterQuoted;
          else if (c == '&') Reference(value());
          else AppendCharacter(value(), c, false);
          break;
        case sUnquoted:
          ++FAt;
          if (IsWhite(c)) state = sBeforeAttribute;
          else if (c == '&') Reference(value());
          else if (c == '>') return tag;
          else AppendCharacter(value(), c, false);
          break;
        case sAfterQuoted:
          if (IsWhite(c)) {
            ++FAt;
            state = sBeforeAttribute;
          } else if (c == '/') {
            ++FAt;
            state = sSelfClosing;
          } else if (c == '>') {
            ++FAt;
            return tag;
          } else {
            state = sBeforeAttribute;
          }
          break;
        case sSelfClosing:
          if (c == '>') {
            ++FAt;
            return tag;
          }
          state = sBeforeAttribute;
          break;
      }
    }
    return tag;
  }

  // After a "&" in an attribute value: the reference it starts, decoded, or the "&" as it is.
  void Reference(std::string& AValue) {
    const std::string_view rest = std::string_view(FText).substr(FAt);
    if (rest.starts_with('#')) {
      size_t at = 1;
      const bool hex = at < rest.size() && (rest[at] == 'x' || rest[at] == 'X');
      if (hex) ++at;
      const size_t start = at;
      uint32_t code = 0;
      for (; at < rest.size() && (hex ? IsHexDigit(rest[at]) : IsDigit(rest[at])); ++at) {
        const uint32_t digit = IsDigit(rest[at]) ? rest[at] - '0' : (Lower(rest[at]) - 'a' + 10);
        code = code > 0x10FFFF ? code : code * (hex ? 16 : 10) + digit;
      }
      if (at == start) {
        AValue += '&';
        return;
      }
      if (at < rest.size() && rest[at] == ';') ++at;
      FAt += at;
      // Zero, surrogates and numbers out of range give U+FFFD; C1 controls map to other
      // non-ASCII characters, which this model leaves as they are.
      rtl::AppendCodePoint(AValue, code == 0 ? 0xFFFD : code);
      return;
    }
    const TNamedReference* longest = nullptr;
    for (const TNamedReference& reference : kNamedReferences)
      if (rest.starts_with(reference.Name) && (!longest || std::strlen(reference.Name) > std::strlen(longest->Name)))
        longest = &reference;
    if (!longest) {
      AValue += '&';
      return;
    }
    const size_t length = std::strlen(longest->Name);
    const char next = length < rest.size() ? rest[length] : '\0';
    // A historical name in an attribute is taken only where no name character or "=" follows.
    if (longest->Name[length - 1] != ';' && (next == '=' || IsAlnum(next))) {
      AValue += '&';
      return;
    }
    AValue += longest->Text;
    FAt += length;
  }

  std::string FText;
  size_t FAt = 0;
  std::vector<TTag> FTags;
};

// The scheme a URL parser reads from AValue, lower case; empty for a relative URL.
std::string Scheme(std::string_view AValue) {
  while (!AValue.empty() && static_cast<unsigned char>(AValue.front()) <= ' ') AValue.remove_prefix(1);
  while (!AValue.empty() && static_cast<unsigned char>(AValue.back()) <= ' ') AValue.remove_suffix(1);
  std::string url;
  for (char c : AValue)
    if (c != '\t' && c != '\n' && c != '\r') url += c;
  if (url.empty() || !IsAlpha(url[0])) return {};
  std::string scheme;
  for (char c : url) {
    if (c == ':') return scheme;
    if (!IsAlnum(c) && c != '+' && c != '-' && c != '.') return {};
    scheme += Lower(c);
  }
  return {};
}

// The attributes whose value a browser reads as a URL.
bool IsURLAttribute(std::string_view AName) {
  static constexpr std::array<std::string_view, 20> kNames = {
      "action", "archive", "background", "cite",   "classid", "codebase", "data",   "dynsrc",   "formaction", "href",
      "icon",   "longdesc", "lowsrc",    "manifest", "ping",  "poster",   "profile", "src", "srcset", "xlink:href"};
  for (std::string_view name : kNames)
    if (AName == name) return true;
  return false;
}

// Aborts, naming what a browser would run, when AMarkUp holds a script element, an event
// attribute or a script URL.
void CheckRunsNoScript(std::string_view AMarkUp) {
  for (const TTag& tag : TTokenizer(AMarkUp).StartTags()) {
    FUZZ_CHECK(tag.Name != "script");
    for (const TAttribute& attribute : tag.Attributes) {
      FUZZ_CHECK(!(attribute.Name.size() > 2 && attribute.Name.starts_with("on")));
      if (!IsURLAttribute(attribute.Name)) continue;
      const std::string scheme = Scheme(attribute.Value);
      FUZZ_CHECK(scheme != "javascript" && scheme != "vbscript");
    }
  }
}

// --- The data script ------------------------------------------------------------------------------

// The text of a script string literal's body as the script reads it; the body must not end the
// literal or the script, nor hold a line break.
std::string DecodeLiteral(std::string_view ABody) {
  FUZZ_CHECK(ABody.find("</") == std::string_view::npos);
  FUZZ_CHECK(ABody.find("\xE2\x80\xA8") == std::string_view::npos && ABody.find("\xE2\x80\xA9") == std::string_view::npos);
  std::string text;
  for (size_t i = 0; i < ABody.size(); ++i) {
    const char c = ABody[i];
    FUZZ_CHECK(c != '"' && c != '\r' && c != '\n');
    if (c != '\\') {
      text += c;
      continue;
    }
    FUZZ_CHECK(++i < ABody.size());
    switch (ABody[i]) {
      case 'r': text += '\r'; break;
      case 'n': text += '\n'; break;
      case 'u': {
        FUZZ_CHECK(i + 4 < ABody.size() && std::all_of(ABody.begin() + i + 1, ABody.begin() + i + 5, IsHexDigit));
        rtl::AppendCodePoint(text, static_cast<char32_t>(std::stoul(std::string(ABody.substr(i + 1, 4)), nullptr, 16)));
        i += 4;
        break;
      }
      default: text += ABody[i];  // "\\", "\"", "\/" stand for themselves
    }
  }
  return text;
}

// The mark-up an entry's statements w("...") write, one after another.
std::string WrittenMarkUp(std::string_view AScript) {
  std::string markUp;
  size_t at = 0;
  for (;;) {
    while (at < AScript.size() && (AScript[at] == '\r' || AScript[at] == '\n')) ++at;
    if (at == AScript.size()) return markUp;
    FUZZ_CHECK(AScript.substr(at, 3) == "w(\"");
    at += 3;
    size_t end = at;
    while (end < AScript.size() && AScript[end] != '"') end += AScript[end] == '\\' ? 2 : 1;
    FUZZ_CHECK(end < AScript.size() && AScript.substr(end, 3) == "\");");
    markUp += DecodeLiteral(AScript.substr(at, end - at));
    at = end + 3;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string_view text = AsText(AData, ASize);
  std::string allowed;
  QUVLoggingHTMLMarkUp::AppendAllowed(allowed, text);
  CheckRunsNoScript(allowed);
  std::string again;
  QUVLoggingHTMLMarkUp::AppendAllowed(again, allowed);
  FUZZ_CHECK(again == allowed);
  if (!QUVLoggingHTMLMarkUp::HoldsMarkUpCharacter(text)) FUZZ_CHECK(allowed == text);

  std::string literal;
  QUVLoggingHTMLMarkUp::AppendScriptLiteral(literal, text);
  FUZZ_CHECK(DecodeLiteral(literal) == text);

  // The text as an entry's id (an attribute), name and value (the value's cell differs from
  // the others), its picture as a hexadecimal one when the first byte is odd.
  TQUVLoggerOutputInformation info = TQUVLoggerOutputInformation::Default();
  info.Outputs = {loLogLevel, loName, loValue};
  info.NameOutput = info.ValueOutput = info.ID = std::string(text);
  info.Indent = 1;
  info.OutputParameters.Color = 0xFF102030;
  if (ASize > 0 && AData[0] % 2 == 1) info.Format = "{%pichex}";
  for (const TQUVLoggerHTMLOutputHandlerMode mode : {ohmPlain, ohmTable}) {
    CheckRunsNoScript(TQUVLoggerUtils::GetHTMLFormattedMessage(info, mode, true, false, false));
    CheckRunsNoScript(WrittenMarkUp(TQUVLoggerUtils::GetHTMLFormattedMessage(info, mode, true, true, true)));
  }
  return 0;
}
