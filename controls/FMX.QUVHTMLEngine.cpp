/*
 * Lays out and paints a small HTML-like mark-up on a canvas, or only measures it or hit-tests a
 * point against its anchors. HTMLDrawEx packs its arguments into a THTMLRenderer and calls Run,
 * which unescapes entities, strips the first "<#" tag and turns carriage returns into BR tags. It
 * then handles each line in two passes. MeasureLine walks runs and tags with AMeasure true to find
 * the line's width, height and end. The state TState is then reset to its value before the line,
 * and DrawLine replays the same span with AMeasure false. The colour, number and string helpers at
 * the end serve the tags and the callers of HTMLDrawEx.
 */
#include "controls/FMX.QUVHTMLEngine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>

#include "controls/FMX.QUVBaseControl.h"
#include "controls/FMX.QUVBitmapContainer.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Graphics.h"
#include "platform/rtl/Strings.h"

using namespace fmx;

namespace {

// Bounds on what mark-up may ask for.
constexpr float kMaxFontSize = 144;
// Upper clamp, with 0 as the lower one, for picture WIDTH and HEIGHT, paragraph INDENT and the IN
// and OF positions.
constexpr int32_t kMaxBox = TBitmap::MaxDimension;  // picture boxes, offsets and indents
// Lines laid out per call; the rest of the text is cut, so a text of many line breaks costs
// what a long page does.
constexpr int kMaxLines = 500;
// Pixels of indent per list depth; the draw pass puts a bullet in the step just before the item's
// text.
constexpr float kListStep = 12;

// Name is lower case to match Text2Color's lower-cased keyword; RGB has no alpha, which is ORed in
// from kOpaque.
struct TNamedColor {
  std::string_view Name;
  uint32_t RGB;
};

// The colour keywords of CSS Color Module Level 3.
constexpr std::array<TNamedColor, 147> kNamedColors{{
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF},
    {"aquamarine", 0x7FFFD4}, {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4},
    {"black", 0x000000}, {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF},
    {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A}, {"burlywood", 0xDEB887},
    {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC},
    {"crimson", 0xDC143C}, {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B},
    {"darkgoldenrod", 0xB8860B}, {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400},
    {"darkgrey", 0xA9A9A9}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC},
    {"darkred", 0x8B0000}, {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F},
    {"darkslateblue", 0x483D8B}, {"darkslategray", 0x2F4F4F}, {"darkslategrey", 0x2F4F4F},
    {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3}, {"deeppink", 0xFF1493},
    {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dimgrey", 0x696969},
    {"dodgerblue", 0x1E90FF}, {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0},
    {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF}, {"gainsboro", 0xDCDCDC},
    {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520}, {"gray", 0x808080},
    {"grey", 0x808080}, {"green", 0x008000}, {"greenyellow", 0xADFF2F},
    {"honeydew", 0xF0FFF0}, {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C},
    {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0}, {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA},
    {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00}, {"lemonchiffon", 0xFFFACD},
    {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrodyellow", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90},
    {"lightgrey", 0xD3D3D3}, {"lightpink", 0xFFB6C1}, {"lightsalmon", 0xFFA07A},
    {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA}, {"lightslategray", 0x778899},
    {"lightslategrey", 0x778899}, {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF},
    {"maroon", 0x800000}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A},
    {"mediumturquoise", 0x48D1CC}, {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970},
    {"mintcream", 0xF5FFFA}, {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5},
    {"navajowhite", 0xFFDEAD}, {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000},
    {"olivedrab", 0x6B8E23}, {"orange", 0xFFA500}, {"orangered", 0xFF4500},
    {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA}, {"palegreen", 0x98FB98},
    {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093}, {"papayawhip", 0xFFEFD5},
    {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB}, {"plum", 0xDDA0DD},
    {"powderblue", 0xB0E0E6}, {"purple", 0x800080}, {"red", 0xFF0000},
    {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57},
    {"seashell", 0xFFF5EE}, {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB},
    {"slateblue", 0x6A5ACD}, {"slategray", 0x708090}, {"slategrey", 0x708090},
    {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4}, {"tan", 0xD2B48C},
    {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347}, {"turquoise", 0x40E0D0},
    {"violet", 0xEE82EE}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF}, {"whitesmoke", 0xF5F5F5},
    {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
}};

// Full alpha; Text2Color and Hex2Color OR their RGB into it, and it alone (opaque black) is what
// an unknown colour name yields.
constexpr TAlphaColor kOpaque = 0xFF000000;

// Name is matched without regard to ASCII case through MatchesAt; Text is the UTF-8 text put in
// its place.
struct TEntity {
  std::string_view Name, Text;
};
// Replaced before layout; "&amp;" first, so that the ampersand it leaves can start another.
constexpr TEntity kAmp{"&amp;", "&"};
// Each name ends in ";", so no two of them can match at the same position and the first hit of
// find_if is the only one.
constexpr std::array<TEntity, 8> kEntities{{
    {"&quot;", "\""},
    {"&sect;", "\xC2\xA7"},
    {"&permil;", "\xE2\x80\xB0"},
    {"&reg;", "\xC2\xAE"},
    {"&copy;", "\xC2\xA9"},
    {"&para;", "\xC2\xB6"},
    {"&trade;", "\xE2\x84\xA2"},
    {"&euro;", "\xE2\x82\xAC"},
}};
// Replaced inside each run.
constexpr std::array<TEntity, 3> kRunEntities{{{"&nbsp;", " "}, {"&lt;", "<"}, {"&gt;", ">"}}};

// ASCII only: bytes outside a to z, including every byte of a multi-byte UTF-8 character, come
// back unchanged.
char UpperChar(char C) { return C >= 'a' && C <= 'z' ? char(C - 'a' + 'A') : C; }

// Precondition APos <= S.size(); every caller passes a position inside S. An empty ASub always
// matches.
bool MatchesAt(std::string_view S, size_t APos, std::string_view ASub) {
  // Remaining length first, so the loop below never reads past the end of S.
  if (S.size() - APos < ASub.size()) return false;
  for (size_t i = 0; i < ASub.size(); ++i)
    if (UpperChar(S[APos + i]) != UpperChar(ASub[i])) return false;
  return true;
}

// The entities in one left-to-right pass. Replacing an entity never makes a new one before
// it, and "&amp;" leaves its ampersand to be read again, so the result is the same as
// replacing first occurrences round after round until nothing changes, in linear time.
std::string UnescapeEntities(std::string S) {
  std::string out;
  out.reserve(S.size());
  size_t i = 0;
  while (i < S.size()) {
    if (S[i] == '&') {
      // "&amp;" is not copied: i moves to its ";" and that byte becomes "&", so the next round
      // reads it as a possible entity start. Example: "&amp;amp;" turns into "&amp;" at index 4,
      // and then into "&" at index 8.
      if (MatchesAt(S, i, kAmp.Name)) {
        // The name is 5 long, so i advances 4 and lands on the ";".
        i += kAmp.Name.size() - 1;
        S[i] = '&';
        continue;
      }
      auto hit = std::find_if(kEntities.begin(), kEntities.end(),
                              [&](const TEntity& E) { return MatchesAt(S, i, E.Name); });
      if (hit != kEntities.end()) {
        out += hit->Text;
        i += hit->Name.size();
        continue;
      }
    }
    // Any other byte, including an "&" that starts no known entity, is copied as it is.
    out += S[i++];
  }
  return out;
}

