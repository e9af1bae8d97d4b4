// The persistent nodes as text, one line per node; see SaveToStream in FMX.QUVTreeViewData.h.
#include <algorithm>
#include <climits>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/rtl/BufferedWriter.h"
#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/LineReader.h"
#include "platform/rtl/Strings.h"
#include "treeview/FMX.QUVTreeViewData.h"

namespace {

// Starts an escaped byte: a control character that log text practically never holds, so the
// text of nearly every file keeps the bytes of the plain format.
constexpr char kEscape = '\x10';
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr int kFieldCount = 10;
constexpr int kPartCount = 4;

// The bytes that end a field, a column, a part or a line, and the escape itself.
constexpr bool IsReserved(unsigned char AByte) {
  return AByte == ';' || AByte == '#' || AByte == '|' || AByte == '\r' || AByte == '\n' || AByte == kEscape;
}

bool StartsWithByteOrderMark(std::string_view AText) {
  return AText.starts_with("\xEF\xBB\xBF") || AText.starts_with("\xFF\xFE") || AText.starts_with("\xFE\xFF");
}

int HexValue(char AChar) {
  if (AChar >= '0' && AChar <= '9') return AChar - '0';
  if (AChar >= 'A' && AChar <= 'F') return AChar - 'A' + 10;
  if (AChar >= 'a' && AChar <= 'f') return AChar - 'a' + 10;
  return -1;
}

bool IsUpperHex(char AChar) { return HexValue(AChar) >= 0 && !(AChar >= 'a' && AChar <= 'f'); }

void WriteEscaped(rtl::TBufferedWriter& AWriter, unsigned char AByte) {
  const char escaped[3] = {kEscape, kHexDigits[AByte >> 4], kHexDigits[AByte & 15]};
  AWriter.Write(std::string_view(escaped, 3));
}

// AOpensLine: the text follows the levels, where a blank or TAB would be read as one more;
// AOpensFile: it opens the file, where a byte-order mark would be taken for the encoding.
void WriteText(rtl::TBufferedWriter& AWriter, std::string_view AText, bool AOpensLine = false,
               bool AOpensFile = false) {
  size_t from = 0;
  if (AOpensLine && !AText.empty() &&
      (AText[0] == ' ' || AText[0] == '\t' || (AOpensFile && StartsWithByteOrderMark(AText)))) {
    WriteEscaped(AWriter, static_cast<unsigned char>(AText[0]));
    from = 1;
  }
  for (size_t i = from; i < AText.size(); ++i) {
    const auto byte = static_cast<unsigned char>(AText[i]);
    if (!IsReserved(byte)) continue;
    AWriter.Write(AText.substr(from, i - from));
    WriteEscaped(AWriter, byte);
    from = i + 1;
  }
  AWriter.Write(AText.substr(from));
}

// An escape followed by two upper-case hexadecimal digits is that byte; any other reads as
// itself. The text goes into ABuffer, which is returned.
const std::string& Unescape(std::string_view AText, std::string& ABuffer) {
  ABuffer.clear();
  size_t from = 0;
  for (size_t at; (at = AText.find(kEscape, from)) != std::string_view::npos;) {
    ABuffer.append(AText.substr(from, at - from));
    if (at + 2 < AText.size() && IsUpperHex(AText[at + 1]) && IsUpperHex(AText[at + 2])) {
      ABuffer.push_back(static_cast<char>(HexValue(AText[at + 1]) << 4 | HexValue(AText[at + 2])));
      from = at + 3;
    } else {
      ABuffer.push_back(kEscape);
      from = at + 1;
    }
  }
  ABuffer.append(AText.substr(from));
  return ABuffer;
}

void WritePicture(rtl::TBufferedWriter& AWriter, const fmx::TBitmap* APicture, rtl::TBytesStream& ABytes,
                  std::string& AHex) {
  if (!APicture || APicture->IsEmpty()) return;
  ABytes.Clear();
  APicture->SaveToStream(&ABytes);
  AHex.resize(ABytes.Bytes().size() * 2);
  size_t i = 0;
  for (uint8_t byte : ABytes.Bytes()) {
    AHex[i++] = kHexDigits[byte >> 4];
    AHex[i++] = kHexDigits[byte & 15];
  }
  AWriter.Write(AHex);
}

void WriteFlag(rtl::TBufferedWriter& AWriter, bool AValue) { AWriter.Write(AValue ? "-1" : "0"); }

// Hands out the pieces of a text between one delimiter, one at a time, so that pieces beyond
// those wanted cost only the search.
class TPieces {
 public:
  TPieces(std::string_view AText, char ADelimiter) : FRest(AText), FDelimiter(ADelimiter) {}
  bool Next(std::string_view& APiece) {
    if (FDone) return false;
    const size_t at = FRest.find(FDelimiter);
    APiece = FRest.substr(0, at);
    if (at == std::string_view::npos)
      FDone = true;
    else
      FRest.remove_prefix(at + 1);
    return true;
  }

