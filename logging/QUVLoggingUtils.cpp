/*
 * Shared helpers for the logger's output handlers: level names, a process-wide stopwatch, platform
 * queries, base64 and hex conversion, plain and HTML rendering of an entry, mark-up stripping, and
 * file and resource helpers. HTML rendering writes through THTMLPieces, which emits either raw
 * mark-up or w("...") script statements. The constant fragments of a row are built once, in both
 * forms, by the TRowRuns static, so each entry only copies them. The plain and HTML builders both
 * walk ColumnTexts, which pairs each column with a member pointer to its text, and skip columns
 * that are absent from info.Outputs. StripHTML runs the cheap MayHoldMarkUp scan first and calls
 * the heavier StripMarkUp only when that scan finds something.
 */
#include "logging/QUVLoggingUtils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "logging/QUVLoggingHTMLMarkUp.h"
#include "platform/os/Console.h"
#include "platform/os/DocumentsFolder.h"
#include "platform/os/LocalAddress.h"
#include "platform/os/Locale.h"
#include "platform/os/MemoryUsage.h"
#include "platform/os/ProcessInfo.h"
#include "platform/os/Stopwatch.h"
#include "platform/os/SystemInfo.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Resources.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/HotPath.h"

// Column captions, kept as modifiable globals rather than constants.
std::string sQUVLoggerTimeStamp = "Date / Time";
std::string sQUVLoggerMemoryUsage = "Memory usage";
std::string sQUVLoggerProcessID = "Process ID";
std::string sQUVLoggerThreadID = "Thread ID";
std::string sQUVLoggerLogLevel = "Level";
std::string sQUVLoggerName = "Name";
std::string sQUVLoggerValue = "Value";
std::string sQUVLoggerType = "Type";