// Runs are cut at "<" before this replacement, so a "&lt;" becomes a drawn "<" and never starts a
// tag. A "&nbsp;" becomes a blank that RunLength never split at, though it still counts as a
// trailing blank when it ends a run.
std::string RunText(std::string_view ARaw) {
  std::string out;
  out.reserve(ARaw.size());
  size_t i = 0;
  while (i < ARaw.size()) {
    if (ARaw[i] == '&') {
      auto hit = std::find_if(kRunEntities.begin(), kRunEntities.end(),
                              [&](const TEntity& E) { return MatchesAt(ARaw, i, E.Name); });
      if (hit != kRunEntities.end()) {
        out += hit->Text;
        i += hit->Name.size();
        continue;
      }
    }
    out += ARaw[i++];
  }
  return out;
}

// Blanks and control characters off both ends.
std::string_view TrimView(std::string_view S) {
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') S.remove_prefix(1);
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') S.remove_suffix(1);
  // Run trims the rest of the text before each line, so leading blanks of a line and trailing ones
  // of the text take no room.
  return S;
}

float Clamp(float V, float ALow, float AHigh) { return std::min(std::max(V, ALow), AHigh); }

// The value of attribute AName in a tag: the text between the first pair of double quotes
// after the name (to the end of the tag when the closing quote is missing); nullopt when the
// name is not in the tag.
std::optional<std::string> Attribute(std::string_view ATag, std::string_view AUpper,
                                     std::string_view AName, size_t AFrom = 0) {
  // A plain substring search in the upper-case tag, so "COLOR" is also found inside "BGCOLOR";
  // callers add a leading blank or order their searches for that. An empty AName is found at
  // AFrom, giving the first quoted value.
  size_t pos = AUpper.find(AName, AFrom);
  if (pos == std::string_view::npos) return std::nullopt;
  size_t open = ATag.find('"', pos + AName.size());
  // A name without a quoted value gives an empty string, not nullopt; ColorValue treats both as no
  // colour.
  if (open == std::string_view::npos) return std::string();
  size_t close = ATag.find('"', open + 1);
  std::string_view value = close == std::string_view::npos ? ATag.substr(open + 1)
                                                            : ATag.substr(open + 1, close - open - 1);
  // With no closing quote the value runs to the tag's end; the tag's own ">" is dropped. Example:
  // <A "x> gives "x".
  if (close == std::string_view::npos && !value.empty() && value.back() == '>')
    value.remove_suffix(1);
  return std::string(value);
}

// A colour value: "#RRGGBB" or a named colour; nullopt for an empty value.
std::optional<TAlphaColor> ColorValue(const std::optional<std::string>& AValue) {
  // Text2Color needs the "cla" prefix, so a plain colour word comes out as opaque black.
  if (!AValue || AValue->empty()) return std::nullopt;
  return (*AValue)[0] == '#' ? Hex2Color(*AValue) : Text2Color(*AValue);
}

enum class TParaAlign : uint8_t { Left, Right, Center };

// A background of one colour, or a linear blend into a second one.
struct TBackground {
  // Color is the start of the gradient when ColorTo is set; Vertical picks its direction.
  TAlphaColor Color = 0;
  std::optional<TAlphaColor> ColorTo;
  bool Vertical = false;
};

// Drawing state of a call; it carries from line to line.
struct TState {
  // One drawing state for the whole call. Run copies it before measuring a line and restores the
  // copy before drawing, so both passes start a line from the same state.
  TFont Font;
  TAlphaColor TextColor = 0, SavedColor = 0, Highlight = 0;
  // HI saves the colours here and /HI puts them back; a second HI before /HI overwrites the saved
  // pair.
  TAlphaColor HiTextColor = 0, HiHighlight = 0;  // remembered by HI
  bool InAnchor = false;
  std::string AnchorRef;
  // Number of A tags opened so far, so the current anchor is 1-based. FocusLink + 1 and HoverLink
  // are compared with it.
  int32_t Anchors = 0;
  bool AnchorHit = false;  // the point is over the open anchor
  int32_t ListDepth = 0;
  bool Hidden = false, ErrorUnderline = false, Shadow = false;
  bool Subscript = false, Superscript = false;
  bool ParaBackground = false;
  TBackground Para;
  int32_t Images = 0;
  // CarriedOffset is set by OF and starts every following line's width and pen until /OF.
  // ParaIndent is set by P INDENT and shifts every following line.
  float CarriedOffset = 0, ParaIndent = 0;
  TParaAlign Align = TParaAlign::Left;
};

struct TLine {
  // Run sets Left and Top from the alignment and indent before drawing; Rect.Width() is the room
  // MeasureLine wraps against.
  TRectF Rect;           // Left and Top; Right is the layout rectangle's right
  // The line's minimum height; it is also the height of a run's highlight and the reference for
  // TOP and MIDDLE pictures.
  float Gh = 0;          // height of "gh" in the font the line starts with
  float Width = 0;       // measuring pass; includes the carried offset
  // TextOffset lifts text beside a TOP or MIDDLE picture. SubExtra and SupExtra are a quarter of
  // the tallest sub- or superscript run. TrailingBlank is the width of the last run's trailing
  // blanks, taken off the width at the end.
  float Height = 0, TextOffset = 0, SubExtra = 0, SupExtra = 0, TrailingBlank = 0;
  // Second pass
  float PenX = 0;
  float Base = 0;        // bottom of the text of ordinary runs
  float Bottom = 0;      // bottom of the whole line
  // HasContent lets a line always take its first run or picture, even if it overflows. HadListItem
  // ends the line at a second LI. Ended stops MeasureLine.
  bool HasContent = false, HadListItem = false, Ended = false;
  // Set when the anchor opened on this line in the draw pass, so the hover rectangle starts at the
  // anchor and not at the line's left.
  bool AnchorOpenedHere = false;
  float AnchorStartX = 0;
};

// The call's arguments.
struct THTMLParams {
  // A reference: the renderer draws on the caller's canvas and must not outlive it.
  TCanvas& Canvas;
  TRectF R;
  // X and Y is the point tested against anchors. ShadowOffset shifts the SH shadow on both axes.
  int32_t X, Y, FocusLink, HoverLink, ShadowOffset;
  // CheckAnchor turns painting off but the draw pass still runs for hit tests. CheckOnly skips the
  // draw pass entirely.
  bool CheckAnchor, CheckOnly, HoverLinkOnly, Blink, KeepColors, WordWrap;
  TAlphaColor URLColor, HoverColor, HoverFontColor, ShadowColor;
  // Added to every line's height, before the sub- and superscript extras.
  int32_t LineSpacing;
  TQUVFMXBitmapContainer* Container;
  float Opacity;
  bool URLUnderline;

};

// The parameters are inherited so that the methods read them as members. YSize and StripVal
// accumulate and S is never reset, so each renderer serves one Run.
class THTMLRenderer : public THTMLParams {
 public:
  explicit THTMLRenderer(const THTMLParams& AParams) : THTMLParams(AParams) {}

