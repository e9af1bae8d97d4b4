/*
 * The log viewer's main window, with every control built in code, a TCP client run on one pool
 * task at a time, and received records added to a tree as rows. Host, port and autoconnect come
 * from FormCreate's defaults, then an ini file in the documents folder, then the command line,
 * each overriding the last. The worker thread hands records to FReceived, and a drain queued on
 * the main thread adds them as rows in time-boxed batches, requeuing itself until nothing is left.
 * FLock guards the task t and the client clt, which both threads touch. Closures hold weak copies
 * of FSelf, so that after FormDestroy resets it they do nothing.
 */
#include "viewer/ULogViewer.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "logging/QUVLoggingHTMLMarkUp.h"
#include "logging/QUVLoggingUtils.h"
#include "platform/fmx/Application.h"
#include "platform/os/DocumentsFolder.h"
#include "platform/rtl/CommandLine.h"
#include "platform/rtl/ExceptionHandling.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MainThreadQueue.h"
#include "platform/rtl/Strings.h"
#include "viewer/ULogViewerPictures.h"

namespace {

using namespace fmx;

// The column of each "Visible Columns" box, in the boxes' order.
constexpr int kDateTimeColumn = 1, kProcessIDColumn = 2, kThreadIDColumn = 3, kLevelColumn = 4,
              kNameColumn = 5, kValueColumn = 6, kTypeColumn = 7;

// The window's tree: its stretch column takes what the other columns leave, as every tree's
// does, but keeps room for its icon; beyond, the columns pass the tree's width and it scrolls
// sideways. (Its class name stays the tree view's, whose style it uses.)
class TLogTreeView : public TQUVFMXTreeView {
 public:
  using TQUVFMXTreeView::TQUVFMXTreeView;

 protected:
  // The base sizes the columns first; only then is the stretch column's width raised to the
  // minimum, so this override has the last word.
  void UpdateAutoSizing() override {
    TQUVFMXTreeView::UpdateAutoSizing();
    const TQUVFMXTreeViewColumnsAppearance& columns = *ColumnsAppearance();
    const int c = columns.StretchColumn();
    // This applies only when exactly one column stretches and its index names a visible column.
    // FormCreate makes that column the Level column. With StretchAll on, which CheckBox4Change
    // sets when Value is hidden, the widths are left as the base made them.
    if (columns.Stretch() && !columns.StretchAll() && c >= 0 && c < ColumnCount() && IsColumnVisible(c) &&
        GetColWidths(c) < TForm112::LevelColumnMinWidth)
      SetColWidths(c, TForm112::LevelColumnMinWidth);
  }
};

// Makes a bitmap brush that stretches its picture over the whole area. The toolbar, the header
// bands, the tree background and the button faces all use it.
TBrush Stretched(const TBitmap& APicture) {
  TBrush brush(TBrushKind::Bitmap);
  brush.SetBitmap(APicture);
  brush.SetWrapMode(TWrapMode::TileStretch);
  return brush;
}

// A value the tree draws through the HTML engine (one with a picture or a break tag) keeps its
// angle brackets that begin no HTML tag as text: the engine would drop "<int>" of
// "std::vector<int>" as an unknown tag.
std::string KeepNonTagBrackets(std::string AValue) {
  // A value without markup goes out unchanged, brackets and all.
  if (!TQUVFMXCustomTreeView::IsMarkUp(AValue)) return AValue;
  std::string result;
  size_t from = 0;
  // Each search starts at at. A recognised tag moves at past that tag's length, while a replaced
  // bracket moves both from and at one past the '<'.
  for (size_t at = AValue.find('<'); at != std::string::npos; at = AValue.find('<', at)) {
    // PlainOutputTag gives the length of a tag at this position, or nothing. If "<int>" is not a
    // tag it knows, then "v<int>" becomes "v&lt;int>"; the closing '>' stays as it is.
    if (const std::optional<size_t> tag = QUVLoggingHTMLMarkUp::PlainOutputTag(std::string_view(AValue).substr(at))) {
      at += *tag;
      continue;
    }
    result.append(AValue, from, at - from);
    result += "&lt;";
    // The '<' itself is never copied, because "&lt;" stands in its place.
    from = ++at;
  }
  // Copies the text after the last replaced bracket, or the whole value if none was replaced.
  result.append(AValue, from, std::string::npos);
  return result;
}

}  // namespace

// Sets glibc's fastbin limit to zero, so freed small blocks go to the ordinary bins. main calls
// this first, before the application is initialised.
void TForm112::PrepareProcess() { mallopt(M_MXFAST, 0); }

// Saves the current exception handler, so that the destructor can put it back.
TForm112::TForm112(rtl::TComponent* AOwner) : fmx::TForm(AOwner) {
  FPreviousOnException = Application().OnException;
  // Errors of handlers and closures show in one non-modal window; the program goes on.
  std::weak_ptr<TForm112*> self = FSelf;
  Application().OnException = [self](rtl::TObject*, std::exception_ptr E) {
    if (auto form = self.lock()) (*form)->ShowError(rtl::ExceptionMessage(E));
  };
  // The controls must exist before FormCreate, which fills the columns, the address edit, the spin
  // box and the autoconnect box.
  CreateControls();
  FormCreate(this);
}

TForm112::~TForm112() {
  // FormDestroy ends by resetting FSelf, and that is how this check knows it has run.
  if (FSelf) FormDestroy(this);  // unless the program has run it already
  Application().OnException = FPreviousOnException;
}

// ---- Building the window

