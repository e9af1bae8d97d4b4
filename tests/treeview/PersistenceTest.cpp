// The nodes as text: exact bytes of a save, how lines are placed and read, texts with the
// format's own characters, failures, a viewer-shaped file on disk and a very deep chain.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Strings.h"
#include "tests/platform/rtl/TempDir.h"
#include "tests/treeview/TreeViewTestSupport.h"
#include "tests/treeview/ViewerRows.h"

namespace {

// Fixture whose helpers save to and load from in-memory streams and flatten a tree into strings
// that compare easily.
class Persistence : public ::testing::Test {
 protected:
  // A tree with AColumns columns, outside any update.
  static std::unique_ptr<TTestTreeView> MakeTree(int AColumns) {
    auto tree = std::make_unique<TTestTreeView>();
    // Columns are added inside an update that does not rebuild the node list, and the update is
    // ended, so the tree returned is out of update.
    tree->BeginUpdate(false);
    for (int i = 0; i < AColumns; ++i) tree->Columns()->Add();
    tree->EndUpdate();
    return tree;
  }

  static std::string Save(TTestTreeView& ATree, bool ATextOnly = false) {
    rtl::TStringStream stream;
    // ATextOnly writes only the texts and their TAB indentation.
    ATree.SaveToStream(&stream, ATextOnly);
    return stream.DataString();
  }

  static void Load(TTestTreeView& ATree, const std::string& AText) {
    // Any load error propagates to the calling test.
    rtl::TStringStream stream(AText);
    ATree.LoadFromStream(&stream);
  }

  // Every persistent node in node order: its depth, texts, per column check type, checked,
  // icon names and picture sizes, and its flags.
  static std::vector<std::string> Describe(TTestTreeView& ATree) {
    std::vector<std::string> lines;
    // The walk is depth-first with an explicit stack of (child list, next index) pairs, so the
    // hundred-thousand-deep chain below cannot exhaust the call stack.
    std::vector<std::pair<TQUVFMXTreeViewNodes*, int>> path{{ATree.Nodes(), 0}};
    // A picture is shown as width x height, e.g. "3x2", or as "-" when absent.
    auto picture = [](const fmx::TBitmap* b) {
      return b ? std::to_string(b->Width()) + "x" + std::to_string(b->Height()) : std::string("-");
    };
    while (!path.empty()) {
      auto& [nodes, next] = path.back();
      // Once a level's children are used up it is popped and its parent's list resumes at its
      // saved index.
      if (next >= nodes->Count()) {
        path.pop_back();
        continue;
      }
      TQUVFMXTreeViewNode* n = nodes->GetItem(next++);
      // Roots are read with one entry on the stack, so their depth is 0.
      std::string line = std::to_string(path.size() - 1);
      // Only values that exist are described, so a node with values for fewer columns gives fewer
      // cells.
      for (int c = 0; c < n->Values()->Count(); ++c) {
        TQUVFMXTreeViewNodeValue* v = n->Values()->GetItem(c);
        line += "|" + v->Text() + "," + std::to_string(v->CheckType()) + (v->Checked() ? ",on," : ",off,") +
                v->ExpandedIconName() + "," + v->ExpandedIconLargeName() + "," + v->CollapsedIconName() + "," +
                v->CollapsedIconLargeName() + "," + picture(v->ExpandedIcon()) + "," +
                picture(v->ExpandedIconLarge()) + "," + picture(v->CollapsedIcon()) + "," +
                picture(v->CollapsedIconLarge());
      }
      // Extended shows as "ext" or "-", Enabled as "on" or "off".
      line += n->Extended() ? "|ext" : "|-";
      line += n->Enabled() ? "|on" : "|off";
      lines.push_back(line);
      // Children are pushed after their parent's line, so they follow it directly, in pre-order.
      if (n->NodeCount() > 0) path.push_back({n->Nodes(), 0});
    }
    return lines;
  }