  // Results
  std::string AnchorVal, StripVal, FocusAnchor;
  float XSize = 0, YSize = 0;
  // -1 unless the point lay over an anchor; then it is that anchor's 1-based number.
  int32_t MouseLink = -1;
  TRectF HoverRect;
  bool Hit = false;

  bool Run(const std::string& AText);
  // Counts only the anchors reached; lines cut by kMaxLines or by the bottom of R are not counted.
  int32_t HyperLinks() const { return S.Anchors; }

 private:
  std::string_view MeasureLine(std::string_view& ARest, TLine& L);
  void DrawLine(std::string_view APart, TLine& L);
  void DrawRun(const std::string& ARun, TLine& L);
  // Handles one tag; true when the line must stop before it.
  bool Tag(std::string_view ATag, bool AMeasure, TLine& L);
  void ClosingTag(const std::string& AUpper, bool AMeasure, TLine& L);
  void OpenAnchor(std::string_view ATag, bool AMeasure, TLine& L);
  void CloseAnchor(bool AMeasure, TLine& L);
  void FontTag(std::string_view ATag, const std::string& AUpper, bool AMeasure);
  void BodyTag(std::string_view ATag, const std::string& AUpper);
  void ParagraphTag(std::string_view ATag, const std::string& AUpper, bool AMeasure, TLine& L);
  void RuleTag(std::string_view ATag, const std::string& AUpper, bool AMeasure, TLine& L);
  void MoveTag(std::string_view ATag, const std::string& AUpper, bool AMeasure, TLine& L,
               bool AOffset);
  bool ImageTag(std::string_view ATag, const std::string& AUpper, bool AMeasure, TLine& L);
  bool ListItemTag(std::string_view ATag, const std::string& AUpper, bool AMeasure, TLine& L);
  void DrawBullet(const std::string& AType, TAlphaColor AColor, TLine& L);
  void AnchorHitHere();
  // False under CheckAnchor. Every fill and draw call is gated by it, but state changes and hit
  // tests are not.
  bool Painting() const { return !CheckAnchor; }
  // With HoverLinkOnly, only the anchor whose number equals HoverLink gets the underline and the
  // hover colours.
  bool LinkStyled() const { return !HoverLinkOnly || S.Anchors == HoverLink; }
  float GhHeight(const TFont& AFont);
  TRectF Measure(const std::string& AText);
  std::shared_ptr<TBitmap> Picture(const std::string& AName) const;
  void FillBackground(const TRectF& ARect, const TBackground& ABackground);
  void SetStyle(TFontStyle AStyle, bool AOn);

  TState S;
  TFont FStartFont;
  TAlphaColor FStartColor = 0;
};

// Leaves the canvas font changed; Run puts the start font back at the end.
float THTMLRenderer::GhHeight(const TFont& AFont) {
  Canvas.SetFont(AFont);
  return CalculateText(Canvas, "gh", false).Height();
}

// Also leaves the canvas font set to the state font, which DrawRun's FillText then uses.
TRectF THTMLRenderer::Measure(const std::string& AText) {
  Canvas.SetFont(S.Font);
  return CalculateText(Canvas, AText, false);
}

// A name with ":" is refused. BodyTag strips its known prefixes first for this reason.
std::shared_ptr<TBitmap> THTMLRenderer::Picture(const std::string& AName) const {
  if (!Container || AName.find(':') != std::string::npos) return nullptr;
  return Container->FindBitmap(AName);
}

void THTMLRenderer::SetStyle(TFontStyle AStyle, bool AOn) {
  TFontStyles styles = S.Font.Style();
  if (AOn)
    styles.Include(AStyle);
  else
    styles.Exclude(AStyle);
  S.Font.SetStyle(styles);
}

// The gradient runs from Color at 0 to ColorTo at 1, down when Vertical, across otherwise. The
// canvas fill stays changed until Run restores it.
void THTMLRenderer::FillBackground(const TRectF& ARect, const TBackground& ABackground) {
  TBrush brush(TBrushKind::Solid, ABackground.Color);
  if (ABackground.ColorTo) {
    TGradient gradient;
    gradient.Points = {{ABackground.Color, 0}, {*ABackground.ColorTo, 1}};
    gradient.StopPosition = ABackground.Vertical ? TPointF(0, 1) : TPointF(1, 0);
    brush.SetKind(TBrushKind::Gradient);
    brush.SetGradient(gradient);
  }
  Canvas.SetFill(brush);
  Canvas.FillRect(ARect, Opacity);
}

bool THTMLRenderer::Run(const std::string& AText) {
  // Entities go first, so a "&amp;lt;" becomes "&lt;" here and a drawn "<" in RunText. Then the
  // first "<#" tag loses its "<" and ">", line feeds are dropped and carriage returns become BR
  // tags.
  const std::string text = CRLFStrip(DBTagStrip(UnescapeEntities(AText)), true);
  // Font, fill and stroke are saved here and put back at the end, since measuring and drawing
  // change them.
  FStartFont = Canvas.Font();
  FStartColor = Canvas.Fill().Color();
  const TBrush startFill = Canvas.Fill();
  const TStrokeBrush startStroke = Canvas.Stroke();
  S.Font = FStartFont;
  S.TextColor = S.SavedColor = FStartColor;

  std::string_view rest = text;
  float top = R.Top;
  // At most kMaxLines lines; any text after them is neither measured nor drawn.
  for (int lines = 0; lines < kMaxLines; ++lines) {
    // An empty rest after trimming ends the text; a line never starts with a blank.
    rest = TrimView(rest);
    if (rest.empty()) break;
    // Sub- and superscript never carry across a line break, even without a closing tag.
    S.Subscript = S.Superscript = false;
    TLine line;
    line.Gh = GhHeight(S.Font);
    line.Rect = TRectF(R.Left, top, R.Right, top);
    line.Height = line.Gh;
    line.Width = S.CarriedOffset;
    // Snapshot for the draw pass. Under CheckOnly it is never restored, so the state after
    // measuring carries to the next line.
    const TState before = S;
    const std::string_view part = MeasureLine(rest, line);
    line.Height += float(LineSpacing);
    // Example: Gh 16, tallest run 16, a superscript run gives SupExtra 4, LineSpacing 2 gives
    // Height 18 and lineHeight 22.
    const float lineHeight = line.Height + line.SubExtra + line.SupExtra;
    if (!CheckOnly) {
      // Placement by the paragraph's alignment and indent, inside the room the indent leaves.
      const float room = R.Width() - S.ParaIndent - line.Width;
      float left = R.Left;
      if (S.Align == TParaAlign::Right && room > 0) left += room;
      if (S.Align == TParaAlign::Center && room > 0) left += room / 2;
      line.Rect.Left = left + S.ParaIndent;
      line.Bottom = top + lineHeight;
      // Ordinary text sits on Base, SubExtra above the bottom, so subscripts can hang below it.
      line.Base = line.Bottom - line.SubExtra;
      // The draw pass replays the same tags from the state before measuring. Its resulting state
      // is what the next line starts with.
      S = before;
      DrawLine(part, line);
    }
    top += lineHeight;
    YSize += lineHeight;
    // Drawing stops when another line of the current font would end more than a pixel below R.
    // CheckOnly ignores the bottom and measures everything up to kMaxLines.
    if (!CheckOnly && top + GhHeight(S.Font) > R.Bottom + 1) break;
  }
  // An empty text still reports one line height in the start font.
  if (YSize == 0) YSize = GhHeight(FStartFont);
  Canvas.SetStroke(startStroke);
  Canvas.SetFill(startFill);
  Canvas.SetFont(FStartFont);
  return Hit;
}