void TForm112::CreateControls() {
  SetCaption("QUVLogging TCP Client");
  SetBounds(0, 0, 898, 430);
  SetPosition(TFormPosition::ScreenCenter);

  // The container must exist before CreatePictures fills it and before AddButton and the tree name
  // pictures in it.
  QUVFMXBitmapContainer1 = new TQUVFMXBitmapContainer(this);
  CreatePictures();

  TabControl1 = new TTabControl(this);
  TabControl1->SetAlign(TAlignLayout::Client);
  AddObject(TabControl1);
  TabItem1 = TabControl1->Add("Logger View");
  // ParseParams hides this tab for "/C".
  TabItem2 = TabControl1->Add("Configuration");

  // Logger View: the toolbar and the tree.
  QUVFMXToolBar1 = new TQUVFMXToolBar(this);
  QUVFMXToolBar1->SetAlign(TAlignLayout::Top);
  QUVFMXToolBar1->Margins().SetRect({5, 5, 5, 5});
  QUVFMXToolBar1->SetAdaptToStyle(true);
  QUVFMXToolBar1->OptionsMenu().SetShowButton(false);
  QUVFMXToolBar1->Appearance().SetDragGrip(false);
  QUVFMXToolBar1->Appearance().SetFill(Stretched(viewer::ToolBarPicture()));
  TabItem1->AddObject(QUVFMXToolBar1);
  QUVFMXToolBarButton1 = AddButton("Connect", "Link");
  QUVFMXToolBarButton2 = AddButton("Disconnect", "Unlink");
  QUVFMXToolBarButton3 = AddButton("Clear", "Clear");
  QUVFMXToolBarSeparator1 = new TQUVFMXToolBarSeparator(this);
  QUVFMXToolBar1->AddControl(QUVFMXToolBarSeparator1);
  QUVFMXToolBarButton4 = AddButton("Collapse All", "Collapse All");
  QUVFMXToolBarButton5 = AddButton("Expand All", "Expand All");
  QUVFMXToolBarSeparator2 = new TQUVFMXToolBarSeparator(this);
  QUVFMXToolBar1->AddControl(QUVFMXToolBarSeparator2);
  // Open and Save have no hint text. FormCreate also turns hints on only for the first five
  // buttons.
  QUVFMXToolBarButton6 = AddButton("", "Open");
  QUVFMXToolBarButton7 = AddButton("", "Save");
  // Disconnect stays disabled until a queued SetConnectedState(true) follows a made connection.
  QUVFMXToolBarButton2->SetEnabled(false);
  QUVFMXToolBarButton1->OnClick = [this](TFmxObject* S) { QUVFMXToolBarButton1Click(S); };
  QUVFMXToolBarButton2->OnClick = [this](TFmxObject* S) { QUVFMXToolBarButton2Click(S); };
  QUVFMXToolBarButton3->OnClick = [this](TFmxObject* S) { QUVFMXToolBarButton3Click(S); };
  QUVFMXToolBarButton4->OnClick = [this](TFmxObject* S) { QUVFMXToolBarButton4Click(S); };
  QUVFMXToolBarButton5->OnClick = [this](TFmxObject* S) { QUVFMXToolBarButton5Click(S); };
  QUVFMXToolBarButton6->OnClick = [this](TFmxObject* S) { QUVFMXToolBarButton6Click(S); };
  QUVFMXToolBarButton7->OnClick = [this](TFmxObject* S) { QUVFMXToolBarButton7Click(S); };

  // A TLogTreeView, so that the stretch column keeps LevelColumnMinWidth.
  QUVFMXTreeView1 = new TLogTreeView(this);
  TQUVFMXTreeView* tree = QUVFMXTreeView1;
  tree->SetAlign(TAlignLayout::Client);
  tree->Margins().SetRect({5, 5, 5, 5});
  tree->SetBitmapContainer(QUVFMXBitmapContainer1);
  tree->Interaction()->SetReadOnly(true);
  tree->Interaction()->SetColumnSizing(true);
  tree->Interaction()->SetColumnAutoSizeOnDblClick(true);
  TQUVFMXTreeViewNodesAppearance& nodes = *tree->NodesAppearance();
  // Variable row heights with a 25-pixel minimum; the fixed height is set to the same 25.
  nodes.SetHeightMode(tnhmVariable);
  nodes.SetVariableMinimumHeight(25);
  nodes.SetFixedHeight(25);
  nodes.SetLevelIndent(20);
  nodes.SetExpandWidth(15);
  nodes.SetExpandHeight(15);
  nodes.SetShowLines(false);
  // The selection uses the same fill value as the toolbar buttons' hover fill.
  nodes.SetSelectedFill(TBrush(TBrushKind::Solid, 0x7F3399FF));
  nodes.SetExtendedFill(TBrush(TBrushKind::Solid, 0xFFF4F4F4));
  nodes.SetExtendedStroke(TStrokeBrush(TBrushKind::Solid, 0xFFF4F4F4));
  const TBrush band = Stretched(viewer::HeaderPicture());
  // The column header and the group header get the same black text and the same stretched band,
  // set through their common base.
  for (TQUVFMXTreeViewHeaderAppearance* header :
       {static_cast<TQUVFMXTreeViewHeaderAppearance*>(tree->ColumnsAppearance()),
        static_cast<TQUVFMXTreeViewHeaderAppearance*>(tree->GroupsAppearance())}) {
    header->SetTopFontColor(TAlphaColors::Black);
    header->SetBottomFontColor(TAlphaColors::Black);
    header->SetTopFill(band);
    header->SetBottomFill(band);
  }
  tree->ColumnsAppearance()->SetTopSize(25);
  tree->ColumnsAppearance()->SetBottomSize(25);
  // Group headers are twice as tall as column headers: 50 against 25, top and bottom.
  tree->GroupsAppearance()->SetTopSize(50);
  tree->GroupsAppearance()->SetBottomSize(50);
  tree->SetFill(Stretched(viewer::BackgroundPicture()));
  // Shades odd rows; see QUVFMXTreeView1BeforeDrawNode.
  tree->OnBeforeDrawNode = [this](rtl::TObject* S, TCanvas& C, TRectF R, TQUVFMXTreeViewVirtualNode* N, bool& A,
                                  bool& D) { QUVFMXTreeView1BeforeDrawNode(S, C, R, N, A, D); };
  TabItem1->AddObject(tree);

  // Configuration: the connection and the visible columns.
  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetText("Connection");
  GroupBox1->SetAlign(TAlignLayout::Top);
  GroupBox1->SetHeight(115);
  GroupBox1->Margins().SetRect({5, 5, 5, 0});
  TabItem2->AddObject(GroupBox1);
  Label1 = new TLabel(this);
  Label1->SetText("Host:");
  Label1->SetBounds(15, 28, 50, 17);
  GroupBox1->AddObject(Label1);
  QUVFMXIPEdit1 = new TQUVFMXIPEdit(this);
  QUVFMXIPEdit1->SetIPAddressType(TQUVFMXIPAddressType::IPv4);
  QUVFMXIPEdit1->SetBounds(70, 25, 160, 24);
  QUVFMXIPEdit1->SetFill(TBrush(TBrushKind::Solid, TAlphaColors::White));
  QUVFMXIPEdit1->SetStroke(TBrush(TBrushKind::Solid, 0xFFA9A9A9));
  QUVFMXIPEdit1->SetIPAddress("127.0.0.1");
  // Each change of address is copied into FHost, unless FormCreate is the one filling the edit.
  QUVFMXIPEdit1->OnChange = [this](TFmxObject* S) { QUVFMXIPEdit1Change(S); };
  GroupBox1->AddObject(QUVFMXIPEdit1);
  Label2 = new TLabel(this);
  Label2->SetText("Port:");
  Label2->SetBounds(15, 58, 50, 17);
  GroupBox1->AddObject(Label2);
  // The spin box's range 0 to 65535 is the same one PortOf accepts.
  SpinBox1 = new TSpinBox(this);
  SpinBox1->SetMin(0);
  SpinBox1->SetMax(65535);
  SpinBox1->SetValue(8887);
  SpinBox1->SetBounds(70, 55, 100, 22);
  // FPort follows the value while it is being changed, not only when editing ends.
  SpinBox1->OnChangeTracking = [this](TFmxObject* S) { SpinBox1ChangeTracking(S); };
  GroupBox1->AddObject(SpinBox1);
  CheckBox8 = new TCheckBox(this);
  CheckBox8->SetText("Autoconnect");
  CheckBox8->SetBounds(15, 85, 150, 19);
  // Checking the box connects; unchecking it only clears FAutoConnect.
  CheckBox8->OnChange = [this](TFmxObject* S) { CheckBox8Change(S); };
  GroupBox1->AddObject(CheckBox8);

  GroupBox2 = new TGroupBox(this);
  GroupBox2->SetText("Visible Columns");
  GroupBox2->SetAlign(TAlignLayout::Client);
  GroupBox2->Margins().SetRect({5, 5, 5, 5});
  TabItem2->AddObject(GroupBox2);
  CheckBox1 = AddColumnBox("Date / Time", true, 25);
  CheckBox2 = AddColumnBox("Level", true, 50);
  CheckBox3 = AddColumnBox("Name", true, 75);
  CheckBox4 = AddColumnBox("Value", true, 100);
  CheckBox5 = AddColumnBox("Type", true, 125);
  // Process ID and Thread ID start unchecked, matching the two columns CreateColumns hides.
  CheckBox6 = AddColumnBox("Process ID", false, 150);
  CheckBox7 = AddColumnBox("Thread ID", false, 175);
  CheckBox1->OnChange = [this](TFmxObject* S) { CheckBox1Change(S); };
  CheckBox2->OnChange = [this](TFmxObject* S) { CheckBox2Change(S); };
  CheckBox3->OnChange = [this](TFmxObject* S) { CheckBox3Change(S); };
  CheckBox4->OnChange = [this](TFmxObject* S) { CheckBox4Change(S); };
  CheckBox5->OnChange = [this](TFmxObject* S) { CheckBox5Change(S); };
  CheckBox6->OnChange = [this](TFmxObject* S) { CheckBox6Change(S); };
  CheckBox7->OnChange = [this](TFmxObject* S) { CheckBox7Change(S); };

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetFilter("TCP Client Log Files|*.tcplog");
  SaveDialog1 = new TSaveDialog(this);
  SaveDialog1->SetFilter("TCP Client Log Files|*.tcplog");
  SaveDialog1->SetDefaultExt("tcplog");  // "today" saves as today.tcplog, which Open lists
}

