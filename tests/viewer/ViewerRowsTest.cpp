// Received records become rows: nesting by indentation, columns, level icons, pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "controls/FMX.QUVHTMLEngine.h"
#include "platform/fmx/Bitmap.h"
#include "platform/rtl/Streams.h"
#include "tests/platform/fmx/FmxTestSupport.h"
#include "tests/viewer/ViewerTestSupport.h"

namespace viewer::test {
namespace {

// The rows as "name(children...)" by their Name column, top-level rows joined by ",".
std::string Shape(TQUVFMXTreeView& ATree, TQUVFMXTreeViewNode* AFirst) {
  std::string text;
  for (TQUVFMXTreeViewNode* n = AFirst; n; n = ATree.GetNextSiblingNode(n)) {
    if (!text.empty()) text += ",";
    text += n->Values()->GetItem(5)->Text();
    if (TQUVFMXTreeViewNode* child = ATree.GetFirstChildNode(n)) text += "(" + Shape(ATree, child) + ")";
  }
  return text;
}
std::string Shape(TQUVFMXTreeView& ATree) { return Shape(ATree, ATree.GetFirstRootNode()); }

using fmx::test::Hex;

// A PNG of one colour as hexadecimal text, two digits a byte, as "{%pichex}" sends it.
std::string PictureHex(int AWidth, int AHeight, fmx::TAlphaColor AColor) {
  fmx::TBitmap picture(AWidth, AHeight);
  for (int y = 0; y < AHeight; ++y)
    for (int x = 0; x < AWidth; ++x) picture.SetPixel(x, y, AColor);
  rtl::TMemoryStream png;
  picture.SaveToStream(&png);
  static const char* digits = "0123456789ABCDEF";
  std::string hex;
  for (int64_t i = 0; i < png.Size(); ++i) {
    const uint8_t b = png.Memory()[i];
    hex += digits[b >> 4];
    hex += digits[b & 15];
  }
  return hex;
}

TQUVLoggerOutputInformation PictureRecord(const std::string& AID, const std::string& AHex,
                                          const std::string& ABefore = "", const std::string& AAfter = "") {
  TQUVLoggerOutputInformation r = Record("pic");
  r.ID = AID;
  r.Format = "{%pichex}";
  r.ValueOutput = ABefore + "#BEGINPIC#" + AHex + "#ENDPIC#" + AAfter;
  return r;
}

// The painted window, and where a shown row's cells are on it.
struct TPainted {
  std::unique_ptr<fmx::TBitmap> Window;
  TQUVFMXTreeView* Tree;
  // The row's rectangle in the window.
  fmx::TRectF Row(int AVisibleRow) const {
    TQUVFMXTreeViewVirtualNode* node = Tree->GetVisibleNode(AVisibleRow);
    return Tree->LocalToAbsolute(node->Cache()->DrawRect());
  }
  // Whether AColor appears in the window between AX1 and AX2 (window x) on that row.
  bool Shows(int AVisibleRow, float AX1, float AX2, fmx::TAlphaColor AColor) const {
    const fmx::TRectF r = Row(AVisibleRow);
    for (int y = int(r.Top) + 1; y < int(r.Bottom) - 1; ++y)
      for (int x = int(AX1); x < int(AX2); ++x)
        if (Window->Pixel(x, y) == AColor) return true;
    return false;
  }
  // The window x range of a column's cells, as far as the tree is scrolled sideways.
  std::pair<float, float> Column(int AColumn) const {
    const float x = float(Tree->GetColPos(AColumn)) - Tree->GetHScrollValue();
    const float left = Tree->LocalToAbsolute(fmx::TPointF(x, 0)).X;
    return {left, left + float(Tree->GetColWidths(AColumn))};
  }
};

TPainted Paint(TForm112& AForm) {
  fmx::test::PaintForm(AForm);  // the first paint lays the rows out
  return {fmx::test::PaintForm(AForm), AForm.QUVFMXTreeView1};
}

TEST_F(ViewerTest, RowsNestByIndentationOneLevelPerRecord) {
  struct TCase {
    std::vector<int> Indents;
    std::string Tree;
  } cases[] = {
      {{0, 1, 1, 2, 0}, "a(b,c(d)),e"},
      // Three levels deeper is one level down; back to 1 is one level up from there.
      {{0, 3, 1}, "a(b),c"},
      // An object with a record member between two others: the last member stays in it.
      {{0, 1, 1, 2, 2, 1}, "a(b,c(d,e),f)"},
      {{0, 1, 2, 2, 1, 0, 1, 2, 1}, "a(b(c,d),e),f(g(h),i)"},
      {{0, 1, 2, 3, 1}, "a(b(c(d),e))"},
      {{1, 2, 1, 2, 0}, "a(b),c(d),e"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tree);
    TTestForm& form = OpenConnected();
    // Every record waits before the window takes any, so all go into the empty tree in one batch.
    for (size_t i = 0; i < c.Indents.size(); ++i) Server.LogOutput(Record(std::string(1, char('a' + i)), c.Indents[i]));
    ASSERT_TRUE(Eventually([&] { return form.WaitingRecords() == c.Indents.size(); }));
    ASSERT_TRUE(WaitFor([&] { return RowCount() == int(c.Indents.size()); }));
    EXPECT_EQ(Shape(*form.QUVFMXTreeView1), c.Tree);
    Form.reset();
  }
}

TEST_F(ViewerTest, ARowShowsTheRecordsColumnsAndLevelName) {
  TTestForm& form = OpenConnected();
  ASSERT_TRUE(SendAndWait({Record("n", 0, TQUVLoggerLogLevel::Warning)}, 1));
  TQUVFMXTreeViewNode* row = form.QUVFMXTreeView1->GetFirstRootNode();
  const std::vector<std::string> texts = {"", "[12/16/2026 18:00:00]", "[4711]", "[815]", "", "n", "[Value: n]",
                                          "[Type: string]"};
  for (int col = 0; col < 8; ++col) EXPECT_EQ(row->Values()->GetItem(col)->Text(), texts[size_t(col)]) << col;
  EXPECT_EQ(row->GetCollapsedIconName(4, false), "Warning");
  EXPECT_EQ(row->GetExpandedIconName(4, false), "Warning");
}

TEST_F(ViewerTest, APictureBecomesAContainerItemAndAnImageTagWithTheTextAround) {
  TTestForm& form = OpenConnected();
  TQUVFMXBitmapContainer& c = *form.QUVFMXBitmapContainer1;
  const std::string green = PictureHex(12, 10, 0xFF00C000);
  ASSERT_TRUE(SendAndWait({PictureRecord("7", green, "[Value: before ", " after]")}, 1));
  ASSERT_EQ(c.Items().Count(), TForm112::FixedPictureCount + 1);
  TQUVFMXBitmapItem* item = c.Items().Items(TForm112::FixedPictureCount);
  EXPECT_EQ(item->Name(), "7");
  EXPECT_EQ(item->Bitmap().Width(), 12);
  EXPECT_EQ(item->Bitmap().Height(), 10);
  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  EXPECT_EQ(tree.GetFirstRootNode()->Values()->GetItem(6)->Text(), "[Value: before <img src=\"7\"/> after]");
  // The value cell draws it.
  TPainted painted = Paint(form);
  const auto [left, right] = painted.Column(6);
  EXPECT_TRUE(painted.Shows(0, left, right, 0xFF00C000));

  // A repeated id (a restarted host) and a level's name get names of their own; a second
  // picture in one value stays text.
  const std::string red = PictureHex(4, 4, 0xFFC00000);
  ASSERT_TRUE(SendAndWait({PictureRecord("7", red), PictureRecord("Error", red, "", "#BEGINPIC#00#ENDPIC#")}, 3));
  EXPECT_EQ(c.Items().Items(TForm112::FixedPictureCount + 1)->Name(), "7 (2)");
  EXPECT_EQ(c.Items().Items(TForm112::FixedPictureCount + 2)->Name(), "Error (2)");
  TQUVFMXTreeViewNode* second = tree.GetNextSiblingNode(tree.GetFirstRootNode());
  EXPECT_EQ(second->Values()->GetItem(6)->Text(), "<img src=\"7 (2)\"/>");
  EXPECT_EQ(tree.GetNextSiblingNode(second)->Values()->GetItem(6)->Text(),
            "<img src=\"Error (2)\"/>#BEGINPIC#00#ENDPIC#");
  EXPECT_EQ(Hex(c.FindBitmap("7 (2)")->Pixel(1, 1)), "FFC00000");
  EXPECT_EQ(Hex(c.FindBitmap("Error")->Pixel(8, 8)), "FFD0451B") << "the level icon stays first";

  // The received pictures stay when the rows go (Clear, Disconnect, Open), so that rows saved
  // and opened again show them; a repeated id still gets a name of its own.
  const std::string tcplog = File("pictures.tcplog");
  tree.SaveToFile(tcplog, false);
  form.QUVFMXToolBarButton3Click(nullptr);
  EXPECT_EQ(c.Items().Count(), TForm112::FixedPictureCount + 3);
  ASSERT_TRUE(SendAndWait({PictureRecord("7", red)}, 1));
  EXPECT_EQ(c.Items().Items(TForm112::FixedPictureCount + 3)->Name(), "7 (3)");
  form.QUVFMXToolBarButton2Click(nullptr);
  FilesToChoose = {tcplog};
  form.QUVFMXToolBarButton6Click(nullptr);
  ASSERT_EQ(RowCount(), 3);
  EXPECT_EQ(c.Items().Count(), TForm112::FixedPictureCount + 4);
  painted = Paint(form);
  EXPECT_TRUE(painted.Shows(0, left, right, 0xFF00C000)) << "the first row's picture, opened again";
  EXPECT_TRUE(painted.Shows(1, left, right, 0xFFC00000)) << "the second row's own picture";
}

TEST_F(ViewerTest, APictureBeyondTheBudgetIsRefusedAsOneThatDoesNotDecode) {
  TTestForm& form = OpenConnected();
  // Room for two pictures of 12 x 10 pixels, four bytes each.
  form.SetPictureBudget(2 * 12 * 10 * 4);
  const std::string picture = PictureHex(12, 10, 0xFF00C000), small = PictureHex(1, 1, 0xFF00C000);
  ASSERT_TRUE(SendAndWait({PictureRecord("1", picture), PictureRecord("2", picture), PictureRecord("3", picture)}, 3));
  ASSERT_TRUE(WaitFor([&] { return Messages.size() == 1; }));
  EXPECT_EQ(Messages[0], "Loading bitmap failed.");
  TQUVFMXBitmapContainer& c = *form.QUVFMXBitmapContainer1;
  ASSERT_EQ(c.Items().Count(), TForm112::FixedPictureCount + 3);
  EXPECT_TRUE(c.Items().Items(TForm112::FixedPictureCount + 2)->Bitmap().IsEmpty()) << "refused before decoding";
  TQUVFMXTreeViewNode* third = form.QUVFMXTreeView1->GetLastNode();
  EXPECT_EQ(third->Values()->Count(), 6) << "no value or type, as for a picture that does not decode";
  // Clearing the rows gives no room back: the pictures stay.
  form.QUVFMXToolBarButton3Click(nullptr);
  ASSERT_TRUE(SendAndWait({PictureRecord("4", small)}, 1));
  ASSERT_TRUE(WaitFor([&] { return Messages.size() == 2; }));
  EXPECT_TRUE(c.FindBitmap("1") && !c.FindBitmap("1")->IsEmpty());
}

// The text a cell shows: mark-up as the HTML engine lays it out, other text as it is.
std::string ShownText(TQUVFMXTreeView& ATree, const std::string& AText) {
  if (!TQUVFMXCustomTreeView::IsMarkUp(AText)) return AText;
  fmx::TBitmap canvas(1, 1);
  std::string anchor, strip, focus;
  float width = 0, height = 0;
  int32_t links = 0, mouseLink = 0;
  fmx::TRectF hover;
  HTMLDrawEx(canvas.Canvas(), AText, {0, 0, 10000, 10000}, -1, -1, -1, -1, 0, false, true, false, false, false, false,
             0, 0, 0, 0, anchor, strip, focus, width, height, links, mouseLink, hover, 0, ATree.BitmapContainer(), 1,
             false);
  return strip;
}

TEST_F(ViewerTest, AngleBracketsThatBeginNoTagShowAsText) {
  const std::string green = PictureHex(4, 4, 0xFF00C000);
  struct TCase {
    TQUVLoggerOutputInformation Record;
    std::string Shown;
  } cases[] = {
      {PictureRecord("7", green, "[std::vector<int> ", " <tid 5>]"), "[std::vector<int>  <tid 5>]"},
      {Record("std::vector<int> a<BR>b"), "[Value: std::vector<int> a\rb]"},
      {Record("<b>std::map<int, bool></b>"), "[Value: std::map<int, bool>]"},
      {Record("std::vector<int>"), "[Value: std::vector<int>]"},
  };
  TTestForm& form = OpenConnected();
  std::vector<TQUVLoggerOutputInformation> records;
  for (const TCase& c : cases) records.push_back(c.Record);
  ASSERT_TRUE(SendAndWait(records, int(records.size())));
  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  TQUVFMXTreeViewNode* row = tree.GetFirstRootNode();
  for (const TCase& c : cases) {
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(ShownText(tree, row->GetText(6)), c.Shown) << row->GetText(6);
    row = tree.GetNextSiblingNode(row);
  }
  EXPECT_EQ(tree.GetLastNode()->GetText(6), "[Value: std::vector<int>]") << "a plain value stays as it came";
}

TEST_F(ViewerTest, ABrokenPictureIsReportedItsRowStaysAndLaterRecordsStillCome) {
  TTestForm& form = OpenConnected();
  ASSERT_TRUE(SendAndWait({Record("a"), PictureRecord("b", "0102030405", "x "), PictureRecord("c", "ZZ")}, 3));
  ASSERT_TRUE(WaitFor([&] { return Messages.size() == 2; }));
  EXPECT_EQ(Messages[0], "Loading bitmap failed.");
  EXPECT_EQ(Messages[1], "Loading bitmap failed.");
  // The rows keep what was set before the picture, and neither becomes the previous row.
  ASSERT_TRUE(SendAndWait({Record("d", 1)}, 4));
  EXPECT_EQ(Shape(*form.QUVFMXTreeView1), "a(d),pic,pic");
  TQUVFMXTreeViewNode* broken = form.QUVFMXTreeView1->GetNextSiblingNode(form.QUVFMXTreeView1->GetFirstRootNode());
  EXPECT_EQ(broken->Values()->GetItem(1)->Text(), "[12/16/2026 18:00:00]");
  EXPECT_EQ(broken->Values()->Count(), 6) << "no value or type";
  // The bytes that were no picture leave an unnamed item, freed with the rows.
  EXPECT_EQ(form.QUVFMXBitmapContainer1->Items().Count(), TForm112::FixedPictureCount + 1);
  EXPECT_EQ(form.QUVFMXTreeView1->NodeStructureCount(), 4) << "the update brackets were ended";
}

TEST_F(ViewerTest, ErrorRowsShowTheErrorIconCustomRowsNone) {
  TTestForm& form = OpenConnected();
  ASSERT_TRUE(SendAndWait({Record("e", 0, TQUVLoggerLogLevel::Error), Record("c", 0, TQUVLoggerLogLevel::Custom),
                           Record("a", 0, TQUVLoggerLogLevel::All)},
                          3));
  TPainted painted = Paint(form);
  const auto [left, right] = painted.Column(4);
  EXPECT_TRUE(painted.Shows(0, left, right, 0xFFD0451B));
  for (int row : {1, 2})
    for (fmx::TAlphaColor level : {0xFFD0451Bu, 0xFF808080u, 0xFF2E8B57u, 0xFF1E62D0u, 0xFFFFAB23u, 0xFFA20DBDu})
      EXPECT_FALSE(painted.Shows(row, left, right, level)) << row << " " << Hex(level);
}

TEST_F(ViewerTest, OddRowsThatAreNotSelectedAreShaded) {
  TTestForm& form = OpenConnected();
  ASSERT_TRUE(SendAndWait({Record("a"), Record("b"), Record("c"), Record("d")}, 4));
  TPainted painted = Paint(form);
  // A spot of the Level column away from its icon.
  const float x = (painted.Column(4).first + painted.Column(4).second) / 2 + 20;
  auto at = [&](const TPainted& P, int ARow) {
    const fmx::TRectF r = P.Row(ARow);
    return Hex(P.Window->Pixel(int(x), int((r.Top + r.Bottom) / 2)));
  };
  EXPECT_EQ(at(painted, 0), "FFFFFFFF");
  EXPECT_EQ(at(painted, 1), "FFF5F5F5");
  EXPECT_EQ(at(painted, 2), "FFFFFFFF");
  EXPECT_EQ(at(painted, 3), "FFF5F5F5");
  form.QUVFMXTreeView1->SelectNode(form.QUVFMXTreeView1->GetRootNodeByIndex(1));
  TPainted selected = Paint(form);
  EXPECT_NE(at(selected, 1), "FFF5F5F5");
  EXPECT_NE(at(selected, 1), "FFFFFFFF");
}

// Whether two rows' pixels are the same between AX1 and AX2 (window x), line by line from each
// row's top.
bool SamePixels(const TPainted& P, int ARow1, int ARow2, float AX1, float AX2) {
  const fmx::TRectF a = P.Row(ARow1), b = P.Row(ARow2);
  for (int dy = 0; dy < int(a.Height()); ++dy)
    for (int x = int(AX1); x < int(AX2); ++x)
      if (P.Window->Pixel(x, int(a.Top) + dy) != P.Window->Pixel(x, int(b.Top) + dy)) return false;
  return true;
}

TEST_F(ViewerTest, ALongTextIsCutAtItsCellAndLeavesTheNextCellAlone) {
  const std::string longText = "a text far too long for its cell, " + std::string(200, 'W') + " end]";
  struct TCase {
    int Column;
    std::string TQUVLoggerOutputInformation::*Field;
  } cases[] = {{6, &TQUVLoggerOutputInformation::ValueOutput}, {5, &TQUVLoggerOutputInformation::NameOutput}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Column);
    TTestForm& form = OpenConnected();
    // Rows 2 and 4 are alike (even rows, not the first), except for the long text in row 4.
    std::vector<TQUVLoggerOutputInformation> records(5, Record("n"));
    records[4].*c.Field = longText;
    ASSERT_TRUE(SendAndWait(records, 5));
    TPainted painted = Paint(form);
    const auto [left, right] = painted.Column(c.Column);
    EXPECT_FALSE(SamePixels(painted, 2, 4, right - 8, right)) << "the long text reaches its cell's end";
    const auto [nextLeft, nextRight] = painted.Column(c.Column + 1);
    EXPECT_TRUE(SamePixels(painted, 2, 4, nextLeft, nextRight)) << "the next cell is untouched";
    Form.reset();
  }
}

TEST_F(ViewerTest, AValueOfManyLineBreaksLaysOutABoundedNumberOfLines) {
  auto breaks = [](const std::string& ATag, int ACount) {
    std::string value = "[Value: ";
    for (int i = 0; i < ACount; ++i) value += ATag;
    return value + "<br>]";
  };
  TTestForm& form = OpenConnected();
  // The height of the one row showing AValue.
  auto height = [&](const std::string& AValue) {
    TQUVLoggerOutputInformation record = Record("n");
    record.ValueOutput = AValue;
    EXPECT_TRUE(SendAndWait({record}, 1));
    const float h = Paint(form).Row(0).Height();
    form.QUVFMXToolBarButton3Click(nullptr);
    return h;
  };
  const float cut = height(breaks("<br>", 600)), lines11 = height(breaks("<br>", 10));
  EXPECT_GT(cut, 40 * lines11) << "600 lines are cut at 500";
  for (const std::string& tag : {"<br>", "<ul>", "<p>x</p>"})
    EXPECT_FLOAT_EQ(height(breaks(tag, 100000)), cut) << tag;
}

TEST_F(ViewerTest, EveryLevelShowsItsExpandBoxClearOfTheTexts) {
  TTestForm& form = OpenConnected();
  // Levels 0 to 4, each row the parent of the next, then a top-level row.
  std::vector<TQUVLoggerOutputInformation> records;
  for (int level : {0, 1, 2, 3, 4, 0}) records.push_back(Record(std::to_string(level), level));
  ASSERT_TRUE(SendAndWait(records, 6));
  form.QUVFMXToolBarButton5Click(nullptr);  // Expand All
  EXPECT_EQ(form.QUVFMXTreeView1->Columns()->GetItem(0)->Width(), 30 + 20 * 4) << "one indent per level";
  TPainted painted = Paint(form);
  const float column1 = painted.Column(1).first;
  // The first and last x in column 0 of a row that hold anything but the row's shades (past
  // the row's half-covered left edge).
  auto box = [&](int ARow) {
    std::pair<int, int> span{INT32_MAX, -1};
    const fmx::TRectF r = painted.Row(ARow);
    for (int y = int(r.Top) + 1; y < int(r.Bottom) - 1; ++y)
      for (int x = int(r.Left) + 1; x < int(column1); ++x)
        if (const fmx::TAlphaColor c = painted.Window->Pixel(x, y); c != 0xFFFFFFFF && c != 0xFFF5F5F5)
          span = {std::min(span.first, x), std::max(span.second, x)};
    return span;
  };
  const int first = box(0).first;
  for (int level = 0; level <= 3; ++level) {
    SCOPED_TRACE(level);
    const auto [left, right] = box(level);
    ASSERT_LE(left, right) << "a box in column 0";
    EXPECT_LE(right - left, 15);
    EXPECT_EQ(left - first, 20 * level) << "one indent further right per level";
  }
  for (int row : {4, 5}) EXPECT_EQ(box(row).second, -1) << row << ": no children, no box";
  // A box leaves the Date / Time cell as in a row without one, of the same shade.
  for (int level = 1; level <= 3; ++level)
    EXPECT_TRUE(SamePixels(painted, level, level % 2 ? 5 : 4, column1, column1 + 150)) << level;

  // Column 0 follows the rows present: none after Clear, the opened ones after Open.
  auto width = [&] { return form.QUVFMXTreeView1->Columns()->GetItem(0)->Width(); };
  const std::string saved = File("levels.tcplog");
  form.QUVFMXTreeView1->SaveToFile(saved, false);
  form.QUVFMXToolBarButton3Click(nullptr);
  EXPECT_EQ(width(), 30);
  FilesToChoose = {saved};
  form.QUVFMXToolBarButton6Click(nullptr);
  EXPECT_EQ(width(), 30 + 20 * 4);
}

TEST_F(ViewerTest, DeepRowsLeaveTheLevelColumnRoomForItsIcons) {
  // Column 0 grows with the deepest level; the Level column stretches into what the others
  // leave, but keeps room for its icon, and beyond that the tree scrolls sideways.
  struct TCase {
    int Depth;
    bool Ids;  // the Process ID and Thread ID columns shown
    int More;  // top-level rows after the nested ones: with enough, the vertical bar shows
    bool Sideways;
  } cases[] = {{3, false, 0, false}, {12, false, 0, true}, {4, true, 0, true},
               {8, false, 0, false}, {8, false, 20, true}, {40, false, 0, true}, {0, false, 0, false}};
  TTestForm& form = OpenConnected();
  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  auto iconsShow = [&](int ARows) {
    tree.SetHScrollValue(float(tree.GetColPos(4)));  // as a person scrolls to it
    TPainted painted = Paint(form);
    const auto [left, right] = painted.Column(4);
    for (int row = 0; row < std::min(ARows, 8); ++row)
      EXPECT_TRUE(painted.Shows(row, left, right, 0xFF1E62D0)) << "row " << row << ": the Info icon";
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Depth) + (c.Ids ? " with ids" : "") + ", " + std::to_string(c.More) + " more");
    form.QUVFMXToolBarButton3Click(nullptr);  // Clear
    form.CheckBox6->SetIsChecked(c.Ids);
    form.CheckBox7->SetIsChecked(c.Ids);
    std::vector<TQUVLoggerOutputInformation> records;
    for (int level = 0; level <= c.Depth; ++level) records.push_back(Record(std::to_string(level), level));
    for (int i = 0; i < c.More; ++i) records.push_back(Record("more"));
    ASSERT_TRUE(SendAndWait(records, int(records.size())));
    form.QUVFMXToolBarButton5Click(nullptr);  // Expand All
    fmx::test::PaintForm(form);
    EXPECT_GE(tree.GetColWidths(4), TForm112::LevelColumnMinWidth);
    EXPECT_EQ(tree.HorizontalScrollBar()->Visible(), c.Sideways);
    iconsShow(c.Depth + 1);
  }
  // A column dragged wider leaves the Level column its room too.
  const fmx::TRectF top = tree.GetColumnsTopRect();
  const float edge = top.Left + float(tree.GetColPos(5) + tree.GetColWidths(5)), y = (top.Top + top.Bottom) / 2;
  auto at = [&](float AX) { return tree.LocalToAbsolute(fmx::TPointF(AX, y)); };
  form.MouseMove({}, at(edge).X, at(edge).Y);
  form.MouseDown(fmx::TMouseButton::mbLeft, {}, at(edge - 2).X, at(edge).Y);
  form.MouseMove({}, at(edge + 400).X, at(edge).Y);
  form.MouseUp(fmx::TMouseButton::mbLeft, {}, at(edge + 400).X, at(edge).Y);
  EXPECT_GT(tree.GetColWidths(5), 400) << "the drag sized the Name column";
  EXPECT_GE(tree.GetColWidths(4), TForm112::LevelColumnMinWidth);
  iconsShow(1);
}