// Length of the next run: up to the next tag, or with word wrap up to and including the
// next blank.
size_t RunLength(std::string_view S, bool AWordWrap) {
  // One scan that stops at the first of them, so that a line costs what it takes.
  const size_t end = AWordWrap ? S.find_first_of("< ") : S.find('<');
  // No tag and no blank left: the rest is one run.
  if (end == std::string_view::npos) return S.size();
  // A blank is kept inside its run, so the run's width includes it. Example with word wrap: "ab
  // cd<b>" gives 3 ("ab "); without it, 5.
  return S[end] == ' ' ? end + 1 : end;
}

std::string_view THTMLRenderer::MeasureLine(std::string_view& ARest, TLine& L) {
  // The span from here to where ARest stops is handed to DrawLine, so both passes see the same
  // runs and tags.
  const char* start = ARest.data();
  while (!ARest.empty() && !L.Ended) {
    const size_t runLength = RunLength(ARest, WordWrap);
    if (runLength > 0) {
      const std::string run = RunText(ARest.substr(0, runLength));
      // A hidden run takes no room and sets no height, but its text still goes to StripVal.
      if (!S.Hidden) {
        const TRectF r = Measure(run);
        const float width = r.Width();
        float blank = 0;
        // The trailing blanks' width is the difference between the run with them and without them.
        if (run.back() == ' ') {
          std::string trimmed = run;
          while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
          blank = width - Measure(trimmed).Width();
        }
        // A blank at the end of a line takes no room; a line takes at least one run.
        const float room = L.Rect.Width() - S.ParaIndent;
        if (WordWrap && L.HasContent && L.Width + width - blank > room) {
          L.Ended = true;
          break;
        }
        L.Width += width;
        L.TrailingBlank = blank;
        L.HasContent = true;
        const float height = r.Height();
        if (S.Superscript) L.SupExtra = std::max(L.SupExtra, height / 4);
        if (S.Subscript) L.SubExtra = std::max(L.SubExtra, height / 4);
        L.Height = std::max(L.Height, height);
      }
      // StripVal gets the text of every run measured, hidden or not, with entities replaced.
      StripVal += run;
      ARest.remove_prefix(runLength);
    }
    if (ARest.empty() || ARest.front() != '<') continue;
    // A "<" with at most one character after it ends the text without being drawn; DrawLine drops
    // it the same way.
    if (ARest.size() <= 2) {
      ARest.remove_prefix(ARest.size());
      break;
    }
    const size_t close = ARest.find('>');
    // An unclosed tag reaches to the end of the text.
    const size_t tagLength = close == std::string_view::npos ? ARest.size() : close + 1;
    // When Tag refuses (a picture that does not fit, a second LI), the tag is left unconsumed, so
    // the next line starts with it. Tags that end the line otherwise are consumed first.
    if (Tag(ARest.substr(0, tagLength), true, L)) {
      L.Ended = true;
      break;
    }
    ARest.remove_prefix(tagLength);
  }
  L.Width -= L.TrailingBlank;
  // XSize is the widest line plus its indent, plus 2 pixels.
  if (S.ParaIndent + L.Width > XSize) XSize = S.ParaIndent + L.Width + 2;
  return std::string_view(start, size_t(ARest.data() - start));
}

void THTMLRenderer::DrawLine(std::string_view APart, TLine& L) {
  // CarriedOffset here is the restored value from before the line, the same one MeasureLine
  // started its width with.
  L.PenX = L.Rect.Left + S.CarriedOffset;
  // The paragraph background spans R's full width and the line's height and is filled before any
  // run, so text stays on top.
  if (S.ParaBackground && Painting())
    FillBackground(TRectF(R.Left, L.Rect.Top, R.Right, L.Bottom), S.Para);
  while (!APart.empty()) {
    const size_t runLength = RunLength(APart, WordWrap);
    if (runLength > 0) {
      DrawRun(RunText(APart.substr(0, runLength)), L);
      APart.remove_prefix(runLength);
    }
    if (APart.empty() || APart.front() != '<') continue;
    if (APart.size() <= 2) break;  // a lone "<" and one character are dropped
    const size_t close = APart.find('>');
    const size_t tagLength = close == std::string_view::npos ? APart.size() : close + 1;
    // The result is ignored: the span already ends where measuring stopped, so no tag in it
    // refuses.
    Tag(APart.substr(0, tagLength), false, L);
    APart.remove_prefix(tagLength);
  }
}

// A later hit overwrites an earlier one. AnchorHit tells CloseAnchor to record the hover
// rectangle.
void THTMLRenderer::AnchorHitHere() {
  Hit = true;
  AnchorVal = S.AnchorRef;
  MouseLink = S.Anchors;
  S.AnchorHit = true;
}

void THTMLRenderer::DrawRun(const std::string& ARun, TLine& L) {
  // A hidden run does not move the pen and takes part in no hit test.
  if (S.Hidden) return;
  const TRectF r = Measure(ARun);
  const float width = r.Width();
  // Superscript moves the box bottom up by SupExtra, subscript moves it down by SubExtra; text is
  // centred vertically in the box.
  float bottom = L.Base - L.TextOffset;
  if (S.Superscript) bottom -= L.SupExtra;
  if (S.Subscript) bottom += L.SubExtra;
  const TRectF box(L.PenX, L.Rect.Top, L.PenX + width, bottom);
  if (Painting()) {
    // The highlight covers the run's width and Gh from the line top.
    if (S.Highlight != 0) {
      Canvas.SetFill(TBrush(TBrushKind::Solid, S.Highlight));
      Canvas.FillRect(TRectF(L.PenX, L.Rect.Top, L.PenX + width, L.Rect.Top + L.Gh), Opacity);
    }
    // The shadow is the same text in ShadowColor, drawn first and offset by ShadowOffset, so the
    // text lies over it.
    if (S.Shadow) {
      TRectF shadow = box;
      shadow.Offset(float(ShadowOffset), float(ShadowOffset));
      Canvas.SetFill(TBrush(TBrushKind::Solid, ShadowColor));
      Canvas.FillText(shadow, ARun, false, Opacity, {}, TTextAlign::Leading, TTextAlign::Center);
    }
    Canvas.SetFill(TBrush(TBrushKind::Solid, S.TextColor));
    Canvas.FillText(box, ARun, false, Opacity, {}, TTextAlign::Leading, TTextAlign::Center);
    if (S.ErrorUnderline) {
      const TStrokeBrush stroke = Canvas.Stroke();
      Canvas.Stroke().SetKind(TBrushKind::Solid);
      Canvas.Stroke().SetColor(TAlphaColors::Red);
      Canvas.Stroke().SetThickness(1);
      // Segments of 2 pixels from the rounded start; only those over the layout rectangle
      // are drawn, so that a run far wider than it costs no more than the rectangle.
      const double start = std::nearbyint(double(L.PenX));
      const bool startsDown = std::fmod(start, 4.0) == 0;
      // Skips whole segment pairs left of R while keeping the grid of the start. Example: start
      // -100 and R.Left 0 give -100 + 2·49 = -2.
      const double first = std::max(start, start + 2 * std::floor((double(R.Left) - 2 - start) / 2));
      const double end = std::min(double(L.PenX) + width, double(R.Right) + 2);
      // The zigzag spans from one pixel above Base to one below.
      const float y = L.Base - 1;
      for (double x = first; x < end; x += 2) {
        const bool down = (std::fmod((x - start) / 2, 2.0) == 0) == startsDown;
        Canvas.DrawLine(TPointF(float(x), y + (down ? 2 : 0)),
                        TPointF(float(x + 2), y + (down ? 0 : 2)), Opacity);
      }
      // The saved stroke goes back after the zigzag, so later rules and lines keep their own
      // settings.
      Canvas.SetStroke(stroke);
    }
  }
  // Reset after every run, so a highlight set by a tag covers only the next run; with word wrap
  // that is the next word.
  S.Highlight = 0;
  if (S.InAnchor) {
    // FocusLink is 0-based, hence the + 1 against the 1-based count.
    if (S.Anchors == FocusLink + 1) FocusAnchor = S.AnchorRef;
    // The point is over the run where its text is drawn.
    const float middle = (box.Top + box.Bottom) / 2, half = r.Height() / 2;
    // The point must lie within the run's width and within the run's height centred on the box.
    if (float(X) >= box.Left && float(X) <= box.Right && float(Y) >= middle - half &&
        float(Y) <= middle + half)
      AnchorHitHere();
  }
  L.PenX += width;
}