// Each picture name also goes into FPictureNames in upper case. That lets FreePictureName keep a
// received picture from taking a level icon's or glyph's name, whatever its case.
void TForm112::CreatePictures() {
  TQUVFMXBitmapCollection& items = QUVFMXBitmapContainer1->Items();
  auto add = [&](const std::string& AName, const TBitmap& APicture) {
    TQUVFMXBitmapItem* item = items.Add();
    item->SetBitmap(APicture);
    item->SetName(AName);
    FPictureNames.insert(rtl::UpperCase(AName));
  };
  using viewer::ToolBarGlyph;
  // AddRecordRow looks up level icons by TQUVLoggerLogLevelHelper::ToString of the record's level,
  // so these names must match those strings.
  add("Debug", viewer::LevelIcon(TQUVLoggerLogLevel::Debug));
  add("Error", viewer::LevelIcon(TQUVLoggerLogLevel::Error));
  add("Info", viewer::LevelIcon(TQUVLoggerLogLevel::Info));
  add("Trace", viewer::LevelIcon(TQUVLoggerLogLevel::Trace));
  add("Warning", viewer::LevelIcon(TQUVLoggerLogLevel::Warning));
  // Each glyph is added at 24 and at 48 pixels as "X.png" and "X_48.png", the two names AddButton
  // builds.
  for (const char* glyph : {"Clear", "Collapse All", "Expand All", "Link", "Unlink", "Open"}) {
    add(std::string(glyph) + ".png", ToolBarGlyph(glyph, 24));
    add(std::string(glyph) + "_48.png", ToolBarGlyph(glyph, 48));
  }
  add("Save_48.png", ToolBarGlyph("Save", 48));
  add("Save.png", ToolBarGlyph("Save", 24));
  add("Exception", viewer::LevelIcon(TQUVLoggerLogLevel::Exception));
}

