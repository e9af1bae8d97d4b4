// The window: its pictures, toolbar, tree settings and column boxes; connecting, clearing,
// opening and saving; the record list between the worker and the window; errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "tests/platform/fmx/FmxTestSupport.h"
#include "tests/viewer/ViewerTestSupport.h"

namespace viewer::test {
namespace {

using fmx::test::Hex;

// A click on the control; what a handler raises goes where the window's own events send it.
void Click(fmx::TForm& AForm, fmx::TControl* AControl) {
  // The control's centre, turned into the coordinates the form's mouse events take.
  const fmx::TPointF at = AControl->LocalToAbsolute(fmx::TPointF(AControl->Width() / 2, AControl->Height() / 2));
  try {
    AForm.MouseDown(fmx::TMouseButton::mbLeft, {fmx::ssLeft}, at.X, at.Y);
    AForm.MouseUp(fmx::TMouseButton::mbLeft, {}, at.X, at.Y);
  } catch (...) {
    // Without this, an exception from a click handler would end the test instead of going to the
    // application's handler, and from there to the test's message list.
    fmx::Application().HandleException(&AForm);
  }
}

std::vector<std::string> Names(TQUVFMXBitmapContainer& AContainer) {
  std::vector<std::string> names;
  // Names in the container's order, which the test compares as a whole.
  for (int i = 0; i < AContainer.Items().Count(); ++i) names.push_back(AContainer.Items().Items(i)->Name());
  return names;
}

TEST_F(ViewerTest, TheContainerHoldsTheTwentyPicturesInOrder) {
  TTestForm& form = Open();
  TQUVFMXBitmapContainer& c = *form.QUVFMXBitmapContainer1;
  // Five level pictures, then toolbar pictures in 24- and 48-pixel pairs (Save_48 comes before
  // Save), then Exception last.
  const std::vector<std::string> expected = {
      "Debug",         "Error",          "Info",           "Trace",           "Warning",
      "Clear.png",     "Clear_48.png",   "Collapse All.png", "Collapse All_48.png", "Expand All.png",
      "Expand All_48.png", "Link.png",   "Link_48.png",    "Unlink.png",      "Unlink_48.png",
      "Open.png",      "Open_48.png",    "Save_48.png",    "Save.png",        "Exception"};
  EXPECT_EQ(Names(c), expected);
  // There is no picture for the All level, nor for Custom.
  EXPECT_EQ(c.FindBitmap("All"), nullptr);
  EXPECT_EQ(c.FindBitmap("Custom"), nullptr);

  // Each level picture is a 16x16 disc of its level's colour.
  const std::pair<const char*, fmx::TAlphaColor> levels[] = {{"Trace", 0xFF808080}, {"Debug", 0xFF2E8B57},
                                                              {"Info", 0xFF1E62D0},  {"Warning", 0xFFFFAB23},
                                                              {"Error", 0xFFD0451B}, {"Exception", 0xFFA20DBD}};
  for (const auto& [name, color] : levels) {
    std::shared_ptr<fmx::TBitmap> icon = c.FindBitmap(name);
    ASSERT_TRUE(icon) << name;
    EXPECT_EQ(icon->Width(), 16);
    EXPECT_EQ(icon->Height(), 16);
    EXPECT_EQ(Hex(icon->Pixel(8, 8)), Hex(color)) << name;
    EXPECT_EQ(Hex(icon->Pixel(7, 7)), Hex(color)) << name;
    // The top-left corner is fully transparent, so the disc does not fill its square.
    EXPECT_EQ(icon->Pixel(0, 0) >> 24, 0u) << name << ": a disc on a transparent square";
  }
  // Items 5 to 18 are the toolbar pictures: 48 pixels square when the name holds _48, otherwise
  // 24.
  for (int i = 5; i < 19; ++i) {
    const std::string& name = c.Items().Items(i)->Name();
    const fmx::TBitmap& b = c.Items().Items(i)->Bitmap();
    const int size = name.find("_48") != std::string::npos ? 48 : 24;
    EXPECT_EQ(b.Width(), size) << name;
    EXPECT_EQ(b.Height(), size) << name;
    bool drawn = false;
    for (int y = 0; y < size && !drawn; ++y)
      for (int x = 0; x < size && !drawn; ++x) drawn = (b.Pixel(x, y) >> 24) == 0xFF;
    EXPECT_TRUE(drawn) << name;
  }
  // The tree's background picture is plain white.
  const fmx::TBrush& background = form.QUVFMXTreeView1->Fill();
  ASSERT_EQ(background.Kind(), fmx::TBrushKind::Bitmap);
  ASSERT_NE(background.BitmapOrNull(), nullptr);
  const fmx::TBitmap& white = *background.BitmapOrNull();
  for (int y = 0; y < white.Height(); ++y)
    for (int x = 0; x < white.Width(); ++x) ASSERT_EQ(Hex(white.Pixel(x, y)), "FFFFFFFF");
}

TEST_F(ViewerTest, TheWindowToolbarAndTreeAreSetUp) {
  TTestForm& form = Open();
  EXPECT_EQ(form.Caption(), "QUVLogging TCP Client");
  EXPECT_EQ(form.ClientWidth(), 898);
  EXPECT_EQ(form.ClientHeight(), 430);
  EXPECT_EQ(form.Position(), fmx::TFormPosition::ScreenCenter);
  EXPECT_EQ(form.TabItem1->Text(), "Logger View");
  EXPECT_EQ(form.TabItem2->Text(), "Configuration");
  EXPECT_EQ(form.TabControl1->ActiveTab(), form.TabItem1);

  TQUVFMXToolBar& bar = *form.QUVFMXToolBar1;
  EXPECT_EQ(bar.State(), esNormal);
  EXPECT_FALSE(bar.Appearance().DragGrip());
  EXPECT_FALSE(bar.GetOptionsMenuButtonControl()->Visible());
  struct TButton {
    TQUVFMXToolBarButton* Button;
    const char* Hint;
    const char* Bitmap;
    bool Enabled;
  } buttons[] = {{form.QUVFMXToolBarButton1, "Connect", "Link", true},
                 {form.QUVFMXToolBarButton2, "Disconnect", "Unlink", false},
                 {form.QUVFMXToolBarButton3, "Clear", "Clear", true},
                 {form.QUVFMXToolBarButton4, "Collapse All", "Collapse All", true},
                 {form.QUVFMXToolBarButton5, "Expand All", "Expand All", true},
                 {form.QUVFMXToolBarButton6, "", "Open", true},
                 {form.QUVFMXToolBarButton7, "", "Save", true}};
  std::vector<fmx::TFmxObject*> order;
  // The options menu button is left out, leaving the seven buttons and two separators in toolbar
  // order.
  for (fmx::TFmxObject* child : bar.ChildList())
    if (child != bar.GetOptionsMenuButtonControl()) order.push_back(child);
  ASSERT_EQ(order.size(), 9u);
  EXPECT_EQ(order[3], form.QUVFMXToolBarSeparator1);
  EXPECT_EQ(order[6], form.QUVFMXToolBarSeparator2);
  for (size_t i = 0; i < 7; ++i) {
    const TButton& b = buttons[i];
    // Buttons 0..2 sit before the first separator, 3..4 between the separators, and 5..6 after the
    // second; button 5 is at 5 + 2 = 7.
    EXPECT_EQ(order[i < 3 ? i : i < 5 ? i + 1 : i + 2], b.Button);
    EXPECT_EQ(b.Button->Hint(), b.Hint);
    // Only the first five buttons show hints; Open and Save have no hint text.
    EXPECT_EQ(b.Button->ShowHint(), i < 5);
    EXPECT_EQ(b.Button->BitmapName(), std::string(b.Bitmap) + ".png");
    EXPECT_EQ(b.Button->BitmapNameLarge(), std::string(b.Bitmap) + "_48.png");
    EXPECT_EQ(b.Button->BitmapContainer(), form.QUVFMXBitmapContainer1);
    EXPECT_TRUE(b.Button->BitmapVisible());
    EXPECT_EQ(b.Button->Enabled(), b.Enabled) << b.Hint;
    EXPECT_EQ(Hex(b.Button->Appearance().HoverFill().Color()), "7F3399FF");
    EXPECT_EQ(Hex(b.Button->Appearance().InnerStroke().Color()), "33FFFFFF");
    EXPECT_EQ(b.Button->Appearance().NormalFill().Kind(), fmx::TBrushKind::Bitmap);
  }

  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  EXPECT_EQ(tree.BitmapContainer(), form.QUVFMXBitmapContainer1);
  EXPECT_TRUE(tree.Interaction()->ReadOnly());
  EXPECT_TRUE(tree.Interaction()->ColumnSizing());
  EXPECT_TRUE(tree.Interaction()->ColumnAutoSizeOnDblClick());
  TQUVFMXTreeViewNodesAppearance& nodes = *tree.NodesAppearance();
  EXPECT_EQ(nodes.HeightMode(), tnhmVariable);
  EXPECT_EQ(nodes.VariableMinimumHeight(), 25);
  EXPECT_EQ(nodes.FixedHeight(), 25);
  EXPECT_EQ(nodes.LevelIndent(), 20);
  EXPECT_FALSE(nodes.ShowLines());
  EXPECT_EQ(Hex(nodes.SelectedFill().Color()), "7F3399FF");
  EXPECT_EQ(Hex(nodes.ExtendedFill().Color()), "FFF4F4F4");
  EXPECT_EQ(Hex(nodes.ExtendedStroke().Color()), "FFF4F4F4");
  EXPECT_EQ(nodes.SelectionArea(), tsaFull);
  EXPECT_EQ(nodes.ExpandColumn(), 0);
  // Column 4 (Level) takes the spare width unless StretchAll is switched on.
  EXPECT_EQ(tree.ColumnsAppearance()->StretchColumn(), 4);
  EXPECT_FALSE(tree.ColumnsAppearance()->StretchAll());
  EXPECT_EQ(tree.ColumnsAppearance()->TopSize(), 25);
  EXPECT_EQ(tree.GroupsAppearance()->TopSize(), 50);
  EXPECT_EQ(Hex(tree.ColumnsAppearance()->TopFontColor()), "FF000000");

  struct TColumn {
    const char* Text;
    double Width;
    bool Visible;
  } columns[] = {{" ", 30, true},     {"Date / Time", 150, true}, {"Process ID", -1, false}, {"Thread ID", -1, false},
                 {"Level", 100, true}, {"Name", 100, true},        {"Value", 300, true},      {"Type", 100, true}};
  ASSERT_EQ(tree.Columns()->Count(), 8);
  for (int i = 0; i < 8; ++i) {
    TQUVFMXTreeViewColumn* col = tree.Columns()->GetItem(i);
    EXPECT_EQ(col->Text(), columns[i].Text);
    // A width of -1 marks a hidden column whose width is not checked.
    if (columns[i].Width > 0) {
      EXPECT_EQ(col->Width(), columns[i].Width) << i;
    }
    EXPECT_EQ(col->Visible(), columns[i].Visible) << i;
  }
  EXPECT_EQ(form.OpenDialog1->Filter(), "TCP Client Log Files|*.tcplog");
  EXPECT_EQ(form.SaveDialog1->Filter(), "TCP Client Log Files|*.tcplog");
}

TEST_F(ViewerTest, TheColumnBoxesShowAndHideTheirColumnsAndValueSwitchesStretching) {
  TTestForm& form = Open();
  TQUVFMXTreeViewColumns& columns = *form.QUVFMXTreeView1->Columns();
  // Each box is paired with the column it controls; box order differs from column order.
  const std::pair<fmx::TCheckBox*, int> boxes[] = {{form.CheckBox1, 1}, {form.CheckBox2, 4}, {form.CheckBox3, 5},
                                                   {form.CheckBox4, 6}, {form.CheckBox5, 7}, {form.CheckBox6, 2},
                                                   {form.CheckBox7, 3}};
  for (const auto& [box, column] : boxes) {
    const bool was = box->IsChecked();
    EXPECT_EQ(columns.GetItem(column)->Visible(), was) << box->Text();
    box->SetIsChecked(!was);
    EXPECT_EQ(columns.GetItem(column)->Visible(), !was) << box->Text();
    if (was) {
      // Unchecking a box hides its column and shrinks its width to 0.
      EXPECT_EQ(form.QUVFMXTreeView1->GetColWidths(column), 0) << box->Text() << ": a hidden column takes no room";
    }
    // Only hiding the Value column (CheckBox4) switches on StretchAll; checking it again switches
    // it off.
    EXPECT_EQ(form.QUVFMXTreeView1->ColumnsAppearance()->StretchAll(), box == form.CheckBox4 && was);
    box->SetIsChecked(was);
    EXPECT_EQ(columns.GetItem(column)->Visible(), was) << box->Text();
    EXPECT_FALSE(form.QUVFMXTreeView1->ColumnsAppearance()->StretchAll());
  }
  // Toggling the boxes leaves the stretch column at Level.
  EXPECT_EQ(form.QUVFMXTreeView1->ColumnsAppearance()->StretchColumn(), 4);
}

TEST_F(ViewerTest, APortTypedAndCommittedWithReturnIsTheOneConnectedTo) {
  TTestForm& form = Open();
  // The test's port must differ from the default 8887, or typing it would prove nothing.
  ASSERT_NE(Port(), "8887");
  form.TabControl1->SetActiveTab(form.TabItem2);
  Click(form, form.SpinBox1);
  ASSERT_TRUE(form.SpinBox1->IsFocused());
  // Each digit arrives as a key press with only its key code, then as one with only its character,
  // the way the form receives typed text.
  for (char digit : Port()) {
    uint16_t key = uint16_t(digit);
    char32_t none = 0;
    form.KeyDown(key, none, {});
    uint16_t noKey = 0;
    char32_t typed = char32_t(digit);
    form.KeyDown(noKey, typed, {});
  }
  uint16_t enter = fmx::vk::Return;
  char32_t none = 0;
  // Return commits the typed value to the form's port before Connect is clicked.
  form.KeyDown(enter, none, {});
  form.TabControl1->SetActiveTab(form.TabItem1);
  Click(form, form.QUVFMXToolBarButton1);
  EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 1; }));
  // The connection used the typed port, the one the test server listens on.
  EXPECT_EQ(form.Port(), Server.BoundPort());
}