namespace {

// Markers around a picture embedded in a logged text; ExtractPicture returns what lies between the
// first begin marker and the end marker after it.
constexpr std::string_view kBeginPicture = "#BEGINPIC#";
constexpr std::string_view kEndPicture = "#ENDPIC#";
// Standard base64 alphabet: a character's index is its 6-bit value, which serves both encoding
// and, through find, decoding.
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One hex character to its value 0..15, in either letter case; any other character gives nullopt.
std::optional<uint8_t> HexDigit(char c) {
  if (c >= '0' && c <= '9') return uint8_t(c - '0');
  if (c >= 'a' && c <= 'f') return uint8_t(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return uint8_t(c - 'A' + 10);
  return std::nullopt;
}

// The bytes of a hexadecimal text read in steps of ADigits, or nothing when a pair is no
// hexadecimal number.
std::optional<rtl::TBytes> TryHexStrToBytes(std::string_view AValue, int ADigits) {
  rtl::TBytes bytes;
  // A step below one gives an empty result, not a failure.
  if (ADigits < 1) return bytes;
  size_t step = size_t(ADigits);
  bytes.reserve(AValue.size() / step);
  // Each step reads only its first two characters as one byte and skips the rest; a tail shorter
  // than a step is ignored. Example: "1A2B3C" with ADigits 3 reads "1A" and "B3", giving 0x1A
  // 0xB3, while with ADigits 2 it gives 0x1A 0x2B 0x3C.
  for (size_t at = 0; at + step <= AValue.size(); at += step) {
    if (at + 2 > AValue.size()) return std::nullopt;
    auto high = HexDigit(AValue[at]);
    auto low = HexDigit(AValue[at + 1]);
    if (!high || !low) return std::nullopt;
    // High digit first: "7f" becomes 0x7F.
    bytes.push_back(uint8_t(*high << 4 | *low));
  }
  return bytes;
}

// The bytes of the hexadecimal text taken in chunks of ADigits, each chunk read as pairs.
std::optional<rtl::TBytes> TryHexChunksToBytes(std::string_view AValue, int ADigits) {
  rtl::TBytes bytes;
  if (ADigits < 1) return bytes;
  size_t step = size_t(ADigits);
  // Each whole chunk is decoded as consecutive pairs and the results are joined. A trailing
  // partial chunk is dropped, and one bad pair fails the whole text.
  for (size_t at = 0; at + step <= AValue.size(); at += step) {
    auto chunk = TryHexStrToBytes(AValue.substr(at, step), 2);
    if (!chunk) return std::nullopt;
    bytes.insert(bytes.end(), chunk->begin(), chunk->end());
  }
  return bytes;
}

// Text that goes inside an HTML element or a single-quoted attribute.
std::string HtmlEscape(std::string_view AValue) {
  // Both quote kinds are escaped so the result fits either attribute quoting; every other byte,
  // UTF-8 included, passes through unchanged.
  std::string result;
  result.reserve(AValue.size());
  for (char c : AValue) {
    switch (c) {
      case '&': result += "&amp;"; break;
      case '<': result += "&lt;"; break;
      case '>': result += "&gt;"; break;
      case '"': result += "&quot;"; break;
      case '\'': result += "&#39;"; break;
      default: result += c;
    }
  }
  return result;
}

// Declared ahead because THTMLPieces::Fixed takes a run and is defined only after TFixedRun.
class TFixedRun;

// The pieces of one entry's mark-up, appended to a text: as they are, or each as a statement
// w("...") of the page's writer function, its argument a script string literal.
class THTMLPieces {
 public:
  // Keeps a reference to the output string, so that string must outlive this object.
  THTMLPieces(std::string& AResult, bool ADocumentWrite) : FResult(AResult), FDocumentWrite(ADocumentWrite) {}

  // Begin and End bracket one script statement and do nothing in the plain form, which lets the
  // same call sequence serve both forms.
  void Begin() {
    if (FDocumentWrite) FResult += "w(\"";
  }
  void End() {
    if (FDocumentWrite) FResult += "\");";
  }
  // Line ends sit between statements, outside any literal, so they are written raw in both forms.
  void LineEnd() { FResult += "\r\n"; }
  // The renderer's own mark-up, or text that needs no escaping.
  void MarkUp(std::string_view APiece) {
    // In the script form every piece goes through AppendScriptLiteral so that it fits inside the
    // quoted argument of w().
    if (FDocumentWrite)
      QUVLoggingHTMLMarkUp::AppendScriptLiteral(FResult, APiece);
    else
      FResult += APiece;
  }
  // A logged text: its marked picture becomes an image element, and what is not allowed
  // mark-up is escaped.
  void Text(std::string_view AText, std::string_view AFormat) {
    // An empty result means there was nothing to replace, and the original text is used.
    std::string withPicture = PictureAsImage(AText, AFormat);
    if (!withPicture.empty()) AText = withPicture;
    if (!FDocumentWrite) return QUVLoggingHTMLMarkUp::AppendAllowed(FResult, AText);
    // A text with no mark-up character goes straight into the literal. Otherwise it is first
    // filtered into a buffer and then written as a literal.
    if (!QUVLoggingHTMLMarkUp::HoldsMarkUpCharacter(AText)) return MarkUp(AText);
    std::string allowed;
    QUVLoggingHTMLMarkUp::AppendAllowed(allowed, AText);
    MarkUp(allowed);
  }
  inline void Fixed(const TFixedRun& ARun);

 private:
  // AText with its marked picture replaced by an image element; empty when it has no picture
  // (or a marker pair around no valid one).
  static std::string PictureAsImage(std::string_view AText, std::string_view AFormat) {
    // A cheap search for the marker before the full extraction.
    if (AText.find(kBeginPicture) == std::string_view::npos) return {};
    std::string picture = TQUVLoggerUtils::ExtractPicture(AText);
    if (picture.empty()) return {};
    rtl::TBytes bytes;
    // A format containing "HEX" in any letter case means the picture is hexadecimal text, decoded
    // two digits at a time. Otherwise its characters are taken as the image bytes.
    if (rtl::UpperCase(AFormat).find("HEX") != std::string::npos) {
      auto decoded = TryHexChunksToBytes(picture, 2);
      // Undecodable hex leaves the text as it was instead of throwing.
      if (!decoded) return {};
      bytes = std::move(*decoded);
    } else {
      bytes.assign(picture.begin(), picture.end());
    }
    // The data URI is labelled PNG whatever the bytes are.
    const std::string image = "<img src='data:image/png;base64," + TQUVLoggerUtils::Encode64Bytes(bytes) + "'/>";
    return rtl::ReplaceStr(std::string(AText), std::string(kBeginPicture) + picture + std::string(kEndPicture), image);
  }

  std::string& FResult;
  bool FDocumentWrite;
};

// A run of pieces that every entry writes alike, in both forms of THTMLPieces, made once by
// the same calls: an entry copies it instead of escaping its mark-up again.
class TFixedRun {
 public:
  // The default constructor holds two empty forms; RowRest and LevelCells need it so their arrays
  // can exist before being assigned.
  TFixedRun() = default;
  template <class TWrite>
  explicit TFixedRun(TWrite AWrite) {
    // AWrite runs twice and must emit the same pieces both times. The bool indexes FForms: plain
    // at 0, script form at 1.
    for (const bool documentWrite : {false, true}) {
      THTMLPieces pieces(FForms[documentWrite], documentWrite);
      AWrite(pieces);
    }
  }
  std::string_view Form(bool ADocumentWrite) const { return FForms[ADocumentWrite]; }

 private:
  std::array<std::string, 2> FForms;
};

// Copies the prebuilt form that matches this writer's mode.
void THTMLPieces::Fixed(const TFixedRun& ARun) { FResult += ARun.Form(FDocumentWrite); }

// A single mark-up piece written inside a statement that is already open.
TFixedRun FixedMarkUp(std::string_view APiece) {
  return TFixedRun([&](THTMLPieces& AOut) { AOut.MarkUp(APiece); });
}

// A statement of its own from APiece on, whose text goes on with the entry's.
TFixedRun FixedStart(std::string_view APiece) {
  return TFixedRun([&](THTMLPieces& AOut) {
    AOut.Begin();
    AOut.MarkUp(APiece);
  });
}

// The fixed runs of a table row and of a plain line; the entry's own texts go between them.
struct TRowRuns {
  // Fills the row-rest table for every parity and hidden combination, and one level cell for each
  // ordinal up to the table's size.
  TRowRuns() {
    for (const bool even : {false, true})
      for (const bool hidden : {false, true})
        RowRest[even][hidden] = TFixedRun([&](THTMLPieces& AOut) {
          // Closes the quote of the id attribute that RowStart opened.
          AOut.MarkUp(even ? "' class='even'" : "'");
          if (hidden) AOut.MarkUp(" style='display: none;'");
          AOut.MarkUp(even ? " style='margin-left:20px;'>" : ">");
          // The row's opening tag ends its statement, and the empty first cell gets a statement of
          // its own.
          AOut.End();
          AOut.LineEnd();
          AOut.Begin();
          AOut.MarkUp("<td></td>");
          AOut.End();
          AOut.LineEnd();
        });
    for (size_t level = 0; level < LevelCells.size(); ++level)
      LevelCells[level] = TFixedRun([&](THTMLPieces& AOut) {
        AOut.Begin();
        // The All ordinal gets an empty cell. Every other ordinal puts its ToString name in a div
        // whose class is "logger" followed by that name in lower case.
        if (TQUVLoggerLogLevel(level) == TQUVLoggerLogLevel::All) {
          AOut.MarkUp("<td></td>");
        } else {
          const std::string name = TQUVLoggerLogLevelHelper::ToString(TQUVLoggerLogLevel(level));
          AOut.MarkUp("<td><div class='logger" + rtl::LowerCase(name) + "'>" + name + "</div></td>");
        }
        AOut.End();
        AOut.LineEnd();
      });
  }

  const TFixedRun RowStart = FixedStart("<tr id='");
  // After the id, by [even][hidden]: the rest of the row's tag and its empty first cell.
  TFixedRun RowRest[2][2];
  // By level; the last stands for every ordinal past the levels, which have no name.
  std::array<TFixedRun, 9> LevelCells;
  const TFixedRun CellStart = FixedStart("<td><div class='loggercontent'>");
  // The colour follows; then StyleEnd, or PaddingAfterColor in the value's cell.
  const TFixedRun ColoredCellStart = FixedStart("<td><div class='loggercontent' style='color:");
  const TFixedRun StyleEnd = FixedMarkUp("'>");
  // Opens a padding style whose number is written per entry, followed by PaddingEnd.
  const TFixedRun ValueStart = FixedStart("<td><div class='loggercontent' style='padding-left:");
  const TFixedRun PaddingAfterColor = FixedMarkUp(";padding-left:");
  const TFixedRun PaddingEnd = FixedMarkUp("px'>");
  // Closes the cell and ends the statement that the cell's start run opened.
  const TFixedRun CellEnd = TFixedRun([](THTMLPieces& AOut) {
    AOut.MarkUp("</div></td>");
    AOut.End();
    AOut.LineEnd();
  });
  const TFixedRun PreStart = FixedStart("<pre>");
  const TFixedRun ColoredPreStart = FixedStart("<pre style='color:");
  // Unlike CellEnd, PreEnd writes no line end.
  const TFixedRun PreEnd = TFixedRun([](THTMLPieces& AOut) {
    AOut.MarkUp("</pre>");
    AOut.End();
  });
};

// A function-local static, built once on first call; C++ makes that initialisation thread-safe.
const TRowRuns& RowRuns() {
  static const TRowRuns runs;
  return runs;
}

// Turns every break tag ("<BR>", "<HR>", "<BR/>", in any letter case) into a line break. The
// tags never overlap and a line break holds no part of one, so one pass gives what replacing
// each kind in turn gives.
std::string ReplaceBreakTags(std::string_view AText) {
  static constexpr std::string_view kBreakTags[] = {"<BR>", "<HR>", "<BR/>"};
  std::string result;
  result.reserve(AText.size());
  size_t from = 0;
  // Visits each '<' and checks, ignoring letter case, whether one of the break tags starts there.
  for (size_t at = AText.find('<'); at != std::string_view::npos;) {
    const auto tag = std::find_if(std::begin(kBreakTags), std::end(kBreakTags),
                                  [&](std::string_view ATag) { return rtl::StartsText(ATag, AText.substr(at)); });
    // Not a break tag: scanning moves on one byte, and the skipped text is copied later as one
    // run.
    if (tag == std::end(kBreakTags)) {
      at = AText.find('<', at + 1);
      continue;
    }
    // Example: "a<br>b" gives "a\r\nb": "a" is copied, the tag is replaced, and the next search
    // starts at 'b'.
    result.append(AText, from, at - from);
    result += "\r\n";
    from = at + tag->size();
    at = AText.find('<', from);
  }
  // Copies what follows the last tag, or the whole text when no tag was found.
  result.append(AText, from);
  return result;
}

}  // namespace

// --- Types --------------------------------------------------------------------------------------

QUV_HOT_PATH
std::string_view TQUVLoggerLogLevelHelper::Name(TQUVLoggerLogLevel AValue) {
  static constexpr std::array<std::string_view, 8> kNames = {
      "Trace", "Debug", "Info", "Warning", "Error", "Exception", "All", "Custom"};
  // Indexed by the enum's ordinal; an ordinal of 8 or above gives an empty view.
  size_t index = static_cast<size_t>(AValue);
  return index < kNames.size() ? kNames[index] : std::string_view();
}

TQUVLoggerOutputInformation TQUVLoggerOutputInformation::Create(
    TQUVLoggerValueArray AValues, TQUVLoggerStringArray AValueNames,
    TQUVLoggerOutputParameters AOutputParameters, std::string AFormat, TQUVLoggerOutputs AOutputs,
    int32_t AIndent, rtl::TDateTime ATimeStamp, uint32_t AProcessID, uint32_t AThreadID,
    uint32_t AMemoryUsage, std::string AID, std::string AHost, TQUVLoggerLogLevel ALogLevel) {
  // Strings and arrays are moved in; scalar fields are assigned.
  TQUVLoggerOutputInformation r;
  r.Values = std::move(AValues);
  r.ValueNames = std::move(AValueNames);
  r.OutputParameters = AOutputParameters;
  r.Format = std::move(AFormat);
  r.Outputs = AOutputs;
  r.Indent = AIndent;
  r.TimeStamp = ATimeStamp;
  r.ProcessID = AProcessID;
  r.ThreadID = AThreadID;
  r.MemoryUsage = AMemoryUsage;
  r.ID = std::move(AID);
  r.Host = std::move(AHost);
  r.LogLevel = ALogLevel;
  return r;
}

TQUVLoggerOutputInformation TQUVLoggerOutputInformation::Default() {
  // Only the time stamp is set; every other field keeps its member default.
  TQUVLoggerOutputInformation r;
  r.TimeStamp = rtl::Now();
  return r;
}

// --- Platform -----------------------------------------------------------------------------------

namespace {

// The process-wide stopwatch, shared by every logger.
TQUVLoggerAtomicStopwatch& ProcessTimer() {
  static TQUVLoggerAtomicStopwatch timer;
  return timer;
}

}  // namespace

QUV_HOT_PATH
void TQUVLoggerAtomicStopwatch::Restart() { FStart.store(os::TStopwatch::GetTimeStamp(), std::memory_order_release); }

QUV_HOT_PATH
int64_t TQUVLoggerAtomicStopwatch::Reading(int64_t AStart, TQUVLoggerTimerMode AMode) {
  // A stopped watch reads zero. Otherwise the elapsed ticks are divided by the mode's ticks per
  // unit, which truncates: 2500 ticks at 1000 per unit read 2.
  if (AStart == kStopped) return 0;
  return (os::TStopwatch::GetTimeStamp() - AStart) / TicksPerUnit(AMode);
}

void TQUVLoggerUtils::StartTimer() { ProcessTimer().Restart(); }

bool TQUVLoggerUtils::IsTimerRunning() { return ProcessTimer().IsRunning(); }

QUV_HOT_PATH
int64_t TQUVLoggerUtils::GetTimer(TQUVLoggerTimerMode AMode) { return ProcessTimer().Elapsed(AMode); }

int64_t TQUVLoggerUtils::StopTimer(TQUVLoggerTimerMode AMode) { return ProcessTimer().ElapsedAndStop(AMode); }

QUV_HOT_PATH
uint32_t TQUVLoggerUtils::GetThreadID() { return os::GetThreadID(); }

QUV_HOT_PATH
uint32_t TQUVLoggerUtils::GetProcessID() { return os::GetProcessID(); }

// The cast keeps only the low 32 bits when the platform value is wider.
uint32_t TQUVLoggerUtils::GetMemoryUsage() { return uint32_t(os::GetMemoryUsage()); }

std::string TQUVLoggerUtils::GetIPAddress() { return os::GetFirstIPv4Address(); }

std::string TQUVLoggerUtils::GetCurrentLangID() { return os::GetLanguageCode(); }

std::string TQUVLoggerUtils::GetSystemInformation() { return os::GetSystemInformation(); }

void TQUVLoggerUtils::LogToConsole(std::string_view AValue) { os::WriteConsoleLine(AValue); }

std::string TQUVLoggerUtils::GetDefaultOutputFileName() {
  // Example: program "/opt/app/tool.exe" gives the documents folder followed by "/tool", because
  // the file name loses its extension.
  std::filesystem::path program(os::GetProgramFileName());
  std::string name = program.filename().string();
  std::string extension = program.extension().string();
  if (!extension.empty()) name = rtl::ReplaceStr(name, extension, "");
  return os::GetDocumentsFolder() + "/" + name;
}

// --- Text ---------------------------------------------------------------------------------------

std::string TQUVLoggerUtils::Encode64String(std::string_view AValue) {
  return Encode64Bytes(rtl::TBytes(AValue.begin(), AValue.end()));
}

std::string TQUVLoggerUtils::Encode64Bytes(const rtl::TBytes& AValue) {
  std::string result;
  // Four characters are reserved per started group of three bytes: 4 bytes reserve 8.
  result.reserve((AValue.size() + 2) / 3 * 4);
  for (size_t i = 0; i < AValue.size(); i += 3) {
    uint32_t chunk = uint32_t(AValue[i]) << 16;
    // n is the number of real bytes in this group (1 to 3); missing bytes count as zero bits.
    size_t n = std::min<size_t>(3, AValue.size() - i);
    if (n > 1) chunk |= uint32_t(AValue[i + 1]) << 8;
    if (n > 2) chunk |= AValue[i + 2];
    // Character k takes the six bits starting at bit 18-6k of the 24-bit group. The first n+1
    // characters carry data and the rest are '='. Example: "M" (0x4D) gives "TQ==".
    for (size_t k = 0; k < 4; ++k)
      result += k <= n ? kBase64Alphabet[(chunk >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return result;
}

std::string TQUVLoggerUtils::Decode64String(std::string_view AValue) {
  rtl::TBytes bytes = Decode64Bytes(AValue);
  return std::string(bytes.begin(), bytes.end());
}

rtl::TBytes TQUVLoggerUtils::Decode64Bytes(std::string_view AValue) {
  // Characters outside the alphabet (line breaks, padding) are skipped, as a MIME decoder does.
  rtl::TBytes result;
  result.reserve(AValue.size() / 4 * 3);
  // chunk gathers 6 bits per character, and a byte is emitted whenever 8 or more are pending.
  // Older bits shift out of chunk, and leftover bits below 8 at the end are dropped. Example: "TQ"
  // builds 12 bits and emits 0x4D.
  uint32_t chunk = 0;
  int bits = 0;
  for (char c : AValue) {
    size_t value = kBase64Alphabet.find(c);
    if (value == std::string_view::npos) continue;
    chunk = (chunk << 6) | uint32_t(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      result.push_back(uint8_t(chunk >> bits));
    }
  }
  return result;
}

std::string TQUVLoggerUtils::IntToBinByte(uint8_t AValue, int ADecimals) {
  std::string result;
  // Fewer than one digit gives an empty string.
  if (ADecimals < 1) return result;
  result.reserve(size_t(ADecimals));
  for (int i = 1; i <= ADecimals; ++i) {
    // Digits run from bit ADecimals-1 down to bit 0, and positions 8 and above print '0'. Example:
    // 5 with 4 digits gives "0101", and with 10 digits gives "0000000101".
    int bit = ADecimals - i;
    result += (bit < 8 && (AValue >> bit) & 1) ? '1' : '0';
  }
  return result;
}

std::string TQUVLoggerUtils::GetIndent(int AIndent) {
  // Three blanks per level; zero or a negative level gives none.
  return AIndent > 0 ? std::string(size_t(AIndent) * 3, ' ') : std::string();
}

QUV_HOT_PATH
std::string TQUVLoggerUtils::GetConcatenatedLogMessage(
    const TQUVLoggerOutputInformation& AOutputInformation, bool AIndent, char32_t ADelimiter) {
  std::string result;
  AppendConcatenatedLogMessage(result, AOutputInformation, AIndent, ADelimiter);
  return result;
}

QUV_HOT_PATH
void TQUVLoggerUtils::AppendConcatenatedLogMessage(std::string& AResult,
                                                   const TQUVLoggerOutputInformation& AOutputInformation,
                                                   bool AIndent, char32_t ADelimiter, std::string_view ALineEnd) {
  const auto& info = AOutputInformation;
  std::string delimiter;
  // Delimiter 0 means none; any other code point is encoded by AppendCodePoint.
  if (ADelimiter != 0) rtl::AppendCodePoint(delimiter, ADelimiter);
  // Indentation counts only when asked for and positive: Indent 2 gives 6 blanks.
  const size_t indent = AIndent && info.Indent > 0 ? size_t(info.Indent) * 3 : 0;
  // The first pass sums the exact size: indentation, each shown column's text, a delimiter after
  // every column except Type, and the line end. Example: texts "a" and "bc" with ';' and CR LF
  // give 7 bytes, "a;bc;\r\n".
  size_t size = indent + ALineEnd.size();
  for (const auto& [column, text] : ColumnTexts)
    if (info.Outputs.Contains(column)) size += (info.*text).size() + (column != loType ? delimiter.size() : 0);
  // The pieces are copied into their places, after the indentation's blanks.
  const size_t start = AResult.size();
  // A single resize fills the new space with blanks, which puts the indentation in place. The
  // copies that follow fill exactly the space the first pass measured.
  AResult.resize(start + size, ' ');
  char* out = AResult.data() + start + indent;
  // This pass must choose the same columns and delimiters as the sizing pass, or the bytes written
  // would not match the space reserved.
  for (const auto& [column, text] : ColumnTexts) {
    if (!info.Outputs.Contains(column)) continue;
    const std::string& piece = info.*text;
    out = std::copy(piece.begin(), piece.end(), out);
    if (column != loType && !delimiter.empty()) out = std::copy(delimiter.begin(), delimiter.end(), out);
  }
  for (const char c : ALineEnd) *out++ = c;
}

QUV_HOT_PATH
bool TQUVLoggerUtils::MayHoldMarkUp(std::string_view AText) {
  const char* const text = AText.data();
  const size_t size = AText.size();
#if defined(__SSE2__)
  // Sixteen bytes at a time, the last block overlapping the one before it.
  if (size >= 16) {
    // Compares sixteen bytes at once against both '<' and '&'; the movemask is nonzero when any
    // byte matches.
    const __m128i less = _mm_set1_epi8('<'), ampersand = _mm_set1_epi8('&');
    auto holds = [&](size_t AAt) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + AAt));
      return _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, less), _mm_cmpeq_epi8(block, ampersand))) != 0;
    };
    // The loop stops short of the last block, which is then read so that it ends exactly at the
    // text's end. For 20 bytes the blocks start at 0 and 4, and the overlap only rechecks bytes.
    for (size_t at = 0; at + 16 < size; at += 16)
      if (holds(at)) return true;
    return holds(size - 16);
  }