// Adds the button to the toolbar. Its small and large pictures are ABitmapName with ".png" and
// "_48.png", so both must exist in the container.
TQUVFMXToolBarButton* TForm112::AddButton(const std::string& AHint, const std::string& ABitmapName) {
  auto* button = new TQUVFMXToolBarButton(this);
  button->SetSize(32, 32);  // a 24-pixel picture with a margin
  QUVFMXToolBar1->AddControl(button);
  button->SetAdaptToStyle(true);
  button->SetTextVisible(false);
  button->SetBitmapVisible(true);
  button->SetBitmapContainer(QUVFMXBitmapContainer1);
  button->SetBitmapName(ABitmapName + ".png");
  button->SetBitmapNameLarge(ABitmapName + "_48.png");
  button->SetHint(AHint);
  TQUVFMXToolBarButtonAppearance& a = button->Appearance();
  a.SetHoverFill(TBrush(TBrushKind::Solid, 0x7F3399FF));
  a.SetInnerStroke(TStrokeBrush(TBrushKind::Solid, 0x33FFFFFF));
  a.SetNormalFill(Stretched(viewer::ButtonPicture(viewer::TButtonLook::Normal)));
  a.SetDownFill(Stretched(viewer::ButtonPicture(viewer::TButtonLook::Down)));
  a.SetDisabledFill(Stretched(viewer::ButtonPicture(viewer::TButtonLook::Disabled)));
  return button;
}

// Places a check box in the Visible Columns group, at left 15 and the given top. The callers step
// the top by 25, from 25 to 175.
fmx::TCheckBox* TForm112::AddColumnBox(const std::string& AText, bool AChecked, float ATop) {
  auto* box = new TCheckBox(this);
  box->SetText(AText);
  box->SetIsChecked(AChecked);
  box->SetBounds(15, ATop, 150, 19);
  GroupBox2->AddObject(box);
  return box;
}

// Column 0 is the expand column, and the others take indices 1 to 7 in the order of the k
// constants. Reordering specs would make rows and check boxes reach the wrong columns.
void TForm112::CreateColumns() {
  struct TColumnSpec {
    const char* Text;
    double Width;  // 0: the tree's default
    bool Visible;
  };
  static const TColumnSpec specs[] = {{" ", ExpandColumnWidth, true}, {"Date / Time", 150, true},
                                      {"Process ID", 0, false},        {"Thread ID", 0, false},
                                      {"Level", 100, true},            {"Name", 100, true},
                                      {"Value", 300, true},            {"Type", 100, true}};
  // BeginUpdate and EndUpdate group the eight additions into one update of the tree.
  QUVFMXTreeView1->BeginUpdate();
  for (const TColumnSpec& spec : specs) {
    TQUVFMXTreeViewColumn* column = QUVFMXTreeView1->Columns()->Add();
    column->SetText(spec.Text);
    // A width of 0 keeps the tree's default width.
    if (spec.Width > 0) column->SetWidth(spec.Width);
    column->SetVisible(spec.Visible);
  }
  QUVFMXTreeView1->EndUpdate();
}

// ---- Life

void TForm112::FormCreate(fmx::TFmxObject*) {
  // The defaults are set first, then the file overrides them, then the command line. With
  // Port=9000 in the file and "/P8000" given, FPort ends as 8000.
  lvl = 0;
  FHost = "127.0.0.1";
  FPort = 8887;
  CreateColumns();
  LoadConfigurationFromFile(GetConfigFileName(), GetIniSection());
  ParseParams();
  {
    // The edit may read a host differently ("localhost" as 0.0.0.0): FHost stays as it is.
    const bool filling = std::exchange(FFillingAddress, true);
    QUVFMXIPEdit1->SetIPAddress(FHost);
    FFillingAddress = filling;
  }
  SpinBox1->SetValue(FPort);
  for (TQUVFMXToolBarButton* button : {QUVFMXToolBarButton1, QUVFMXToolBarButton2, QUVFMXToolBarButton3,
                                       QUVFMXToolBarButton4, QUVFMXToolBarButton5})
    button->SetShowHint(true);
  // The Level column (4) stretches, and CheckBox4Change turns StretchAll on or off.
  QUVFMXTreeView1->ColumnsAppearance()->SetStretchColumn(kLevelColumn);
  QUVFMXTreeView1->ColumnsAppearance()->SetStretchAll(false);
  // Column 0 holds the expand buttons, and FitExpandColumn sizes it for the deepest level.
  QUVFMXTreeView1->NodesAppearance()->SetExpandColumn(0);
  QUVFMXTreeView1->NodesAppearance()->SetSelectionArea(tsaFull);
  TabControl1->SetActiveTab(TabItem1);
  QUVFMXToolBar1->SetState(esNormal);
  // Checking the box connects: this is how the viewer connects at start.
  CheckBox8->SetIsChecked(FAutoConnect);
}