TEST_F(ViewerTest, OneConnectionAtATime) {
  TTestForm& form = OpenConnected();
  // A second Connect while connected opens no second connection.
  form.Connect();
  form.CheckBox8->SetIsChecked(false);
  form.CheckBox8->SetIsChecked(true);  // connects again, which does nothing while connected
  Server.LogOutput(Record("a"));
  ASSERT_TRUE(WaitFor([&] { return RowCount() == 1; }));
  // Still one connection, and the record came over it.
  EXPECT_EQ(Server.ConnectionCount(), 1u);
  EXPECT_FALSE(form.QUVFMXToolBarButton1->Enabled());

  // No server: the attempt ends and the buttons stay disconnected.
  Form.reset();
  Server.Stop();
  // A new form aimed at the stopped server's address and port.
  TTestForm& lonely = Open({"/h127.0.0.1", "/p" + Port()});
  lonely.Connect();
  // The failed attempt ends on its own; Connecting turns false.
  EXPECT_TRUE(WaitFor([&] { return !lonely.Connecting(); }));
  EXPECT_TRUE(lonely.QUVFMXToolBarButton1->Enabled());
  EXPECT_FALSE(lonely.QUVFMXToolBarButton2->Enabled());
}

TEST_F(ViewerTest, DisconnectClearsTheRowsAndTheWaitingRecordsThenCloses) {
  // Records waiting with room to spare, and a list so full that the worker waits for room
  // with more records behind it: after Disconnect none of them, nor anything the connection
  // still receives, becomes a row.
  struct TCase {
    // Sent is how many records follow the first two, and Room is how many records of
    // Record("w000")'s size the list holds.
    int Sent;
    size_t Room;
  } cases[] = {{5, 100}, {400, 20}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Sent);
    TTestForm& form = OpenConnected();
    // With 400 sent and room for 20, the worker fills the list and then waits for room with more
    // records still to read.
    form.SetRecordListRoom(Record("w000"), c.Room);
    ASSERT_TRUE(SendAndWait({Record("a"), Record("b", 1)}, 2));
    for (int i = 0; i < c.Sent; ++i) Server.LogOutput(Record("w" + std::to_string(100 + i)));
    // The list holds min(Sent, Room) records: 5 in the first case, 20 in the second.
    ASSERT_TRUE(Eventually([&] { return form.WaitingRecords() == std::min<size_t>(c.Sent, c.Room); }));
    Click(form, form.QUVFMXToolBarButton2);
    EXPECT_EQ(RowCount(), 0) << "cleared when Disconnect returns";
    EXPECT_EQ(form.WaitingRecords(), 0u);
    EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 0 && !form.Connecting(); }));
    // Runs any closure queued before Disconnect, to show that none of them adds a row.
    fmx::Application().ProcessMessages();
    EXPECT_EQ(RowCount(), 0) << "no record was shown later";
    EXPECT_EQ(form.WaitingRecords(), 0u);
    EXPECT_TRUE(form.QUVFMXToolBarButton1->Enabled());
    EXPECT_FALSE(form.QUVFMXToolBarButton2->Enabled());
    // And a new connection shows records again.
    Click(form, form.QUVFMXToolBarButton1);
    ASSERT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 1; }));
    EXPECT_TRUE(SendAndWait({Record("c")}, 1));
    // The form is destroyed and its connection closed before the next case opens a new form.
    Form.reset();
    ASSERT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 0; }));
  }
}