 private:
  std::string_view FRest;
  char FDelimiter;
  bool FDone = false;
};

// ALine's terminating zero ends the count, as any byte but a blank or TAB does.
void SplitLevel(const std::string& ALine, int& ALevel, std::string_view& ARest) {
  const size_t n = std::strspn(ALine.c_str(), " \t");
  ALevel = static_cast<int>(std::min<size_t>(n, INT_MAX));
  ARest = std::string_view(ALine).substr(n);
}

[[noreturn]] void Fail(int ALineNumber, const std::string& AWhere, const std::string& ACause) {
  throw EQUVFMXTreeViewLoadError("Line " + std::to_string(ALineNumber) + AWhere + ": " + ACause);
}

// Reads the fields of one line into its node; a field that does not convert raises with the
// line number and the cause.
class TLineApplier {
 public:
  explicit TLineApplier(int AColumnCount) : FColumnCount(AColumnCount) {}

  void Apply(TQUVFMXTreeViewNode* ANode, std::string_view ARest, int ALineNumber) {
    FNode = ANode;
    FLineNumber = ALineNumber;
    TPieces parts(ARest, '#');
    std::string_view part;
    for (int p = 0; p < kPartCount && parts.Next(part); ++p) {
      if (part.empty()) continue;
      if (p == 0) ApplyTexts(part);
      if (p == 1) ApplyCells(part);
      if (p == 2) ANode->SetExtended(Flag(part, -1, 2));
      if (p == 3) ANode->SetEnabled(Flag(part, -1, 3));
    }
  }

 private:
  [[noreturn]] void Fail(int AColumn, int AField, const std::string& ACause) const {
    const std::string where = AColumn >= 0 ? ", column " + std::to_string(AColumn) + ", field " + std::to_string(AField)
                              : AField == 2 ? ", Extended"
                                            : ", Enabled";
    ::Fail(FLineNumber, where, ACause);
  }

  void ApplyTexts(std::string_view APart) {
    TPieces texts(APart, ';');
    std::string_view text;
    for (int c = 0; c < FColumnCount && texts.Next(text); ++c)
      if (!text.empty()) FNode->SetText(c, Unescape(text, FText));
  }

  // One pass over the cells' bytes: a row's cells are mostly short or empty fields, which a
  // search per field would cost more than the bytes themselves. A cell of a default value, as
  // the writer gives it, is taken whole.
  void ApplyCells(std::string_view APart) {
    constexpr std::string_view kDefaultCell = "0;0;;;;;;;;";
    int c = 0, f = 1;
    size_t from = 0;
    for (size_t i = 0; c < FColumnCount; ++i) {
      if (i == from && f == 1 && APart.substr(i, kDefaultCell.size()) == kDefaultCell &&
          (i + kDefaultCell.size() == APart.size() || APart[i + kDefaultCell.size()] == '|')) {
        ApplyField(c, 1, "0");
        ApplyField(c, 2, "0");
        i += kDefaultCell.size();
        from = i;
      }
      const char ch = i < APart.size() ? APart[i] : '|';
      if (ch != ';' && ch != '|') continue;
      if (i > from && f <= kFieldCount) ApplyField(c, f, APart.substr(from, i - from));
      from = i + 1;
      if (ch == ';') {
        ++f;
        continue;
      }
      if (i >= APart.size()) break;
      ++c;
      f = 1;
    }
  }