// The client closes first, so that the worker's connection ends and Wait can return.
void TForm112::FormDestroy(fmx::TFmxObject*) {
  CloseClient();
  std::shared_ptr<rtl::ITask> task;
  {
    std::lock_guard lock(FLock);
    // t is copied under FLock and waited on outside it. The worker takes FLock to reset t, so
    // waiting while holding the lock would block both threads. The copy also keeps the task alive
    // across that reset.
    task = t;
  }
  if (task) task->Wait();  // its body catches what the connection raises
  // Drops every closure queued with this form as its owner, including the worker's final
  // SetConnectedState(false) and any pending DrainRecords.
  rtl::TThread::RemoveQueuedEvents(this);
  FSelf.reset();  // no error window from here on
  // Save errors go to ShowException, because FSelf is gone by now. They do not leave FormDestroy,
  // which the destructor also calls.
  try {
    SaveConfigurationToFile(GetConfigFileName(), GetIniSection());
  } catch (...) {
    rtl::ShowException(std::current_exception());
  }
}

// ---- Settings and command line

std::string TForm112::GetIniSection() { return "Configuration"; }

// Takes the program file name without its directory and puts ".config" in place of its extension.
// "/opt/x/LogViewer" gives "LogViewer.config", and "viewer.bin" gives "viewer.config".
std::string TForm112::GetConfigFileName() {
  std::string name = rtl::ParamStr(0);
  const size_t slash = name.rfind('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    name += ".config";
  else
    name = rtl::ReplaceStr(name, name.substr(dot), ".config");
  return os::GetDocumentsFolder() + "/" + name;
}

void TForm112::WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  AIniFile.WriteString(ASection, "Host", FHost);
  AIniFile.WriteInteger(ASection, "Port", FPort);
  // AutoConnect is written as "1" or "0"; ReadValuesFromFile treats any nonzero integer as on.
  AIniFile.WriteString(ASection, "AutoConnect", FAutoConnect ? "1" : "0");
}

namespace {
// A port is a whole number from 0 to 65535; anything else is no port.
std::optional<int32_t> PortOf(std::string_view AText) {
  // "70000", "-1" and "abc" all give no port, and the callers then keep the port they had.
  const std::optional<int64_t> value = rtl::TryStrToInt64(AText);
  if (!value || *value < 0 || *value > 65535) return std::nullopt;
  return static_cast<int32_t>(*value);
}
}  // namespace

// A missing key keeps the value already set. The port is trimmed and must pass PortOf, or it is
// ignored.
void TForm112::ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection) {
  if (AIniFile.ValueExists(ASection, "Host")) FHost = AIniFile.ReadString(ASection, "Host", FHost);
  if (AIniFile.ValueExists(ASection, "Port"))
    if (std::optional<int32_t> port = PortOf(rtl::Trim(AIniFile.ReadString(ASection, "Port", "")))) FPort = *port;
  if (AIniFile.ValueExists(ASection, "AutoConnect"))
    FAutoConnect = AIniFile.ReadInteger(ASection, "AutoConnect", 0) != 0;
}

// Only the three keys of this section are written. UpdateFile's errors reach FormDestroy, which
// shows them.
void TForm112::SaveConfigurationToFile(const std::string& AFile, const std::string& ASection) {
  rtl::TMemIniFile ini(AFile);
  WriteValuesToFile(ini, ASection);
  ini.UpdateFile();
}

void TForm112::LoadConfigurationFromFile(const std::string& AFile, const std::string& ASection) {
  rtl::TMemIniFile ini(AFile);
  ReadValuesFromFile(ini, ASection);
  // The file exists from the first start on, empty until the window closes. One that cannot
  // be made here is reported when the window closes and the keys are written.
  std::error_code error;
  // With an error code, a failed check counts as a missing file, and creating the file is tried
  // next.
  if (std::filesystem::exists(AFile, error)) return;
  try {
    // Writes the still-empty file. Only a create error is swallowed; other errors pass up through
    // FormCreate to the constructor.
    ini.UpdateFile();
  } catch (const rtl::EFCreateError&) {
  }
}

// Each parameter is checked against every option, case-insensitively, and a later one overrides an
// earlier one. main shows the usage for "/HELP" before any form exists, so it never reaches here
// as host "ELP".
void TForm112::ParseParams() {
  for (int i = 1; i <= rtl::ParamCount(); ++i) {
    const std::string param = rtl::ParamStr(i);
    const std::string upper = rtl::UpperCase(param);
    auto rest = [&](std::string_view AOption) { return rtl::ReplaceStr(rtl::ReplaceText(param, AOption, ""), "\"", ""); };
    if (upper.starts_with("/H")) FHost = rest("/H");
    if (upper.starts_with("/P"))
      if (std::optional<int32_t> port = PortOf(rest("/P"))) FPort = *port;
    if (upper.starts_with("/A")) FAutoConnect = true;
    if (upper.starts_with("/M")) FAutoConnect = false;
    if (upper.starts_with("/C")) TabItem2->SetVisible(false);
  }
}

// ---- Connection

bool TForm112::Connecting() {
  // True from Connect setting t until the worker resets it as its last step.
  std::lock_guard lock(FLock);
  return t != nullptr;
}

// Counts records still in FReceived plus those in FBatch not yet added. A batch of 500 with
// FBatchNext 200 and 30 received gives 330.
size_t TForm112::WaitingRecords() { return FReceived.Count() + (FBatch.size() - FBatchNext); }