TEST_F(ViewerTest, ClearDropsTheWaitingRecordsAndKeepsTheConnection) {
  TTestForm& form = OpenConnected();
  ASSERT_TRUE(SendAndWait({Record("a")}, 1));
  for (int i = 0; i < 3; ++i) Server.LogOutput(Record("w"));
  // The three records wait in the list and are not rows yet.
  ASSERT_TRUE(Eventually([&] { return form.WaitingRecords() == 3; }));
  // Clear empties both the tree and the list, but not the connection, so the next record still
  // arrives.
  Click(form, form.QUVFMXToolBarButton3);
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(form.WaitingRecords(), 0u);
  EXPECT_TRUE(SendAndWait({Record("b")}, 1));
  EXPECT_EQ(Server.ConnectionCount(), 1u);
}

TEST_F(ViewerTest, TheWorkerWaitsWhileTheListIsFullAndEverythingArrivesInOrder) {
  // The list is bounded in bytes: it takes as many records as their size leaves room for.
  struct TCase {
    size_t ValueSize;
    size_t Held;
  } cases[] = {{0, 40}, {4000, 0}};
  const TQUVLoggerOutputInformation small = Record("0000");
  for (TCase c : cases) {
    SCOPED_TRACE(c.ValueSize);
    TTestForm& form = OpenConnected();
    // The room is a byte budget of 40 times the size of the small record.
    form.SetRecordListRoom(small, 40);
    auto record = [&](int AIndex) {
      TQUVLoggerOutputInformation r = Record(std::to_string(AIndex));
      r.ValueOutput += std::string(c.ValueSize, 'v');
      return r;
    };
    // The held count is the byte budget divided by one large record's size, rounded down.
    if (c.Held == 0) c.Held = 40 * viewer::TReceivedRecord(small).Bytes() / viewer::TReceivedRecord(record(1000)).Bytes();
    // A budget too small for even one large record would make the check below meaningless.
    ASSERT_GT(c.Held, 0u);
    const int total = 300;
    for (int i = 1000; i < 1000 + total; ++i) Server.LogOutput(record(i));
    // The list first fills to its limit while the rest of the records are still on the connection.
    ASSERT_TRUE(Eventually([&] { return form.WaitingRecords() == c.Held; }));
    ASSERT_TRUE(WaitFor([&] { return RowCount() == total; }, 120000));
    TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
    int expected = 1000;
    // Rows are checked by name (column 5) in sibling order; they must come in the order sent, with
    // none lost or repeated.
    for (TQUVFMXTreeViewNode* n = tree.GetFirstRootNode(); n; n = tree.GetNextSiblingNode(n), ++expected)
      ASSERT_EQ(n->Values()->GetItem(5)->Text(), std::to_string(expected));
    EXPECT_EQ(expected, 1000 + total);

    // A close wakes a worker that waits for room.
    for (int i = 2000; i < 2000 + total; ++i) Server.LogOutput(record(i));
    ASSERT_TRUE(Eventually([&] { return form.WaitingRecords() == c.Held; }));
    // The list is full again and the worker is waiting for room; closing the client must wake it
    // so Connecting turns false.
    form.CloseClient();
    EXPECT_TRUE(Eventually([&] { return !form.Connecting(); }));
    Form.reset();
    ASSERT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 0; }));
  }
}