#endif
  // Texts shorter than 16 bytes, and builds without SSE2, are scanned byte by byte.
  for (size_t i = 0; i < size; ++i)
    if (text[i] == '<' || text[i] == '&') return true;
  return false;
}

std::string TQUVLoggerUtils::AddBackslash(std::string_view AValue) {
  // An empty text stays empty, and a text already ending in either slash is returned unchanged.
  if (AValue.empty() || AValue.back() == '\\' || AValue.back() == '/') return std::string(AValue);
  return std::string(AValue) + "\\";
}

std::string TQUVLoggerUtils::ColorToHTML(TAlphaColor AValue) {
  std::string result = "#";
  // Masking keeps the low 24 bits and drops the top byte: 0xFF123456 gives "#123456".
  result += rtl::IntToHex(AValue & 0xFFFFFF, 6);
  return result;
}

namespace {

// StripHTML for a text that has mark-up or entities; kept apart so that the check every entry
// makes stays small.
[[gnu::noinline]] std::string StripMarkUp(const std::string& AValue) {
  // Break tags become line breaks first, so they survive the tag removal below.
  std::string text = ReplaceBreakTags(AValue);
  // Spaced comparison signs are text, not tags.
  text = rtl::ReplaceStr(text, " < ", " &lt; ");
  text = rtl::ReplaceStr(text, " > ", " &gt; ");
  std::string result;
  result.reserve(text.size());
  size_t from = 0;
  // Only HTML tags and comments go; every other angle bracket is text ("std::vector<int>").
  for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at)) {
    // PlainOutputTag gives the length of a tag or comment starting here; those bytes are dropped
    // and the search resumes after them.
    const std::optional<size_t> tag = QUVLoggingHTMLMarkUp::PlainOutputTag(std::string_view(text).substr(at));
    if (!tag) {
      // Not a tag: the '<' stays in the text and is copied with the next run.
      ++at;
      continue;
    }
    result.append(text, from, at - from);
    from = at += *tag;
  }
  result.append(text, from, std::string::npos);
  result = rtl::ReplaceStr(result, " &lt; ", " < ");
  return rtl::ReplaceStr(result, " &gt; ", " > ");
}

}  // namespace