void TForm112::Connect() {
  // Host and port are copied on the main thread, because the worker must not read the fields.
  // FPort always lies in 0 to 65535, so the cast keeps its value.
  const std::string host = FHost;
  const auto port = static_cast<uint16_t>(FPort);
  std::lock_guard lock(FLock);
  if (t) return;  // one connection at a time
  // Reopens the list that a close shut, so records are accepted again and the worker's open check
  // below passes.
  FReceived.Open();
  // The worker takes FLock before it touches t, so it finds t set even when it ends at once.
  t = rtl::TTask::Run([this, host, port] {
    // Everything that could end the worker early is inside the try, so the cleanup after it always
    // runs.
    std::shared_ptr<TQUVLoggerTCPClient> client;
    try {
      client = std::make_shared<TQUVLoggerTCPClient>(nullptr);
      client->SetHost(host);
      client->SetReadAheadLimit(ReadAheadLimit);
      client->SetPort(port);
      client->OnReceivedOutputInformation = [this](rtl::TObject* S, const TQUVLoggerOutputInformation& R) {
        ClientReceivedOutputInformation(S, R);
      };
      // A raw pointer: the client stores this handler, and capturing the shared_ptr would make the
      // client keep itself alive.
      TQUVLoggerTCPClient* c = client.get();
      client->OnConnected = [this, c] {
        // A close that came before the connection was made ends it now.
        if (!FReceived.IsOpen())
          c->Disconnect();
        else
          QUVLoggerTCPClient1Connected();
      };
      client->OnDisconnected = [this] { QUVLoggerTCPClient1Disconnected(); };
      bool start;
      {
        // The open check and the setting of clt share one locked section. A CloseClient that runs
        // before it leaves start false; one that runs after it finds clt and disconnects it.
        std::lock_guard l(FLock);
        start = FReceived.IsOpen();
        if (start) clt = client;
      }
      if (start) client->Connect();
    } catch (...) {
      // No server, or the connection ended: the buttons tell it, nothing else does.
    }
    // This is queued whether the connection failed or ended, because OnDisconnected may never fire
    // for a connection that never started.
    rtl::TThread::Queue([this] { SetConnectedState(false); }, this);
    {
      std::lock_guard l(FLock);
      // clt is cleared under FLock before the worker's own reference is dropped, so CloseClient no
      // longer finds a client being released.
      clt.reset();
    }
    client.reset();
    std::lock_guard l(FLock);
    // t is reset last; from here Connecting is false and Connect may start a new worker.
    t.reset();
  });
}

void TForm112::CloseClient() {
  std::shared_ptr<TQUVLoggerTCPClient> client;
  {
    std::lock_guard lock(FLock);
    // Closed first: what the connection still receives stays out, and a worker waiting for
    // room goes on. The closed list is also the task's cancel: a task that has not started
    // yet returns at once and clears t (a pool cancel would skip the body and leave t set).
    FReceived.Close();
    // The shared copy keeps the client alive for the Disconnect below, even if the worker clears
    // clt in the meantime.
    client = clt;
  }
  if (client) client->Disconnect();
}

void TForm112::ClientReceivedOutputInformation(rtl::TObject*, const TQUVLoggerOutputInformation& AOutputInformation) {
  bool tell = false;
  // A drain is queued only when Add accepts the record and sets tell. Other records wait in
  // FReceived for a drain's later TakeAll.
  if (FReceived.Add(viewer::TReceivedRecord(AOutputInformation), tell) && tell)
    rtl::TThread::Queue([this] { DrainRecords(); }, this);
}

void TForm112::QUVLoggerTCPClient1Connected() {
  // The client raises this off the main thread, so the buttons change only through the queue.
  rtl::TThread::Queue([this] { SetConnectedState(true); }, this);
}

void TForm112::QUVLoggerTCPClient1Disconnected() {
  rtl::TThread::Queue([this] { SetConnectedState(false); }, this);
}

void TForm112::SetConnectedState(bool AConnected) {
  // Exactly one of Connect and Disconnect is enabled at a time.
  QUVFMXToolBarButton2->SetEnabled(AConnected);
  QUVFMXToolBarButton1->SetEnabled(!AConnected);
}

// ---- Rows

void TForm112::DrainRecords() {
  using clock = std::chrono::steady_clock;
  // Rows are added until BatchMilliseconds have passed since this call began.
  const clock::time_point end = clock::now() + std::chrono::milliseconds(BatchMilliseconds);
  TQUVFMXTreeView* tree = QUVFMXTreeView1;
  tree->BeginUpdate(false);
  try {
    for (;;) {
      if (FBatchNext == FBatch.size()) {
        // The used batch goes back to FReceived, and TakeAll then moves every waiting record into
        // FBatch. An empty FBatch means nothing is left.
        FReceived.GiveBack(FBatch);
        FBatchNext = 0;
        FReceived.TakeAll(FBatch);
        if (FBatch.empty()) break;
      }
      try {
        // FBatchNext moves before the call, so a record that throws is skipped, not retried. Its
        // error goes through HandleException to the form's OnException and so to ShowError.
        AddRecordRow(FBatch[FBatchNext++]);
      } catch (...) {
        Application().HandleException(this);
      }
      // The time is checked after each row, so each call adds at least one.
      if (clock::now() >= end) break;
    }
  } catch (...) {
    tree->EndUpdate();
    throw;
  }
  tree->EndUpdate();
  // The rest waits for the next turn of the event loop, so the window paints and takes input.
  if (FBatchNext < FBatch.size() || !FReceived.Settle()) rtl::TThread::ForceQueue([this] { DrainRecords(); }, this);
}

std::string TForm112::FreePictureName(const std::string& AID) const {
  std::string name = AID;
  // Case is ignored: if "A" is taken, the name tried next is "A (2)", then "A (3)", until one is
  // free.
  for (int n = 2; FPictureNames.contains(rtl::UpperCase(name)); ++n) name = AID + " (" + rtl::IntToStr(n) + ")";
  return name;
}