TEST_F(ViewerTest, AHostLoggingAtFullSpeedDeliversEveryEntryToAConnectedViewer) {
  // Entries of a host's usual size, many megabytes of them: more than a host's queue for one
  // peer held before, and far more than the window shows while they arrive.
  constexpr int kEntries = 50000;
  TTestForm& form = OpenConnected();
  auto entry = [](int AIndex) {
    TQUVLoggerOutputInformation r = Record(std::to_string(AIndex));
    // About a hundred bytes of value and the usual memory and level texts per entry.
    r.ValueOutput = "[Value: Entry " + std::to_string(1000000 + AIndex) + " of the feed, as a host logs it: all good]";
    r.MemoryUsageOutput = "[Memory usage: 12.5 MB]";
    r.LogLevelOutput = "[Info]";
    return r;
  };
  // The host logs from its own thread while the main thread waits for rows.
  std::thread host([&] {
    for (int i = 0; i < kEntries; ++i) Server.LogOutput(entry(i));
  });
  // The wait is not bounded by the host thread, which is joined only once the rows are counted.
  const bool all = WaitFor([&] { return RowCount() == kEntries; }, 600000);
  host.join();
  ASSERT_TRUE(all) << RowCount() << " rows";
  EXPECT_EQ(Server.ConnectionCount(), 1u) << "the viewer stayed connected";
  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  // The first and last rows are the first and last entries sent.
  EXPECT_EQ(tree.GetFirstRootNode()->Values()->GetItem(5)->Text(), "0");
  EXPECT_EQ(tree.GetLastRootNode()->Values()->GetItem(5)->Text(), std::to_string(kEntries - 1));
}