  // Depth and column-0 text of every node.
  static std::vector<std::string> Shape(TTestTreeView& ATree) {
    std::vector<std::string> shape;
    for (const std::string& line : Describe(ATree)) {
      // Takes the depth before the first bar and the text up to the next comma, so "1|b,0,off,..."
      // gives "1 b". A node without values has no comma after its bar and yields the depth alone.
      const size_t bar = line.find('|'), comma = line.find(',', bar);
      shape.push_back(line.substr(0, bar) + (bar + 1 < line.size() && comma != std::string::npos
                                                 ? " " + line.substr(bar + 1, comma - bar - 1)
                                                 : std::string()));
    }
    return shape;
  }
};

std::string ReadFile(const std::string& AName) {
  // Binary mode, so CR LF pairs come back exactly as written.
  std::ifstream in(AName, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Hex(const rtl::TBytes& ABytes) {
  std::string hex;
  // Two upper-case hex digits per byte, the form a save writes pictures in.
  for (uint8_t b : ABytes) hex += rtl::IntToHex(b, 2);
  return hex;
}

// ---- Saving

TEST_F(Persistence, SavesTheExactBytes) {
  auto tree = MakeTree(2);
  // A tree with no roots saves as zero bytes.
  EXPECT_EQ(Save(*tree), "");  // no roots: zero bytes

  tree->BeginUpdate(false);
  TQUVFMXTreeViewNode* root = tree->AddNode(nullptr);
  root->SetTextValues({"Root", "R2"});
  TQUVFMXTreeViewNode* child = tree->AddNode(root);
  child->SetTextValues({"Child", "C2"});
  child->SetCheckType(0, tvntCheckBox);
  child->SetChecked(0, true);
  tree->EndUpdate();
  // Each line holds the texts joined by ';', then '#' and one part per column joined by '|', then
  // '#' Extended and '#' Enabled. A column part has ten ';' fields: check type, checked, four icon
  // names and four pictures. Booleans are written as 0 and -1, and children carry one TAB per
  // level.
  EXPECT_EQ(Save(*tree),
            "Root;R2#0;0;;;;;;;;|0;0;;;;;;;;#0#-1\r\n"
            "\tChild;C2#1;-1;;;;;;;;|0;0;;;;;;;;#0#-1\r\n");
  // A text-only save keeps just the TABs and texts.
  EXPECT_EQ(Save(*tree, true), "Root;R2\r\n\tChild;C2\r\n");
  // A node with a value in column 0 only: the other column still has all ten fields.
  tree = MakeTree(2);
  tree->AddNode(nullptr)->SetText(0, "A");
  ASSERT_EQ(tree->Nodes()->GetItem(0)->Values()->Count(), 1);
  // The column without a value is still written with its default fields.
  EXPECT_EQ(Save(*tree), "A;#0;0;;;;;;;;|0;0;;;;;;;;#0#-1\r\n");

  // A checked radio cell, the icon names in their fields, the flags, a picture, a cell
  // without a value; the children of a collapsed node in node order.
  tree = MakeTree(3);
  tree->BeginUpdate(false);
  TQUVFMXTreeViewNode* a = tree->AddNode(nullptr);
  a->SetText(0, "a");
  a->SetCheckType(1, tvntRadioButton);
  a->SetChecked(1, true);
  // Icon names land in fields 3 to 6 in this order: expanded small, expanded large, collapsed
  // small, collapsed large.
  a->SetExpandedIconName(0, false, "es");
  a->SetExpandedIconName(0, true, "el");
  a->SetCollapsedIconName(0, false, "cs");
  a->SetCollapsedIconName(0, true, "cl");
  a->SetExtended(true);
  a->SetEnabled(false);
  TQUVFMXTreeViewNode* a1 = tree->AddNode(a);
  a1->SetText(0, "a1");
  fmx::TBitmap picture(2, 1);
  picture.SetPixel(0, 0, 0xFF102030);
  a1->SetCollapsedIcon(0, true, &picture);
  // A node with text only in column 2 still writes empty texts for the columns before it.
  tree->AddNode(a1)->SetText(2, "a11");
  tree->AddNode(nullptr)->SetText(0, "b");
  tree->EndUpdate();
  // The collapsed node's children are saved all the same.
  ASSERT_FALSE(a->Expanded());
  rtl::TBytesStream png;
  a1->GetCollapsedIcon(0, true)->SaveToStream(&png);
  // The picture goes into field 10 as the hex of its saved stream bytes.
  EXPECT_EQ(Save(*tree),
            "a;;#0;0;es;el;cs;cl;;;;|2;-1;;;;;;;;|0;0;;;;;;;;#-1#0\r\n"
            "\ta1;;#0;0;;;;;;;;" + Hex(png.Bytes()) + "|0;0;;;;;;;;|0;0;;;;;;;;#0#-1\r\n"
            "\t\t;;a11#0;0;;;;;;;;|0;0;;;;;;;;|0;0;;;;;;;;#0#-1\r\n"
            "b;;#0;0;;;;;;;;|0;0;;;;;;;;|0;0;;;;;;;;#0#-1\r\n");
  EXPECT_EQ(Save(*tree, true), "a;;\r\n\ta1;;\r\n\t\t;;a11\r\nb;;\r\n");
}

TEST_F(Persistence, LevelsComeFromTheNodesEvenWithoutRows) {
  auto tree = MakeTree(1);
  tree->BeginUpdate(false);
  TQUVFMXTreeViewNode* n = tree->AddNode(nullptr);
  n->SetText(0, "0");
  for (int level = 1; level <= 104; ++level) (n = tree->AddNode(n))->SetText(0, std::to_string(level));
  tree->EndUpdate();
  // The deepest node lies past the last level and has no row, yet the save still indents it by its
  // true depth.
  ASSERT_EQ(n->VirtualNode(), nullptr);  // beyond the last level: no row
  std::string expected;
  for (int level = 0; level <= 104; ++level) expected += std::string(level, '\t') + std::to_string(level) + "\r\n";
  EXPECT_EQ(Save(*tree, true), expected);
  // Inside an update that builds the node list anew there are no rows at all.
  tree->BeginUpdate(true);
  tree->AddNode(nullptr)->SetText(0, "new");
  EXPECT_EQ(Save(*tree, true), expected + "new\r\n");
  tree->EndUpdate();
}

// ---- Loading

TEST_F(Persistence, PlacesLinesByTheirLevels) {
  auto tree = MakeTree(2);
  Load(*tree, "a\r\n\tb\r\n\t\tc\r\n\td\r\ne\r\n");
  EXPECT_EQ(Shape(*tree), (std::vector<std::string>{"0 a", "1 b", "2 c", "1 d", "0 e"}));
  // After a load the tree is out of update and its node list is built.
  EXPECT_EQ(tree->UpdateCount(), 0);
  EXPECT_TRUE(tree->NodeListBuilt());
  EXPECT_EQ(tree->NodeStructureCount(), 5);

  // The first line is a root whatever its level; blanks count like TABs, a "-" does not; a
  // line more than one level deeper becomes a child of the previous line's node; a shallow
  // line goes back to its level.
  Load(*tree, "\t\tfirst\n second\n-third\n\t\t\tfourth\n \t\tfifth\r  sixth\n");
  EXPECT_EQ(Shape(*tree),
            (std::vector<std::string>{"0 first", "1 second", "0 -third", "1 fourth", "2 fifth", "2 sixth"}));

  int level = -1;
  std::string rest;
  // Blanks and TABs are counted only up to the first other character; the trailing TAB stays in
  // the rest.
  TQUVFMXTreeViewData::GetBufStart(" \t -x\t", level, rest);
  EXPECT_EQ(level, 3);
  EXPECT_EQ(rest, "-x\t");
}

TEST_F(Persistence, ReadsFieldsFlagsAndDefaults) {
  auto tree = MakeTree(2);
  // Tracing a: column 0 gets check type 1 and is checked, column 1 gets type 2 and is checked by
  // TRUE, "true" sets Extended and "FALSE" clears Enabled. In b, checked 7 and Enabled 0.5 both
  // read as true. Empty parts, such as d's second column, grow no value.
  Load(*tree,
       // Booleans as 0, other numbers and words in any case.
       "a;A#1;1|2;TRUE#true#FALSE\r\n"
       "b#0;7#-1#0.5\r\n"
       // Empty fields and parts, shorter lines: defaults.
       "c\r\n"
       "d#;-1|#\r\n"
       ";e##-1\r\n"
       // Fields beyond the tenth, parts beyond the fourth, columns beyond the tree's.
       "f;F;extra;more#0;0;;;;;;;;;eleventh;x|0;-1;;;;;;;;;|2;-1#0#-1#fifth#x\r\n"
       // Default cells as the writer gives them, beside cells that are not.
       "g;G#0;0;;;;;;;;|1;-1;;;;;;;;\r\n"
       "h;H#2;-1;;;;;;;;|0;0;;;;;;;;\r\n");
  EXPECT_EQ(Describe(*tree),
            (std::vector<std::string>{
                "0|a,1,on,,,,,-,-,-,-|A,2,on,,,,,-,-,-,-|ext|off",
                "0|b,0,on,,,,,-,-,-,-|ext|on",
                "0|c,0,off,,,,,-,-,-,-|-|on",
                "0|d,0,on,,,,,-,-,-,-|-|on",
                "0|,0,off,,,,,-,-,-,-|e,0,off,,,,,-,-,-,-|ext|on",
                "0|f,0,off,,,,,-,-,-,-|F,0,on,,,,,-,-,-,-|-|on",
                "0|g,0,off,,,,,-,-,-,-|G,1,on,,,,,-,-,-,-|-|on",
                "0|h,2,on,,,,,-,-,-,-|H,0,off,,,,,-,-,-,-|-|on",
            }));
  // A line of a million separators grows no values for columns the tree lacks.
  Load(*tree, std::string(1000000, ';') + "#" + std::string(1000000, '|'));
  ASSERT_EQ(tree->Nodes()->Count(), 1);
  EXPECT_LE(tree->Nodes()->GetItem(0)->Values()->Count(), 2);

  // A UTF-16 file with its byte-order mark, and icon pictures in any case of hex digits.
  const std::u16string text = u"Gr\u00FC\u00DFe;x\r\n\t\u20AC#0;0;info\r\n";
  std::string utf16 = "\xFF\xFE";
  // Little-endian UTF-16 after the FF FE mark, each code unit written low byte first.
  for (char16_t u : text) utf16 += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  Load(*tree, utf16);
  EXPECT_EQ(Describe(*tree), (std::vector<std::string>{"0|Gr\u00FC\u00DFe,0,off,,,,,-,-,-,-|x,0,off,,,,,-,-,-,-|-|on",
                                                       "1|\u20AC,0,off,info,,,,-,-,-,-|-|on"}));
  fmx::TBitmap picture(3, 2);
  rtl::TBytesStream png;
  picture.SaveToStream(&png);
  // Lower-case hex digits are accepted; the picture in field 10 shows up as 3x2 in the last slot.
  Load(*tree, "p#0;0;;;;;;;;" + rtl::LowerCase(Hex(png.Bytes())));
  EXPECT_EQ(Describe(*tree), (std::vector<std::string>{"0|p,0,off,,,,,-,-,-,3x2|-|on"}));
}

// ---- Texts with the format's own characters

TEST_F(Persistence, TextsAndIconNamesComeBackUnchanged) {
  // Texts holding the format's separators, line breaks, leading TABs or blanks, a leading dash,
  // the escape byte 0x10, quotes, byte-order-mark-like prefixes and invalid UTF-8.
  const std::vector<std::string> texts = {
      "plain text",
      "a;b", "a#b", "a|b", "a\rb", "a\nb", "a\r\nb", "\r\n",
      "\tstarts with a TAB", " starts with a blank", "\t\t two", "ends with a TAB\t", "-dash",
      "\x10", "\x10" "3B", "a\x10zz", "\x10" "1",
      "\"quoted\"", "\"",
      "\xEF\xBB\xBF" "starts with U+FEFF", "\xFF\xFE" "not UTF-8", "\xFE\xFF", "\xC3\x28\xFF",
      "50% of C:\\logs\\a&amp;b <img src=\"7\"/>",
      "",
  };
  // Every text round-trips in both save modes; icon names are checked only in full saves, since
  // text-only saves drop them.
  for (bool textOnly : {false, true})
    for (const std::string& t : texts) {
      auto tree = MakeTree(2);
      tree->BeginUpdate(false);
      TQUVFMXTreeViewNode* root = tree->AddNode(nullptr);
      root->SetTextValues({t, t});
      root->SetExpandedIconName(0, false, t);
      root->SetCollapsedIconName(1, true, t);
      TQUVFMXTreeViewNode* child = tree->AddNode(root);
      child->SetTextValues({t, "x" + t});
      tree->EndUpdate();
      const std::string saved = Save(*tree, textOnly);
      auto loaded = MakeTree(2);
      Load(*loaded, saved);
      // One root with one child shows that breaks and leading TABs inside texts neither split
      // lines nor change levels.
      ASSERT_EQ(loaded->Nodes()->Count(), 1) << t;
      TQUVFMXTreeViewNode* r = loaded->Nodes()->GetItem(0);
      EXPECT_EQ(r->GetText(0), t);
      EXPECT_EQ(r->GetText(1), t);
      ASSERT_EQ(r->NodeCount(), 1) << t;
      EXPECT_EQ(r->ChildNode(0)->GetText(0), t);
      EXPECT_EQ(r->ChildNode(0)->GetText(1), "x" + t);
      if (!textOnly) {
        EXPECT_EQ(r->GetExpandedIconName(0, false), t);
        EXPECT_EQ(r->GetCollapsedIconName(1, true), t);
      }
    }

  // Texts without such characters keep their bytes; an escape without two upper-case
  // hexadecimal digits after it reads as itself.
  auto tree = MakeTree(2);
  tree->AddNode(nullptr)->SetTextValues({"50% & \"x\" \\ <b>", "\xC3\x28"});
  // With nothing to escape, the bytes are written as they are, invalid UTF-8 included.
  EXPECT_EQ(Save(*tree, true), "50% & \"x\" \\ <b>;\xC3\x28\r\n");
  // In "a\x10zz" no hex digits follow the escape, and in "\x10" "3b" they are lower case, so both
  // read as themselves.
  Load(*tree, "a\x10zz;\x10" "3b\x10");
  EXPECT_EQ(tree->Nodes()->GetItem(0)->GetText(0), "a\x10zz");
  EXPECT_EQ(tree->Nodes()->GetItem(0)->GetText(1), "\x10" "3b\x10");
}

// ---- Failures

TEST_F(Persistence, AFailedLoadKeepsWhatWasReadAndSaysWhere) {
  auto tree = MakeTree(2);
  try {
    Load(*tree, "a\r\n\tb;B#1;-1;x;;;;;;;|0;0;;;;;;XY\r\nc\r\n");
    FAIL() << "loaded a picture that is not hexadecimal";
  } catch (const EQUVFMXTreeViewLoadError& e) {
    EXPECT_EQ(e.Message(), "Line 2, column 1, field 8: the picture is not hexadecimal");
  }
  EXPECT_EQ(tree->UpdateCount(), 0);
  EXPECT_TRUE(tree->NodeListBuilt());
  EXPECT_EQ(Describe(*tree), (std::vector<std::string>{"0|a,0,off,,,,,-,-,-,-|-|on",
                                                       "1|b,1,on,x,,,,-,-,-,-|B,0,off,,,,,-,-,-,-|-|on"}));

  // Lines and fields count from 1 and columns from 0. A value longer than 40 characters is cut to
  // 40 and followed by "...".
  const std::pair<std::string, std::string> failures[] = {
      {"ok\r\nx#0;0;;;;;;ABC", "Line 2, column 0, field 8: the picture has an odd number of hexadecimal digits"},
      {"x#0;0;;;;;;;;0011", "Line 1, column 0, field 10: Bitmap loading failed: not a picture"},
      {"x#3", "Line 1, column 0, field 1: \"3\" is not a check type (0, 1 or 2)"},
      {"x#|one", "Line 1, column 1, field 1: \"one\" is not a check type (0, 1 or 2)"},
      {"x#0;maybe", "Line 1, column 0, field 2: \"maybe\" is not a Boolean value"},
      {"x##yes", "Line 1, Extended: \"yes\" is not a Boolean value"},
      {"x###" + std::string(50, 'n'), "Line 1, Enabled: \"" + std::string(40, 'n') + "...\" is not a Boolean value"},
  };
  for (const auto& [text, message] : failures) {
    try {
      Load(*tree, text);
      ADD_FAILURE() << "loaded " << text;
    } catch (const EQUVFMXTreeViewLoadError& e) {
      EXPECT_EQ(e.Message(), message);
    }
  }

  // The node limit ends the load at the first line beyond it.
  tree->SetMaxNodeCount(3);
  try {
    Load(*tree, "1\n2\n\t3\n4\n5\n");
    FAIL() << "loaded beyond the node limit";
  } catch (const EQUVFMXTreeViewLoadError& e) {
    EXPECT_EQ(e.Message(), "Line 4: the tree holds at most 3 nodes");
  }
  EXPECT_EQ(Shape(*tree), (std::vector<std::string>{"0 1", "0 2", "1 3"}));
}

TEST_F(Persistence, FileErrorsLeaveNodesAndOldFilesAlone) {
  TempDir folder;
  auto tree = MakeTree(1);
  tree->AddNode(nullptr)->SetText(0, "kept");
  // A missing file throws before any node is touched, and a save into a missing folder throws on
  // creation.
  EXPECT_THROW(tree->LoadFromFile(folder.File("missing.tcplog")), rtl::EFOpenError);
  EXPECT_EQ(Shape(*tree), (std::vector<std::string>{"0 kept"}));
  EXPECT_THROW(tree->SaveToFile(folder.File("no folder/rows.tcplog"), false), rtl::EFCreateError);

  const std::string name = folder.File("rows.tcplog");
  tree->SaveToFile(name, false);
  const std::string old = ReadFile(name);
  EXPECT_EQ(old, "kept#0;0;;;;;;;;#0#-1\r\n");
  tree->BeginUpdate(false);
  for (int i = 0; i < 20000; ++i) tree->AddNode(nullptr)->SetText(0, "row " + std::to_string(i));
  tree->EndUpdate();
  // Throws as soon as a write comes after some bytes have already been written, breaking the save
  // part way through.
  rtl::TFileReplacement::BeforeWrite = [](int64_t AWritten) {
    if (AWritten > 0) throw rtl::EWriteError("Stream write error");
  };
  EXPECT_THROW(tree->SaveToFile(name, false), rtl::EWriteError);
  // The hook is static, so it is reset here to keep it from affecting later saves.
  rtl::TFileReplacement::BeforeWrite = nullptr;
  // The old file keeps its bytes, and no other file is left in the folder.
  EXPECT_EQ(ReadFile(name), old);
  EXPECT_EQ(folder.FileCount(), 1u);
}

// ---- Whole files

TEST_F(Persistence, AViewerShapedFileOpensIntoAnEqualTree) {
  auto tree = MakeTree(8);
  AddViewerRows(*tree, 500, [](int i) {
    // Every third row's value holds an image tag and the others hold ';', '#' and '|', so both
    // escaping paths are exercised.
    return i % 3 == 0 ? "[Value: <img src=\"" + std::to_string(i) + "\"/>]" : "[Value: a;b#c|d " + std::to_string(i) + "]";
  });
  TempDir folder;
  const std::string name = folder.File("rows.tcplog");
  tree->SaveToFile(name, false);
  const std::string firstLine =
      ";[12/16/2026 16:20:10];[4711];[140234];;[Name: entry 0];[Value: <img src=\"0\"/>];[Type: string]"
      "#0;0;;;;;;;;|0;0;;;;;;;;|0;0;;;;;;;;|0;0;;;;;;;;|0;0;Trace;;Trace;;;;;|0;0;;;;;;;;|0;0;;;;;;;;|0;0;;;;;;;;"
      "#0#-1\r\n";
  // Only the start of the file is compared, byte for byte; the fifth column carries "Trace" in its
  // small expanded and small collapsed icon fields.
  EXPECT_EQ(ReadFile(name).substr(0, firstLine.size()), firstLine);
  auto opened = MakeTree(8);
  opened->LoadFromFile(name);
  EXPECT_EQ(Describe(*opened), Describe(*tree));
}

// A stream of a deep chain's lines that holds only the TAB count and the rest of each line
// (which holds no TAB): written by a save, it gives the lines back to a load.
class TChainStream : public rtl::TStream {
 public:
  // Splits the input at LF bytes and keeps only what follows a piece's last TAB, while FLength
  // counts every byte. At each LF the TAB count is FLength minus the kept rest. A line may span
  // several Write calls, since FRest and FLength carry over. For example,
  // "\t\t5#0;0;;;;;;;;#0#-1\r\n" is stored as (2, "5#0;0;;;;;;;;#0#-1\r\n").
  int64_t Write(const void* Buffer, int64_t Count) override {
    const char* p = static_cast<const char*>(Buffer);
    const char* end = p + Count;
    while (p < end) {
      const char* lf = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
      const char* stop = lf ? lf + 1 : end;
      const char* tab = static_cast<const char*>(memrchr(p, '\t', size_t(stop - p)));
      if (tab) FRest.clear();
      FRest.append(tab ? tab + 1 : p, stop);
      FLength += stop - p;
      if (lf) {
        Lines.push_back({FLength - int64_t(FRest.size()), FRest});
        FLength = 0;
        FRest.clear();
      }
      p = stop;
    }
    return Count;
  }
  // Rebuilds the bytes line by line: memset supplies the TABs and memcpy supplies the rest.
  // FOffset keeps the position within the current line, so a line can span reads, and the end of
  // Lines returns 0. Example: with 3 TABs, rest "ab", FOffset 2 and Count 10, n is 3 and tabPart
  // is 1, giving one TAB and then "ab".
  int64_t Read(void* Buffer, int64_t Count) override {
    char* p = static_cast<char*>(Buffer);
    int64_t done = 0;
    while (done < Count && FLine < Lines.size()) {
      const auto& [tabs, rest] = Lines[FLine];
      const int64_t length = tabs + static_cast<int64_t>(rest.size());
      const int64_t n = std::min(Count - done, length - FOffset);
      const int64_t tabPart = std::clamp<int64_t>(tabs - FOffset, 0, n);
      std::memset(p + done, '\t', static_cast<size_t>(tabPart));
      if (n > tabPart)
        std::memcpy(p + done + tabPart, rest.data() + (FOffset + tabPart - tabs), static_cast<size_t>(n - tabPart));
      done += n;
      FOffset += n;
      if (FOffset == length) ++FLine, FOffset = 0;
    }
    return done;
  }
  // Seek always reports 0 and SetSize is ignored; only sequential Write and Read carry data.
  int64_t Seek(int64_t, rtl::TSeekOrigin) override { return 0; }
  void SetSize(int64_t) override {}

  // Holding TAB counts instead of TAB bytes keeps memory linear in depth; the chain's lines hold
  // about five billion TABs.
  std::vector<std::pair<int64_t, std::string>> Lines;

 private:
  int64_t FLength = 0;
  std::string FRest;
  size_t FLine = 0;
  int64_t FOffset = 0;
};

TEST_F(Persistence, AHundredThousandDeepChainIsSavedAndLoaded) {
  constexpr int kDepth = 100000;
  auto tree = MakeTree(1);
  tree->BeginUpdate(false);
  TQUVFMXTreeViewNode* n = nullptr;
  for (int i = 0; i < kDepth; ++i) (n = tree->AddNode(n))->SetText(0, std::to_string(i));
  tree->EndUpdate();
  TChainStream stream;
  tree->SaveToStream(&stream, false);
  ASSERT_EQ(stream.Lines.size(), size_t(kDepth));
  // Spot-checks every 9999th line, which must carry exactly i TABs.
  for (int i = 0; i < kDepth; i += 9999) {
    EXPECT_EQ(stream.Lines[i].first, i);
    EXPECT_EQ(stream.Lines[i].second, std::to_string(i) + "#0;0;;;;;;;;#0#-1\r\n");
  }
  auto loaded = MakeTree(1);
  loaded->LoadFromStream(&stream);
  int depth = 0;
  // Follows the first child downward: every node except the last has exactly one child, and each
  // text equals its depth.
  for (TQUVFMXTreeViewNode* m = loaded->GetFirstRootNode(); m; m = m->NodeCount() ? m->ChildNode(0) : nullptr) {
    ASSERT_EQ(m->NodeCount(), m->GetText(0) == std::to_string(kDepth - 1) ? 0 : 1);
    ASSERT_EQ(m->GetText(0), std::to_string(depth));
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  // The structure count stays at MaxLevel plus one even though the chain is far deeper.
  EXPECT_EQ(loaded->NodeStructureCount(), TQUVFMXTreeViewData::MaxLevel + 1);
}

}  // namespace