void TForm112::AddRecordRow(const viewer::TReceivedRecord& ARecord) {
  // Past FRowLimit records are only counted. The message shows once, until ForgetRows clears
  // FDropReported.
  if (FRowCount >= FRowLimit) {
    ++FDroppedRecords;
    if (!FDropReported) {
      FDropReported = true;
      ShowError("The tree holds " + rtl::IntToStr(FRowLimit) +
                " rows; later records are dropped until it is cleared.");
    }
    return;
  }
  // The parent moves by one level per record, whatever the difference of the indentations.
  if (ARecord.Indent < 1) {
    p = nullptr;
    FParentLevel = -1;
    lvl = 0;
  } else {
    // A deeper indent makes the previous row the parent, however much deeper it is. Indents 0, 1,
    // 3 give rows at levels 0, 1, 2; a following 2 is shallower than 3, so it moves up one parent,
    // to level 1.
    if (ARecord.Indent > lvl && prevn) {
      // Below the tree's deepest level the record becomes the previous row's sibling.
      if (FPreviousLevel < TQUVFMXTreeViewData::MaxLevel) {
        p = prevn;
        FParentLevel = FPreviousLevel;
      }
    } else if (ARecord.Indent < lvl && p) {
      // A shallower indent moves the parent up by one, even when the indent drops by several.
      p = QUVFMXTreeView1->GetParentNode(p);
      --FParentLevel;
    }
    lvl = ARecord.Indent;
  }

  TQUVFMXTreeViewNode* row = QUVFMXTreeView1->AddNode(p);
  ++FRowCount;
  // The expand column widens as soon as a row goes deeper than any before it.
  if (FParentLevel + 1 > FDeepestLevel) FitExpandColumn(FParentLevel + 1);
  using T = viewer::TReceivedRecord;
  // Each text is made once and moves into the row.
  row->SetText(kDateTimeColumn, std::string(ARecord.Text(T::TimeStamp)));
  row->SetText(kProcessIDColumn, std::string(ARecord.Text(T::ProcessID)));
  row->SetText(kThreadIDColumn, std::string(ARecord.Text(T::ThreadID)));
  const std::string level = TQUVLoggerLogLevelHelper::ToString(ARecord.LogLevel);
  // The level's name is the icon for both states, and only pictures named in CreatePictures show.
  row->SetCollapsedIconName(kLevelColumn, false, level);
  row->SetExpandedIconName(kLevelColumn, false, level);
  row->SetText(kNameColumn, std::string(ARecord.Text(T::Name)));

  std::string value(ARecord.Text(T::Value));
  // Takes the picture text between the #BEGINPIC# and #ENDPIC# markers. value keeps the markers
  // until the img tag replaces them.
  const std::string picture = TQUVLoggerUtils::ExtractPicture(value);
  if (!picture.empty()) {
    std::unique_ptr<rtl::TMemoryStream> bytes;
    try {
      // A Format containing "HEX", in any case, is decoded from text; any other picture is taken
      // as its raw bytes.
      if (rtl::UpperCase(std::string(ARecord.Text(T::Format))).find("HEX") != std::string::npos) {
        bytes = TQUVLoggerUtils::HexStringToByteStream(picture, 2);
      } else {
        bytes = std::make_unique<rtl::TMemoryStream>();
        bytes->WriteBuffer(picture.data(), picture.size());
        bytes->SetPosition(0);
      }
    } catch (const rtl::EConvertError&) {
      // A failed conversion raises the same error and message as a picture that does not decode.
      throw EBitmapLoadingFailed("Loading bitmap failed.");
    }
    TQUVFMXBitmapItem* item = QUVFMXBitmapContainer1->Items().Add();
    // The item is added before loading, so a picture that fails still takes up its default name.
    FPictureNames.insert(rtl::UpperCase(item->Name()));  // a failed picture keeps this name
    try {
      // One that would pass the budget is refused from its header, as one that does not decode.
      const size_t room = FPictureBytes < FPictureBudget ? FPictureBudget - FPictureBytes : 0;
      item->Bitmap().LoadFromStream(bytes.get(), int64_t(room / 4));
    } catch (EBitmapLoadingFailed& e) {
      // The row already exists with its other texts, so the error reaches DrainRecords' handler
      // with this fixed message.
      e.SetMessage("Loading bitmap failed.");
      throw;
    }
    // The budget counts decoded pixels, not the size of the received bytes.
    FPictureBytes += size_t(item->Bitmap().Width()) * size_t(item->Bitmap().Height()) * 4;
    // A repeated id (a restarted host) gets a name of its own, so the row shows its own picture.
    const std::string name = FreePictureName(std::string(ARecord.Text(T::ID)));
    item->SetName(name);
    FPictureNames.insert(rtl::UpperCase(name));
    // Every copy of the marked picture in the value becomes an img tag naming the container item.
    value = rtl::ReplaceStr(value, "#BEGINPIC#" + picture + "#ENDPIC#", "<img src=\"" + name + "\"/>");
  }
  row->SetText(kValueColumn, KeepNonTagBrackets(std::move(value)));
  row->SetText(kTypeColumn, std::string(ARecord.Text(T::Type)));
  // Kept for the next record: its possible parent, and the level this row is on.
  prevn = row;
  FPreviousLevel = FParentLevel + 1;
}

// Resets the placement, so the next record starts at the top level. The expand column is then
// fitted to the nodes still in the tree: 0 after a clear, or the depth of a loaded file.
void TForm112::ForgetRows() {
  p = nullptr;
  prevn = nullptr;
  lvl = 0;
  FParentLevel = -1;
  FPreviousLevel = -1;
  FRowCount = 0;
  FDropReported = false;
  int deepest = 0;
  for (int i = 0; i < QUVFMXTreeView1->NodeStructureCount(); ++i)
    deepest = std::max(deepest, QUVFMXTreeView1->GetNodeFromNodeStructure(i)->Level());
  FitExpandColumn(deepest);
}

// Width is ExpandColumnWidth plus 20 pixels per level at the indent CreateControls sets, so depth
// 3 adds 60.
void TForm112::FitExpandColumn(int ADeepestLevel) {
  FDeepestLevel = ADeepestLevel;
  QUVFMXTreeView1->Columns()->GetItem(0)->SetWidth(
      ExpandColumnWidth + ADeepestLevel * QUVFMXTreeView1->NodesAppearance()->LevelIndent());
}