TEST_F(ViewerTest, AHostsQueueEmptiesWhileTheViewersWorkerCannotKeepUp) {
  // The worker waits for room after a few records; what the host sends meanwhile, far more
  // than the system's socket buffers hold, still leaves the host's queue.
  TTestForm& form = OpenConnected();
  TQUVLoggerOutputInformation record = Record("r");
  record.ValueOutput = std::string(4096, 'v');
  // Room for only ten 4096-byte records, so the worker soon waits while the host keeps sending.
  form.SetRecordListRoom(record, 10);
  // 8192 records of 4096 bytes each make 32 MiB.
  constexpr int kRecords = 8192;  // 32 MiB
  for (int i = 0; i < kRecords; ++i) Server.LogOutput(record);
  // The host's send queue must drain to zero while the worker waits, so the viewer must keep
  // reading from its socket.
  ASSERT_TRUE(Eventually([&] { return Server.SendQueueTotal() == 0; })) << Server.SendQueueTotal();
  ASSERT_EQ(Server.ConnectionCount(), 1u) << "the host kept the viewer";
  // With more room the worker goes on, and every record becomes a row.
  form.SetRecordListRoom(record, 1000);
  EXPECT_TRUE(WaitFor([&] { return RowCount() == kRecords; }, 4 * quv::test::BoundMs)) << RowCount();
}