bool THTMLRenderer::Tag(std::string_view ATag, bool AMeasure, TLine& L) {
  const std::string upper = rtl::UpperCase(ATag);
  // Reads past the tag's end as "\0", so short tags such as "<B" index nothing out of range.
  auto at = [&](size_t i) { return i < upper.size() ? upper[i] : '\0'; };
  // A closing tag needs a letter after "</"; "</>" falls through to the switch and does nothing.
  if (upper.size() > 3 && upper[1] == '/') {
    ClosingTag(upper, AMeasure, L);
    return false;
  }
  switch (at(1)) {
    case 'A':
      OpenAnchor(ATag, AMeasure, L);
      break;
    case 'B':
      switch (at(2)) {
        case '>': SetStyle(TFontStyle::Bold, true); break;
        case 'L':
          // With Blink off, a BL tag sets the text to the start colour; /BL puts back the saved
          // colour.
          if (!Blink) S.TextColor = FStartColor;
          break;
        case 'O':
          // BODY paints backgrounds at once, so it runs only in the draw pass, while painting, and
          // not under KeepColors.
          if (!AMeasure && !KeepColors && Painting()) BodyTag(ATag, upper);
          break;
        case 'R':
          L.Ended = true;
          // BR ends the line in both passes; only measuring adds the carriage return, so StripVal
          // gets one per break.
          if (AMeasure) StripVal += '\r';
          break;
      }
      break;
    case 'E':
      // Set only in the draw pass, since the underline takes no room.
      if (!AMeasure) S.ErrorUnderline = true;
      break;
    case 'F':
      FontTag(ATag, upper, AMeasure);
      break;
    case 'H':
      // HI saves the current colours and shows white on blue. Its highlight lasts one run, as
      // DrawRun clears it.
      if (at(2) == 'I' && !AMeasure) {
        S.HiTextColor = S.TextColor;
        S.HiHighlight = S.Highlight;
        S.Highlight = TAlphaColors::Blue;
        S.TextColor = TAlphaColors::White;
      } else if (at(2) == 'R') {
        RuleTag(ATag, upper, AMeasure, L);
      }
      break;
    case 'I':
      switch (at(2)) {
        case '>': SetStyle(TFontStyle::Italic, true); break;
        case 'N': MoveTag(ATag, upper, AMeasure, L, false); break;
        // An IMG that does not fit returns true and ends the line before it.
        case 'M': return ImageTag(ATag, upper, AMeasure, L);
      }
      break;
    case 'L':
      // Any tag starting with L goes here; a second item on a line ends it.
      return ListItemTag(ATag, upper, AMeasure, L);
    case 'O':
      if (at(2) == 'F') MoveTag(ATag, upper, AMeasure, L, true);
      break;
    case 'P':
      ParagraphTag(ATag, upper, AMeasure, L);
      break;
    case 'S':
      if (at(2) == '>')
        SetStyle(TFontStyle::StrikeOut, true);
      else if (at(2) == 'H')
        S.Shadow = true;
      else if (upper.starts_with("<SUB>"))
        S.Subscript = true;
      else if (upper.starts_with("<SUP>"))
        S.Superscript = true;
      break;
    case 'U':
      if (at(2) == '>') {
        SetStyle(TFontStyle::Underline, true);
      } else {
        ++S.ListDepth;
        L.Ended = true;
      }
      break;
    case 'Z':
      // Hidden text takes no room, draws nothing and hits no anchor, but still goes to StripVal.
      S.Hidden = true;
      break;
  }
  return false;
}

void THTMLRenderer::ClosingTag(const std::string& AUpper, bool AMeasure, TLine& L) {
  // The caller guarantees more than three characters, so this is always the character after the
  // tag letter.
  const char next = AUpper.size() > 3 ? AUpper[3] : '\0';
  switch (AUpper[2]) {
    case 'A':
      CloseAnchor(AMeasure, L);
      break;
    // Only "</B>" ends bold; any longer closing tag starting with B (BODY, BLINK) restores the
    // saved text colour.
    case 'B':
      if (next == '>')
        SetStyle(TFontStyle::Bold, false);
      else
        S.TextColor = S.SavedColor;  // /BODY, /BLINK
      break;
    case 'E':
      if (!AMeasure) S.ErrorUnderline = false;
      break;
    case 'F':
      // /FONT goes back to the start font's family and size, not to those of an outer FONT.
      S.Font.SetFamily(FStartFont.Family());
      S.Font.SetSize(FStartFont.Size());
      if (!AMeasure && !KeepColors) S.TextColor = S.SavedColor;
      break;
    case 'H':
      if (next == 'I' && !AMeasure) {
        S.TextColor = S.HiTextColor;
        S.Highlight = S.HiHighlight;
      }
      break;
    case 'I':
      SetStyle(TFontStyle::Italic, false);
      break;
    case 'L':
      L.Ended = true;
      break;
    // /OF clears the carried offset for later lines; the current line keeps where OF moved it.
    case 'O':
      S.CarriedOffset = 0;
      break;
    case 'P':
      // /P ends the line; alignment and indent stay set for later lines.
      L.Ended = true;
      if (!AMeasure) S.ParaBackground = false;
      break;
    case 'S':
      if (next == '>') {
        SetStyle(TFontStyle::StrikeOut, false);
      } else if (next == 'U') {
        S.Subscript = S.Superscript = false;
      } else if (next == 'H') {
        S.Shadow = false;
      }
      break;
    // "</U>" ends underline. Other closing U tags close a list level, or end underline when no
    // list is open.
    case 'U':
      if (next == '>')
        SetStyle(TFontStyle::Underline, false);
      else if (S.ListDepth > 0)
        --S.ListDepth;
      else
        SetStyle(TFontStyle::Underline, false);
      break;
    case 'Z':
      S.Hidden = false;
      break;
  }
}