  void ApplyField(int AColumn, int AField, std::string_view AText) {
    // Expanded small, expanded large, collapsed small, collapsed large, as in the table.
    const bool large = AField % 2 == 0;
    switch (AField) {
      case 1: {
        const auto type = AText.size() == 1 ? std::optional<int>(AText[0] - '0') : rtl::TryStrToInt(AText);
        if (!type || *type < tvntNone || *type > tvntRadioButton)
          Fail(AColumn, AField, Quoted(AText) + " is not a check type (0, 1 or 2)");
        FNode->SetCheckType(AColumn, static_cast<TQUVFMXTreeViewNodeCheckType>(*type));
        break;
      }
      case 2:
        FNode->SetChecked(AColumn, Flag(AText, AColumn, AField));
        break;
      case 3:
      case 4:
        FNode->SetExpandedIconName(AColumn, large, Unescape(AText, FText));
        break;
      case 5:
      case 6:
        FNode->SetCollapsedIconName(AColumn, large, Unescape(AText, FText));
        break;
      default: {
        LoadPicture(AText, AColumn, AField);
        if (AField <= 8)
          FNode->SetExpandedIcon(AColumn, large, &FPicture);
        else
          FNode->SetCollapsedIcon(AColumn, large, &FPicture);
      }
    }
  }