TEST_F(ViewerTest, AFormGoneWithRecordsWaitingLeavesNothingBehind) {
  TTestForm& form = OpenConnected();
  for (int i = 0; i < 50; ++i) Server.LogOutput(Record("w"));
  ASSERT_TRUE(Eventually([&] { return form.WaitingRecords() > 0; }));
  Form.reset();  // joins the worker and drops the queued closures
  // The message loop runs three times so any closure queued for the destroyed form would run now.
  for (int i = 0; i < 3; ++i) fmx::Application().ProcessMessages();
  EXPECT_TRUE(WaitFor([&] { return Server.ConnectionCount() == 0; }));
}

TEST_F(ViewerTest, AfterClearOrOpenTheNextRecordGoesToTheTopLevel) {
  TTestForm& form = OpenConnected();
  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  // b is sent one level down, under a.
  ASSERT_TRUE(SendAndWait({Record("a"), Record("b", 1)}, 2));
  FilesToChoose = {File("rows.tcplog")};
  Click(form, form.QUVFMXToolBarButton7);
  ASSERT_TRUE(std::filesystem::exists(File("rows.tcplog")));

  Click(form, form.QUVFMXToolBarButton3);
  // c carries a nesting of 2, but as the first record after Clear it becomes a root node with
  // nothing after it.
  ASSERT_TRUE(SendAndWait({Record("c", 2)}, 1));
  EXPECT_EQ(tree.GetParentNode(tree.GetFirstRootNode()), nullptr);
  EXPECT_EQ(tree.GetNextNode(tree.GetFirstRootNode()), nullptr);

  ASSERT_TRUE(SendAndWait({Record("d", 3)}, 2));  // d under c
  FilesToChoose = {File("rows.tcplog")};
  // Opening replaces the tree with the saved a and b.
  Click(form, form.QUVFMXToolBarButton6);
  ASSERT_EQ(RowCount(), 2);
  ASSERT_TRUE(SendAndWait({Record("e", 1)}, 3));
  std::vector<std::string> tops;
  for (TQUVFMXTreeViewNode* n = tree.GetFirstRootNode(); n; n = tree.GetNextSiblingNode(n))
    tops.push_back(n->Values()->GetItem(5)->Text());
  // e, sent one level down right after the open, still becomes a root next to a.
  EXPECT_EQ(tops, (std::vector<std::string>{"a", "e"}));
}