void THTMLRenderer::OpenAnchor(std::string_view ATag, bool AMeasure, TLine& L) {
  // Counted before styling, so LinkStyled compares the new anchor's number.
  ++S.Anchors;
  if (LinkStyled() && !AMeasure) {
    if (URLUnderline) SetStyle(TFontStyle::Underline, true);
    if (!KeepColors) {
      if (HoverColor != 0) S.Highlight = HoverColor;
      if (HoverFontColor != 0) S.TextColor = HoverFontColor;
    }
  }
  // This comes after the hover font colour, so URLColor wins unless HoverLinkOnly is set, this is
  // the hovered anchor and a hover font colour is given.
  if (!KeepColors && !(HoverLinkOnly && S.Anchors == HoverLink && HoverFontColor != 0))
    S.TextColor = URLColor;
  // The reference is the first quoted value of the tag, whatever its attribute.
  S.AnchorRef = Attribute(ATag, ATag, "").value_or(std::string());
  S.InAnchor = true;
  S.AnchorHit = false;
  if (!AMeasure) {
    // In the measure pass PenX is not kept, so the start is recorded only while drawing.
    L.AnchorOpenedHere = true;
    L.AnchorStartX = L.PenX;
  }
}

void THTMLRenderer::CloseAnchor(bool AMeasure, TLine& L) {
  if (LinkStyled() && !AMeasure) {
    SetStyle(TFontStyle::Underline, false);
    if (!KeepColors) S.Highlight = 0;  // the hover colours end with the anchor
  }
  // The text colour returns to SavedColor, which FONT sets to the colour before it.
  if (!KeepColors) S.TextColor = S.SavedColor;
  S.InAnchor = false;
  if (!AMeasure && S.AnchorHit) {
    // From the anchor's start on this line (or the line's left, when it opened on an earlier line)
    // to the pen, over the line's full height. For a wrapped anchor only its last line is covered.
    HoverRect = TRectF(L.AnchorOpenedHere ? L.AnchorStartX : L.Rect.Left, L.Rect.Top, L.PenX,
                       L.Bottom);
    MouseLink = S.Anchors;
  }
  S.AnchorHit = false;
}

void THTMLRenderer::FontTag(std::string_view ATag, const std::string& AUpper, bool AMeasure) {
  // The family is set to the face in upper case.
  if (auto face = Attribute(ATag, AUpper, "FACE"); face && !face->empty())
    S.Font.SetFamily(rtl::UpperCase(*face));
  if (!KeepColors) {
    // The leading blank keeps "BGCOLOR" from matching. The colour is set in both passes; /FONT
    // restores SavedColor only while drawing.
    if (auto color = ColorValue(Attribute(ATag, AUpper, " COLOR"))) {
      S.SavedColor = S.TextColor;
      S.TextColor = *color;
    }
    if (!AMeasure) {
      // BGCOLOR becomes the highlight for the next run only.
      if (auto color = ColorValue(Attribute(ATag, AUpper, "BGCOLOR"))) S.Highlight = *color;
    }
  }
  // A size that reads as no positive number leaves the size as it is.
  if (auto size = Attribute(ATag, AUpper, "SIZE"); size && IStrToInt(*size) > 0) {
    // Sizes 1 to 5 map to 8, 10, 12, 14 and 16; larger numbers are points up to 144. Example:
    // SIZE="3" gives 12, SIZE="200" gives 144.
    const int32_t value = IStrToInt(*size);
    static constexpr float kSizes[] = {8, 10, 12, 14, 16};
    S.Font.SetSize(value <= 5 ? kSizes[value - 1] : std::min(float(value), kMaxFontSize));
  }
}

void THTMLRenderer::BodyTag(std::string_view ATag, const std::string& AUpper) {
  auto picture = [&](std::string_view AName) -> std::shared_ptr<TBitmap> {
    auto value = Attribute(ATag, AUpper, AName);
    if (!value) return nullptr;
    std::string name = *value;
    // Picture refuses names with ":", so these prefixes are removed before the container lookup.
    for (std::string_view prefix : {"IDX:", "SSYS:", "LSYS:"})
      if (rtl::StartsText(prefix, name)) name.erase(0, prefix.size());
    auto bitmap = Picture(name);
    return bitmap && !bitmap->IsEmpty() ? bitmap : nullptr;
  };
  // The fill reaches 2 pixels left of R. BGCOLORTO adds a gradient, downward when DIR is "V".
  if (auto color = ColorValue(Attribute(ATag, AUpper, "BGCOLOR"))) {
    TBackground background{*color, std::nullopt, false};
    if (AUpper.find("BGCOLORTO") != std::string::npos) {
      background.ColorTo = ColorValue(Attribute(ATag, AUpper, "BGCOLORTO"));
      auto dir = Attribute(ATag, AUpper, "DIR");
      background.Vertical = dir && rtl::UpperCase(*dir) == "V";
    }
    FillBackground(TRectF(R.Left - 2, R.Top, R.Right, R.Bottom), background);
  }
  if (auto tile = picture("BACKGROUND")) {
    // One fill with a tiling brush: no loop over tiles.
    TBrush brush(TBrushKind::Bitmap);
    brush.SetBitmap(*tile);
    brush.SetWrapMode(TWrapMode::Tile);
    Canvas.SetFill(brush);
    Canvas.FillRect(R, Opacity);
  }
  // Corner pictures are drawn at their own size at the top-left and top-right corners of R.
  if (auto topLeft = picture("BGTOPLEFT"))
    Canvas.DrawBitmap(*topLeft, topLeft->BoundsF(),
                      TRectF(R.TopLeft(), float(topLeft->Width()), float(topLeft->Height())),
                      Opacity);
  if (auto topRight = picture("BGTOPRIGHT"))
    Canvas.DrawBitmap(*topRight, topRight->BoundsF(),
                      TRectF(R.Right - float(topRight->Width()), R.Top, R.Right,
                             R.Top + float(topRight->Height())),
                      Opacity);
}

void THTMLRenderer::ParagraphTag(std::string_view ATag, const std::string& AUpper, bool AMeasure,
                                 TLine& L) {
  // The checks run in order and the last match wins, so a value with both "LEFT" and "CENTER"
  // centres.
  if (auto align = Attribute(ATag, AUpper, "ALIGN")) {
    const std::string value = rtl::UpperCase(*align);
    if (value.find("RIGHT") != std::string::npos) S.Align = TParaAlign::Right;
    if (value.find("LEFT") != std::string::npos) S.Align = TParaAlign::Left;
    if (value.find("CENTER") != std::string::npos) S.Align = TParaAlign::Center;
  }
  // A value that is no number gives indent 0; a number is clamped to 0..kMaxBox.
  if (auto indent = Attribute(ATag, AUpper, "INDENT"))
    S.ParaIndent = Clamp(float(IStrToInt(*indent)), 0, float(kMaxBox));
  // Alignment and indent are set in both passes because Run places the line after measuring; the
  // background is set only while drawing.
  if (AMeasure) return;
  if (auto color = ColorValue(Attribute(ATag, AUpper, "BGCOLOR"))) {
    S.Para = TBackground{*color, std::nullopt, false};
    if (AUpper.find("BGCOLORTO") != std::string::npos) {
      S.Para.ColorTo = ColorValue(Attribute(ATag, AUpper, "BGCOLORTO"));
      auto dir = Attribute(ATag, AUpper, "DIR");
      S.Para.Vertical = dir && rtl::UpperCase(*dir) == "V";
    }
    S.ParaBackground = true;
    // DrawLine already filled the line's start with the old state, so the current line is filled
    // here at once.
    if (Painting()) FillBackground(TRectF(R.Left, L.Rect.Top, R.Right, L.Bottom), S.Para);
  }
}