void TForm112::ClearRows() {
  // Waiting records and the current batch are dropped along with the nodes, so no drain adds old
  // records afterwards.
  FReceived.Clear();
  FBatch.clear();
  FBatchNext = 0;
  QUVFMXTreeView1->ClearNodes();
  ForgetRows();
}

void TForm112::ShowError(const std::string& AMessage) {
  // Only one dialog is open at a time. Messages arriving meanwhile overwrite one another, and only
  // the latest is kept.
  if (FErrorShown) {
    FPendingError = AMessage;  // shown when the window closes
    return;
  }
  FErrorShown = true;
  std::weak_ptr<TForm112*> self = FSelf;
  // The callback holds a weak copy, so after FormDestroy it shows nothing further.
  MessageDlgAsync(AMessage, TMsgDlgType::mtError, {mbOK}, [self](TModalResult) {
    auto form = self.lock();
    if (!form) return;
    TForm112& f = **form;
    f.FErrorShown = false;
    // The pending message is cleared before it is shown, so the same one is not shown twice.
    if (!f.FPendingError.empty()) f.ShowError(std::exchange(f.FPendingError, std::string()));
  });
}

// ---- Handlers

void TForm112::SetColumnVisible(int AColumn, fmx::TCheckBox* ABox) {
  QUVFMXTreeView1->Columns()->GetItem(AColumn)->SetVisible(ABox->IsChecked());
}

void TForm112::CheckBox1Change(fmx::TFmxObject*) { SetColumnVisible(kDateTimeColumn, CheckBox1); }
void TForm112::CheckBox2Change(fmx::TFmxObject*) { SetColumnVisible(kLevelColumn, CheckBox2); }
void TForm112::CheckBox3Change(fmx::TFmxObject*) { SetColumnVisible(kNameColumn, CheckBox3); }

void TForm112::CheckBox4Change(fmx::TFmxObject*) {
  // With Value hidden every column stretches to fill the width; with Value shown only Level
  // stretches.
  QUVFMXTreeView1->ColumnsAppearance()->SetStretchAll(!CheckBox4->IsChecked());
  SetColumnVisible(kValueColumn, CheckBox4);
}

void TForm112::CheckBox5Change(fmx::TFmxObject*) { SetColumnVisible(kTypeColumn, CheckBox5); }
void TForm112::CheckBox6Change(fmx::TFmxObject*) { SetColumnVisible(kProcessIDColumn, CheckBox6); }
void TForm112::CheckBox7Change(fmx::TFmxObject*) { SetColumnVisible(kThreadIDColumn, CheckBox7); }

void TForm112::CheckBox8Change(fmx::TFmxObject*) {
  FAutoConnect = CheckBox8->IsChecked();
  // Checking the box while a worker runs does nothing more, since Connect returns when t is set.
  if (FAutoConnect) Connect();
}

void TForm112::QUVFMXIPEdit1Change(fmx::TFmxObject*) {
  // Ignores the change FormCreate makes, so FHost keeps text like "localhost" that the edit may
  // read differently.
  if (!FFillingAddress) FHost = QUVFMXIPEdit1->IPAddress();
}

// The spin box's range keeps FPort within 0 to 65535.
void TForm112::SpinBox1ChangeTracking(fmx::TFmxObject*) { FPort = static_cast<int32_t>(SpinBox1->Value()); }

void TForm112::QUVFMXToolBarButton1Click(fmx::TFmxObject*) { Connect(); }

void TForm112::QUVFMXToolBarButton2Click(fmx::TFmxObject*) {
  // Closed before the rows go, so that nothing received from now on is added.
  FReceived.Close();
  ClearRows();
  CloseClient();
}

void TForm112::QUVFMXToolBarButton3Click(fmx::TFmxObject*) { ClearRows(); }
void TForm112::QUVFMXToolBarButton4Click(fmx::TFmxObject*) { QUVFMXTreeView1->CollapseAll(); }
void TForm112::QUVFMXToolBarButton5Click(fmx::TFmxObject*) { QUVFMXTreeView1->ExpandAll(); }

// A cancelled dialog leaves everything as it was.
void TForm112::QUVFMXToolBarButton6Click(fmx::TFmxObject*) {
  if (!OpenDialog1->Execute()) return;
  try {
    QUVFMXTreeView1->LoadFromFile(OpenDialog1->FileName());
  } catch (const rtl::EFOpenError&) {
    throw;  // nothing was cleared: the rows and their places stay
  } catch (...) {
    ForgetRows();  // the rows read before the failure stay, at the top level
    // After a partly read file, the row limit counts the nodes that stayed.
    FRowCount = QUVFMXTreeView1->NodeStructureCount();
    throw;
  }
  ForgetRows();
  FRowCount = QUVFMXTreeView1->NodeStructureCount();
}

void TForm112::QUVFMXToolBarButton7Click(fmx::TFmxObject*) {
  // SaveDialog1's default extension makes a name typed without one end in ".tcplog".
  if (SaveDialog1->Execute()) QUVFMXTreeView1->SaveToFile(SaveDialog1->FileName(), false);
}

void TForm112::QUVFMXTreeView1BeforeDrawNode(rtl::TObject*, fmx::TCanvas& ACanvas, fmx::TRectF,
                                             TQUVFMXTreeViewVirtualNode* ANode, bool&, bool&) {
  // Odd rows get a light solid fill and even rows keep the tree's fill. A selected row keeps its
  // selection fill.
  if (ANode->Row() % 2 == 1 && !QUVFMXTreeView1->IsVirtualNodeSelected(ANode)) {
    ACanvas.Fill().SetKind(TBrushKind::Solid);
    ACanvas.Fill().SetColor(0xFFF5F5F5);
  }
}