TEST_F(ViewerTest, SavedRowsOpenWithTheirIconNames) {
  TTestForm& form = OpenConnected();
  ASSERT_TRUE(SendAndWait({Record("a", 0, TQUVLoggerLogLevel::Error), Record("b", 1, TQUVLoggerLogLevel::Debug)}, 2));
  // A name typed without an extension gets the one Open lists.
  FilesToChoose = {File("saved")};
  Click(form, form.QUVFMXToolBarButton7);
  // The saved file has the .tcplog extension added, and no file with the bare name is written.
  EXPECT_FALSE(std::filesystem::exists(File("saved")));
  const std::string text = ReadAll(File("saved.tcplog"));
  EXPECT_NE(text.find("Error"), std::string::npos);
  // A line break and a tab put b one level below a in the saved text.
  EXPECT_NE(text.find("\r\n\t"), std::string::npos) << "b one level below a";
  Click(form, form.QUVFMXToolBarButton3);
  FilesToChoose = {File("saved.tcplog")};
  Click(form, form.QUVFMXToolBarButton6);
  TQUVFMXTreeView& tree = *form.QUVFMXTreeView1;
  ASSERT_EQ(RowCount(), 2);
  TQUVFMXTreeViewNode* a = tree.GetFirstRootNode();
  // Column 4 is the level column; a loaded row takes its level's picture both collapsed and
  // expanded.
  EXPECT_EQ(a->GetCollapsedIconName(4, false), "Error");
  EXPECT_EQ(a->GetExpandedIconName(4, false), "Error");
  TQUVFMXTreeViewNode* b = tree.GetFirstChildNode(a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetCollapsedIconName(4, false), "Debug");
  EXPECT_EQ(b->Values()->GetItem(6)->Text(), "[Value: b]");
}

TEST_F(ViewerTest, AnErrorInAHandlerShowsInAMessageAndTheProgramGoesOn) {
  TTestForm& form = OpenConnected();
  FilesToChoose = {File("missing.tcplog")};
  Click(form, form.QUVFMXToolBarButton6);
  // The error's message is shown on the main thread; the test waits for it.
  WaitFor([&] { return !Messages.empty(); });
  ASSERT_EQ(Messages.size(), 1u);
  // The message names the file that could not be opened.
  EXPECT_NE(Messages[0].find("missing.tcplog"), std::string::npos) << Messages[0];
  // The error did not break the connection.
  EXPECT_TRUE(SendAndWait({Record("a")}, 1));

  // A line the tree cannot read ends the load with a message; the rows before it stay.
  std::ofstream(File("broken.tcplog"), std::ios::binary) << "first\r\nsecond#0;maybe\r\nthird\r\n";
  FilesToChoose = {File("broken.tcplog")};
  Click(form, form.QUVFMXToolBarButton6);
  WaitFor([&] { return Messages.size() == 2; });
  ASSERT_EQ(Messages.size(), 2u);
  // The message gives the line, column and field of the value that could not be read.
  EXPECT_EQ(Messages[1], "Line 2, column 0, field 2: \"maybe\" is not a Boolean value");
  EXPECT_EQ(RowCount(), 2);
  // The viewer still takes records after the failed load.
  EXPECT_TRUE(SendAndWait({Record("b")}, 3));
}

}  // namespace
}  // namespace viewer::test