void THTMLRenderer::RuleTag(std::string_view ATag, const std::string& AUpper, bool AMeasure,
                            TLine& L) {
  // HR ends the line in both passes. The rule lies one pixel below the line's bottom across the
  // layout width, black unless COLOR is given.
  L.Ended = true;
  if (AMeasure || !Painting()) return;
  const TAlphaColor color =
      ColorValue(Attribute(ATag, AUpper, "COLOR")).value_or(TAlphaColors::Black);
  const TAlphaColor strokeColor = Canvas.Stroke().Color();
  Canvas.Stroke().SetColor(color);
  Canvas.DrawLine(TPointF(L.Rect.Left, L.Bottom + 1), TPointF(L.Rect.Right, L.Bottom + 1),
                  Opacity);
  Canvas.Stroke().SetColor(strokeColor);
}

// IN (AOffset False) and OF: the number in quotes after the first "x".
void THTMLRenderer::MoveTag(std::string_view ATag, const std::string& AUpper, bool AMeasure,
                            TLine& L, bool AOffset) {
  // The first "X" anywhere in the tag starts the search for the quoted value.
  const size_t x = AUpper.find('X');
  if (x == std::string::npos) return;
  const std::string value = Attribute(ATag, AUpper, "X", x).value_or(std::string());
  float to = 0;
  if (AOffset) {
    // OF takes a value that is no number as 0. It moves the current line and every later one until
    // /OF.
    to = Clamp(float(IStrToInt(value)), 0, float(kMaxBox));
    S.CarriedOffset = to;
  } else {
    // IN needs a valid number and only moves forward. Example: pen 50 from the line's left, x="30"
    // does nothing; x="80" moves it to 80.
    const std::optional<int32_t> number = rtl::TryStrToInt(value);
    if (!number) return;
    to = Clamp(float(*number), 0, float(kMaxBox));
    // Measured width includes the carried offset and list indent, as the pen's distance from the
    // line's left does when drawing.
    const float current = AMeasure ? L.Width : L.PenX - L.Rect.Left;
    if (to <= current) return;
  }
  if (AMeasure) {
    L.Width = to;
    // The jump swallows the last run's trailing blanks, so none are taken off the width at the
    // end.
    L.TrailingBlank = 0;
  } else {
    L.PenX = L.Rect.Left + to;
  }
}

bool THTMLRenderer::ImageTag(std::string_view ATag, const std::string& AUpper, bool AMeasure,
                             TLine& L) {
  ++S.Images;
  const std::string source = Attribute(ATag, AUpper, "SRC").value_or(std::string());
  const std::shared_ptr<TBitmap> picture = Picture(source);
  const auto width = Attribute(ATag, AUpper, "WIDTH");
  const auto height = Attribute(ATag, AUpper, "HEIGHT");
  float w = 0, h = 0;
  // Without a picture the box is 0 by 0 and takes no room, but the tag is still counted.
  if (picture) {
    const double pw = picture->Width(), ph = picture->Height();
    const double givenW = width ? Clamp(float(IStrToInt(*width)), 0, float(kMaxBox)) : 0;
    const double givenH = height ? Clamp(float(IStrToInt(*height)), 0, float(kMaxBox)) : 0;
    // An empty picture gives 0 for the side that would be computed from it.
    if (width && height) {
      w = float(givenW);
      h = float(givenH);
    } else if (width) {
      w = float(givenW);
      // One side given: the other keeps the picture's ratio. Example: picture 100×50 with
      // WIDTH="40" gives a height of 20.
      h = pw > 0 ? Clamp(float(std::nearbyint(ph * givenW / pw)), 0, float(kMaxBox)) : 0;
    } else if (height) {
      h = float(givenH);
      w = ph > 0 ? Clamp(float(std::nearbyint(pw * givenH / ph)), 0, float(kMaxBox)) : 0;
    } else {
      w = float(pw);
      h = float(ph);
    }
  }
  if (AMeasure) {
    // A picture that does not fit goes to the next line, unless the line has nothing yet.
    const float room = L.Rect.Width() - S.ParaIndent;
    // Like a run: it moves to the next line only when the line already has content.
    if (WordWrap && L.HasContent && L.Width + w > room) return true;
    L.Width += w;
    L.TrailingBlank = 0;
    L.HasContent = true;
    L.Height = std::max(L.Height, h);
    // The quote before TOP or MIDDLE means the value must start with it. Example: picture 40 high,
    // Gh 16: TOP gives TextOffset 24, MIDDLE 12.
    if (AUpper.find("\"TOP") != std::string::npos) L.TextOffset = L.Height - L.Gh;
    if (AUpper.find("\"MIDDLE") != std::string::npos) L.TextOffset = (L.Height - L.Gh) / 2;
    // WRAP sets the line height back to Gh, so the picture reaches below the line's bottom.
    if (AUpper.find("WRAP") != std::string::npos) {
      L.Height = L.Gh;
      L.TextOffset = 0;
    }
    return false;
  }
  const TRectF box(L.PenX, L.Rect.Top, L.PenX + w, L.Rect.Top + h);
  // A hit needs an open anchor and a box of nonzero size containing the point.
  const bool over = S.InAnchor && w > 0 && h > 0 && float(X) >= box.Left &&
                    float(X) <= box.Right && float(Y) >= box.Top && float(Y) <= box.Bottom;
  std::shared_ptr<TBitmap> drawn = picture;
  if (over) {
    // A hover picture takes the place of the picture, in the same box.
    if (auto alt = Attribute(ATag, AUpper, "ALT"))
      if (auto hover = Picture(*alt)) drawn = hover;
    AnchorHitHere();
  }
  if (Painting() && drawn && !drawn->IsEmpty() && w > 0 && h > 0)
    Canvas.DrawBitmap(*drawn, drawn->BoundsF(), box, Opacity);
  // The pen moves by the width even when nothing is drawn, to match the measured width.
  L.PenX += w;
  return false;
}

bool THTMLRenderer::ListItemTag(std::string_view ATag, const std::string& AUpper, bool AMeasure,
                                TLine& L) {
  // Example: depth 2 gives 24 pixels.
  const float indent = float(S.ListDepth) * kListStep;
  if (AMeasure) {
    if (L.HadListItem) return true;  // a second item starts a new line
    L.HadListItem = true;
    L.Width += indent;
    return false;
  }
  const std::string type = rtl::UpperCase(Attribute(ATag, AUpper, "TYPE").value_or(""));
  const TAlphaColor color = ColorValue(Attribute(ATag, AUpper, "COLOR")).value_or(0);
  // The bullet goes one step before the indent and the text starts at the indent, so the net move
  // matches the measured width.
  L.PenX += indent - kListStep;
  if (Painting() && !S.Hidden) DrawBullet(type, color, L);
  L.PenX += kListStep;
  return false;
}