TEST_F(ViewerTest, NoRowGoesBelowTheDeepestLevelAndAtTheRowLimitRecordsAreDropped) {
  TTestForm& form = OpenConnected();
  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  std::vector<TQUVLoggerOutputInformation> records;
  const int depth = TQUVFMXTreeViewData::MaxLevel;
  for (int i = 0; i <= depth + 2; ++i) records.push_back(Record(std::to_string(i), i));
  ASSERT_TRUE(SendAndWait(records, depth + 3));
  auto level = [&](TQUVFMXTreeViewNode* N) {
    int l = 0;
    while ((N = tree.GetParentNode(N))) ++l;
    return l;
  };
  TQUVFMXTreeViewNode* last = tree.GetLastNode();
  EXPECT_EQ(last->Values()->GetItem(5)->Text(), std::to_string(depth + 2));
  EXPECT_EQ(level(last), depth);
  EXPECT_EQ(level(tree.GetPreviousNode(last)), depth) << "a sibling, not a child";

  form.QUVFMXToolBarButton3Click(nullptr);
  form.SetRowLimit(3);
  ASSERT_TRUE(SendAndWait({Record("a"), Record("b"), Record("c"), Record("d"), Record("e")}, 3));
  ASSERT_TRUE(WaitFor([&] { return form.DroppedRecords() == 2; }));
  EXPECT_EQ(Messages.size(), 1u) << "reported once";
  form.QUVFMXToolBarButton3Click(nullptr);
  EXPECT_TRUE(SendAndWait({Record("f")}, 1));
}

}  // namespace
}  // namespace viewer::test