QUV_HOT_PATH
std::string TQUVLoggerUtils::StripHTML(std::string AValue) {
  // Text with no '<' or '&' is returned as it came in; the by-value parameter is moved out, not
  // copied.
  if (!MayHoldMarkUp(AValue)) return AValue;
  return StripMarkUp(AValue);
}

std::string TQUVLoggerUtils::ExtractPicture(std::string_view AValue) {
  // A missing begin marker, or no end marker after it, gives an empty string.
  size_t begin = AValue.find(kBeginPicture);
  if (begin == std::string_view::npos) return {};
  begin += kBeginPicture.size();
  size_t end = AValue.find(kEndPicture, begin);
  if (end == std::string_view::npos) return {};
  return std::string(AValue.substr(begin, end - begin));
}

rtl::TBytes TQUVLoggerUtils::HexStrToBytes(std::string_view AValue, int ADigits) {
  auto bytes = TryHexStrToBytes(AValue, ADigits);
  // Any non-hex pair makes the call throw EConvertError, with the offending text quoted in the
  // message.
  if (!bytes) throw rtl::EConvertError("'" + std::string(AValue) + "' is not a valid hexadecimal text");
  return std::move(*bytes);
}

std::unique_ptr<rtl::TMemoryStream> TQUVLoggerUtils::HexStringToByteStream(std::string_view AValue,
                                                                          int ADigits) {
  auto stream = std::make_unique<rtl::TMemoryStream>();
  if (ADigits >= 1) {
    size_t step = size_t(ADigits);
    // Each ADigits chunk is decoded as pairs. A bad pair throws out of this function, and the
    // partly filled stream is freed with its unique_ptr.
    for (size_t at = 0; at + step <= AValue.size(); at += step) {
      rtl::TBytes bytes = HexStrToBytes(AValue.substr(at, step), 2);
      if (!bytes.empty()) stream->WriteBuffer(bytes.data(), bytes.size());
    }
  }
  // Rewound so that a reader starts at the first byte.
  stream->SetPosition(0);
  return stream;
}