  void LoadPicture(std::string_view AHex, int AColumn, int AField) {
    if (AHex.size() % 2 != 0) Fail(AColumn, AField, "the picture has an odd number of hexadecimal digits");
    rtl::TBytes bytes(AHex.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
      const int high = HexValue(AHex[2 * i]), low = HexValue(AHex[2 * i + 1]);
      if (high < 0 || low < 0) Fail(AColumn, AField, "the picture is not hexadecimal");
      bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    rtl::TBytesStream stream(std::move(bytes));
    try {
      FPicture.LoadFromStream(&stream);
    } catch (const fmx::EBitmapLoadingFailed& e) {
      Fail(AColumn, AField, e.Message());
    }
  }

  // AColumn -1: the node's flag AField, 2 Extended or 3 Enabled.
  bool Flag(std::string_view AText, int AColumn, int AField) const {
    if (AText == "0") return false;
    if (AText == "-1") return true;
    if (const std::optional<bool> value = rtl::TryStrToBool(AText)) return *value;
    // Any other number too, as a fraction.
    if (const std::optional<double> number = rtl::TryStrToFloat(AText)) return *number != 0;
    Fail(AColumn, AField, Quoted(AText) + " is not a Boolean value");
  }

  static std::string Quoted(std::string_view AText) {
    constexpr size_t kShown = 40;
    std::string quoted(1, '"');
    quoted += AText.substr(0, kShown);
    quoted += AText.size() > kShown ? "...\"" : "\"";
    return quoted;
  }

  int FColumnCount;
  TQUVFMXTreeViewNode* FNode = nullptr;
  int FLineNumber = 0;
  std::string FText;  // an unescaped text, kept for its capacity
  fmx::TBitmap FPicture;
};

}  // namespace

void TQUVFMXTreeViewData::GetBufStart(const std::string& AText, int& ALevel, std::string& ARest) {
  std::string_view rest;
  SplitLevel(AText, ALevel, rest);
  ARest = rest;
}

void TQUVFMXTreeViewData::SaveToStream(rtl::TStream* AStream, bool ATextOnly) {
  rtl::TBufferedWriter writer(AStream);
  const int columns = FColumns->Count();
  rtl::TBytesStream pictureBytes;
  std::string pictureHex;
  bool opensFile = true;
  // Node order without recursion: per level the collection and the next node to write.
  struct TFrame {
    TQUVFMXTreeViewNodes* Nodes;
    int Next;
  };
  std::vector<TFrame> path{{FNodes.get(), 0}};
  while (!path.empty()) {
    TFrame& frame = path.back();
    if (frame.Next >= frame.Nodes->Count()) {
      path.pop_back();
      continue;
    }
    TQUVFMXTreeViewNode* node = frame.Nodes->GetItem(frame.Next++);
    const TQUVFMXTreeViewNodeValues* values = node->Values();
    auto valueAt = [&](int c) { return c < values->Count() ? values->GetItem(c) : nullptr; };

    writer.Write(path.size() - 1, '\t');
    for (int c = 0; c < columns; ++c) {
      if (c > 0) writer.Write(';');
      if (const TQUVFMXTreeViewNodeValue* v = valueAt(c)) WriteText(writer, v->Text(), c == 0, opensFile);
    }
    if (!ATextOnly) {
      writer.Write('#');
      for (int c = 0; c < columns; ++c) {
        if (c > 0) writer.Write('|');
        const TQUVFMXTreeViewNodeValue* v = valueAt(c);
        if (!v) {  // the fields of a default value: no check box, unchecked
          writer.Write(std::string_view("0;0;;;;;;;;"));
          continue;
        }
        writer.Write(static_cast<char>('0' + v->CheckType()));
        writer.Write(';');
        WriteFlag(writer, v->Checked());
        for (const std::string* name : {&v->ExpandedIconName(), &v->ExpandedIconLargeName(),
                                        &v->CollapsedIconName(), &v->CollapsedIconLargeName()}) {
          writer.Write(';');
          WriteText(writer, *name);
        }
        for (const fmx::TBitmap* picture :
             {v->ExpandedIcon(), v->ExpandedIconLarge(), v->CollapsedIcon(), v->CollapsedIconLarge()}) {
          writer.Write(';');
          WritePicture(writer, picture, pictureBytes, pictureHex);
        }
      }
      writer.Write('#');
      WriteFlag(writer, node->Extended());
      writer.Write('#');
      WriteFlag(writer, node->Enabled());
    }
    writer.Write(std::string_view("\r\n"));
    opensFile = false;
    if (node->NodeCount() > 0) path.push_back({node->Nodes(), 0});
  }
  writer.Flush();
}

void TQUVFMXTreeViewData::SaveToFile(const std::string& AFileName, bool ATextOnly) {
  rtl::TFileReplacement file(AFileName);
  SaveToStream(&file, ATextOnly);
  file.Commit();
}

void TQUVFMXTreeViewData::LoadFromStream(rtl::TStream* AStream) {
  ChangeInUpdate(true, [&] {
    ClearNodes();
    rtl::TLineReader reader(AStream);
    TLineApplier applier(FColumns->Count());
    // The node of the previous line and its ancestors, one per depth from the root.
    std::vector<TQUVFMXTreeViewNode*> path;
    std::string line;
    int lineNumber = 0, nodeCount = 0;
    while (reader.ReadLine(line)) {
      ++lineNumber;
      if (nodeCount >= FMaxNodeCount)
        Fail(lineNumber, "", "the tree holds at most " + std::to_string(FMaxNodeCount) + " nodes");
      int level;
      std::string_view rest;
      SplitLevel(line, level, rest);
      // The first line is a root; a line deeper than one below the previous is its child.
      const size_t depth = std::min(static_cast<size_t>(level), path.size());
      path.resize(depth);
      TQUVFMXTreeViewNode* node = AddNode(depth > 0 ? path.back() : nullptr);
      path.push_back(node);
      ++nodeCount;
      applier.Apply(node, rest, lineNumber);
    }
  });
}

void TQUVFMXTreeViewData::LoadFromFile(const std::string& AFileName) {
  rtl::TFileStream file(AFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(&file);
}