void THTMLRenderer::DrawBullet(const std::string& AType, TAlphaColor AColor, TLine& L) {
  // Without a colour of its own a bullet takes the text colour.
  Canvas.SetFill(TBrush(TBrushKind::Solid, AColor != 0 ? AColor : S.TextColor));
  // An 8-pixel square 2 pixels below the line top holds SQUARE and CIRCLE bullets.
  const TRectF square(L.PenX, L.Rect.Top + 2, L.PenX + 8, L.Rect.Top + 10);
  if (AType == "SQUARE") {
    Canvas.FillRect(square, Opacity);
  } else if (AType == "CIRCLE") {
    Canvas.FillEllipse(square, Opacity);
  } else if (AType.empty()) {
    TFont font = S.Font;
    font.SetFamily("Symbol");
    Canvas.SetFont(font);
    Canvas.FillText(TRectF(L.PenX, L.Rect.Top, L.PenX + kListStep, L.Base),
                    S.ListDepth % 2 == 1 ? "\xC2\xB7" : "o", false, Opacity, {},
                    TTextAlign::Leading, TTextAlign::Center);
    // The state font goes back on the canvas for the runs that follow.
    Canvas.SetFont(S.Font);
  }
}

}  // namespace

// Measures and, unless ACheckOnly, draws AText inside ARect. The outputs report the anchor under
// AX, AY, the plain text, the size used, the anchor count and the hover rectangle.
bool HTMLDrawEx(TCanvas& ACanvas, const std::string& AText, const TRectF& ARect, int32_t AX,
                int32_t AY, int32_t AFocusLink, int32_t AHoverLink, int32_t AShadowOffset,
                bool ACheckAnchor, bool ACheckOnly, bool AHoverLinkOnly, bool ABlink,
                bool AKeepColors, bool AWordWrap, TAlphaColor AURLColor, TAlphaColor AHoverColor,
                TAlphaColor AHoverFontColor, TAlphaColor AShadowColor, std::string& AAnchorVal,
                std::string& AStripVal, std::string& AFocusAnchor, float& AXSize, float& AYSize,
                int32_t& AHyperLinks, int32_t& AMouseLink, TRectF& AHoverRect,
                int32_t ALineSpacing, TQUVFMXBitmapContainer* ABitmapContainer, float AOpacity,
                bool AURLUnderline) {
  // Members are filled in declaration order of THTMLParams; any change to that struct must keep
  // this list in step.
  THTMLRenderer renderer(THTMLParams{ACanvas,        ARect,          AX,           AY,
                         AFocusLink,     AHoverLink,     AShadowOffset, ACheckAnchor,
                         ACheckOnly,     AHoverLinkOnly, ABlink,       AKeepColors,
                         AWordWrap,      AURLColor,      AHoverColor,  AHoverFontColor,
                         AShadowColor,   ALineSpacing,   ABitmapContainer, AOpacity,
                         AURLUnderline});
  const bool hit = renderer.Run(AText);
  AAnchorVal = renderer.AnchorVal;
  AStripVal = renderer.StripVal;
  AFocusAnchor = renderer.FocusAnchor;
  AXSize = renderer.XSize;
  AYSize = renderer.YSize;
  AHyperLinks = renderer.HyperLinks();
  AMouseLink = renderer.MouseLink;
  AHoverRect = renderer.HoverRect;
  // Under CheckOnly no run is drawn, so this is false even though the other outputs are filled.
  return hit && !ACheckOnly;
}

TAlphaColor Text2Color(std::string_view AName) {
  const std::string name = rtl::LowerCase(AName);
  // Only names with the "cla" prefix are looked up. Example: "claRed" gives 0xFFFF0000; "red" or
  // an unknown keyword gives opaque black.
  if (!name.starts_with("cla")) return kOpaque;
  const std::string_view keyword = std::string_view(name).substr(3);
  for (const TNamedColor& c : kNamedColors)
    if (c.Name == keyword) return kOpaque | c.RGB;
  return kOpaque;
}

TAlphaColor Hex2Color(std::string_view AValue) {
  auto pair = [&](size_t APos) {
    return APos < AValue.size() ? uint32_t(HexVal(AValue.substr(APos, 2))) : 0u;
  };
  // Pairs at 1, 3 and 5 after the "#"; a missing or one-character pair counts 0. Example:
  // "#FF8000" gives 0xFFFF8000, "#FF8" gives 0xFFFF0000.
  return kOpaque | (pair(1) << 16) | (pair(3) << 8) | pair(5);
}

int32_t HexVal(std::string_view AValue) {
  // Only the first two characters are read; fewer than two give 0, and a non-hex digit counts as
  // 0.
  if (AValue.size() < 2) return 0;
  auto digit = [](char C) -> int32_t {
    if (C >= '0' && C <= '9') return C - '0';
    C = UpperChar(C);
    if (C >= 'A' && C <= 'F') return C - 'A' + 10;
    return 0;
  };
  return digit(AValue[0]) * 16 + digit(AValue[1]);
}

size_t IPos(std::string_view ASub, std::string_view S) {
  // The first position where ASub matches regardless of ASCII case; an empty ASub matches at 0.
  if (ASub.size() > S.size()) return std::string_view::npos;
  for (size_t i = 0; i + ASub.size() <= S.size(); ++i)
    if (MatchesAt(S, i, ASub)) return i;
  return std::string_view::npos;
}

int32_t IStrToInt(std::string_view S) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == '-' || S[i] == '+')) negative = S[i++] == '-';
  int64_t value = 0;
  constexpr int64_t kLimit = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < S.size() && S[i] >= '0' && S[i] <= '9'; ++i)
    value = std::min(value * 10 + (S[i] - '0'), kLimit);
  if (negative) value = -value;
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max()));
}

std::string DBTagStrip(std::string_view S) {
  std::string out(S);
  const size_t open = out.find("<#");
  if (open == std::string::npos) return out;
  const size_t close = out.find('>', open);
  if (close == std::string::npos) return out;
  // The ">" goes first, since erasing the "<" first would shift it by one. Only the first tag
  // changes: "a<#F>b" gives "a#Fb".
  out.erase(close, 1);
  out.erase(open, 1);
  return out;
}

std::string CRLFStrip(std::string_view S, bool ABreaks) {
  std::string out;
  out.reserve(S.size());
  for (char c : S) {
    // Line feeds are dropped; carriage returns become "<BR>" or are dropped. Example: "a\r\nb"
    // gives "a<BR>b".
    if (c == '\n') continue;
    if (c == '\r') {
      if (ABreaks) out += "<BR>";
      continue;
    }
    out += c;
  }
  return out;
}

bool TagReplaceString(std::string_view ASearch, std::string_view AReplacement, std::string& S) {
  const size_t pos = IPos(ASearch, S);
  // Replaces only the first match, found regardless of ASCII case; an empty search changes nothing
  // and returns false.
  if (pos == std::string_view::npos || ASearch.empty()) return false;
  S.replace(pos, ASearch.size(), AReplacement);
  return true;
}