std::string TQUVLoggerUtils::GetHTMLFormattedMessage(const TQUVLoggerOutputInformation& AOutputInformation,
                                                     TQUVLoggerHTMLOutputHandlerMode AMode,
                                                     bool AApplyOutputParameters, bool ADocumentWrite,
                                                     bool AEven) {
  std::string result;
  AppendHTMLFormattedMessage(result, AOutputInformation, AMode, AApplyOutputParameters, ADocumentWrite, AEven);
  return result;
}

QUV_HOT_PATH
void TQUVLoggerUtils::AppendHTMLFormattedMessage(std::string& AResult,
                                                 const TQUVLoggerOutputInformation& AOutputInformation,
                                                 TQUVLoggerHTMLOutputHandlerMode AMode, bool AApplyOutputParameters,
                                                 bool ADocumentWrite, bool AEven) {
  const auto& info = AOutputInformation;
  const TRowRuns& runs = RowRuns();
  THTMLPieces out(AResult, ADocumentWrite);
  // "#RRGGBB", or empty for no colour.
  std::string color;
  // A colour of 0, or parameters not applied, means no colour style.
  if (info.OutputParameters.Color != 0 && AApplyOutputParameters) color = ColorToHTML(info.OutputParameters.Color);
  // An opening tag: APlain, or with the colour as its style AColored, the colour and AAfterColor.
  auto open = [&](const TFixedRun& APlain, const TFixedRun& AColored, const TFixedRun& AAfterColor) {
    if (color.empty()) return out.Fixed(APlain);
    out.Fixed(AColored);
    out.MarkUp(color);
    out.Fixed(AAfterColor);
  };

  // Plain mode puts the whole indented line, with no delimiter, in one pre block, coloured when a
  // colour is set.
  if (AMode == ohmPlain) {
    std::string line;
    AppendConcatenatedLogMessage(line, info, true, 0);
    open(runs.PreStart, runs.ColoredPreStart, runs.StyleEnd);
    out.Text(line, info.Format);
    out.Fixed(runs.PreEnd);
    return;
  }
  // Modes other than plain, table and table-filter add nothing to the result.
  if (AMode != ohmTable && AMode != ohmTableFilter) return;

  // Only table mode hides rows with Indent 1 or more; table-filter shows every row.
  const bool hidden = info.Indent >= 1 && AMode == ohmTable;
  out.Fixed(runs.RowStart);
  // The id is escaped only when it holds a mark-up character, so ordinary ids avoid the extra
  // copy.
  if (QUVLoggingHTMLMarkUp::HoldsMarkUpCharacter(info.ID))
    out.MarkUp(HtmlEscape(info.ID));
  else
    out.MarkUp(info.ID);
  // The prebuilt rest of the row is chosen by parity and by the hidden flag.
  out.Fixed(runs.RowRest[AEven][hidden]);
  // One style attribute per cell: a browser keeps only the first of two.
  for (const auto& [column, text] : ColumnTexts) {
    if (!info.Outputs.Contains(column)) continue;
    if (column == loLogLevel) {
      // Every ordinal past the table's end maps to the last cell.
      out.Fixed(runs.LevelCells[std::min(size_t(info.LogLevel), runs.LevelCells.size() - 1)]);
      continue;
    }
    if (column == loValue) {
      open(runs.ValueStart, runs.ColoredCellStart, runs.PaddingAfterColor);
      char padding[16];
      // Padding is 15 px per indent level, written by to_chars into a stack buffer: Indent 3 gives
      // "45".
      out.MarkUp(std::string_view(padding, std::to_chars(padding, std::end(padding), 15 * info.Indent).ptr));
      out.Fixed(runs.PaddingEnd);
      // Only the value cell passes the entry's format, so only it can decode a hex-marked picture.
      out.Text(info.ValueOutput, info.Format);
    } else {
      open(runs.CellStart, runs.ColoredCellStart, runs.StyleEnd);
      out.Text(info.*text, {});
    }
    out.Fixed(runs.CellEnd);
  }
}

// --- Resources and files ------------------------------------------------------------------------

std::unique_ptr<rtl::TStream> TQUVLoggerUtils::GetResourceStream(const std::string& AResourceName) {
  return std::make_unique<rtl::TResourceStream>(AResourceName);
}

void TQUVLoggerUtils::CreateFileFromResource(const std::string& AFileName, const std::string& AResourceName) {
  rtl::TResourceStream resource(AResourceName);
  rtl::TFileStream file(AFileName, rtl::fmCreate);
  // fmCreate creates or truncates the target, and count 0 asks CopyFrom for the whole resource.
  file.CopyFrom(&resource, 0);
}

void TQUVLoggerUtils::ReplaceTextInFile(const std::string& AFileName, std::string_view AText,
                                        std::string_view AReplaceText) {
  rtl::TStringStream content;
  {
    // The file is read in an inner scope so it is closed before being recreated for writing.
    rtl::TFileStream file(AFileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
    content.CopyFrom(&file, 0);
  }
  // Loaded as lines and saved back: every line ends with a line feed.
  std::string text = rtl::ReplaceStr(rtl::ReplaceStr(content.DataString(), "\r\n", "\n"), "\r", "\n");
  if (text.ends_with('\n')) text.pop_back();
  std::string lines;
  // An empty file builds no lines and is written back empty.
  if (!content.DataString().empty())
    for (const std::string& line : rtl::Split(text, "\n")) lines += line + "\n";
  // The replacement runs on the normalised text, so an AText that spans lines matches only with LF
  // line ends.
  lines = rtl::ReplaceStr(lines, AText, AReplaceText);
  rtl::TFileStream file(AFileName, rtl::fmCreate);
  file.WriteBuffer(lines);
}

void TQUVLoggerUtils::AppendStream(const std::string& AFileName, rtl::TStream& AStream) {
  rtl::TStringStream content;
  // The whole source stream is buffered before the file is opened.
  content.CopyFrom(&AStream, 0);
  // Append mode creates a missing file and writes at the end even when others append too.
  std::ofstream file(AFileName, std::ios::binary | std::ios::app);
  if (!file) throw rtl::EFOpenError("Cannot open file \"" + AFileName + "\". " + std::strerror(errno));
  const rtl::TBytes& bytes = content.Bytes();
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // close flushes, so checking the stream after it also catches write failures that only show at
  // flush time.
  file.close();
  if (!file) throw rtl::EWriteError("Cannot write file \"" + AFileName + "\". " + std::strerror(errno));
}
