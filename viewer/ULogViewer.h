#pragma once
// TForm112, the log viewer's window: a TCP client on a worker task receives the records of a
// TCP server handler and the main thread shows each as a row of a tree view, nested by its
// indentation, with its level's icon and its picture drawn inside the value cell. Host, port
// and auto-connect live in a settings file and the command line overrides them.
//
// The worker reads records off the socket as they arrive into a list bounded in bytes
// (ULogViewerRecords); its connection receives bytes ahead of it on a thread of its own (up to
// 256 MiB), so a host's queue for the viewer stays short even while the worker decodes more
// slowly than the host logs. One queued closure takes the waiting records and adds them in order
// inside one update bracket of the tree, for at most about 10 ms, then queues the next.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "controls/FMX.QUVBitmapContainer.h"
#include "controls/FMX.QUVIPEdit.h"
#include "controls/FMX.QUVToolBar.h"
#include "controls/FMX.QUVToolBarButtons.h"
#include "logging/QUVLoggingTCPOutputHandler.h"
#include "platform/fmx/Dialogs.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/SpinBox.h"
#include "platform/fmx/StdCtrls.h"
#include "platform/fmx/TabControl.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/ThreadPool.h"
#include "treeview/FMX.QUVTreeView.h"
#include "viewer/ULogViewerRecords.h"

class TForm112 : public fmx::TForm {
  QUV_CLASS(TForm112, fmx::TForm)
 public:
  // How long one batch may add rows before it yields to the event loop.
  static constexpr int BatchMilliseconds = 10;
  // The container's first items: level icons and toolbar pictures. The received pictures
  // follow and stay until the program ends, so that rows saved and opened again show them.
  static constexpr int FixedPictureCount = 20;
  // Bytes the received pictures take decoded, all together at most.
  static constexpr size_t PictureBudget = size_t(1) << 30;
  // Column 0 (the expand box's) without rows below the top level.
  static constexpr double ExpandColumnWidth = 30;
  // The Level column stretches into what the other columns leave, but no narrower than this,
  // its icon's and caption's width: beyond, the columns pass the tree's width and it scrolls
  // sideways.
  static constexpr double LevelColumnMinWidth = 40;
  // Bytes a connection receives ahead of the worker.
  static constexpr size_t ReadAheadLimit = size_t(256) * 1024 * 1024;

  explicit TForm112(rtl::TComponent* AOwner);
  ~TForm112() override;

  // The process as the program sets it up before its window: freed blocks are merged with
  // their neighbours as they are freed. Kept aside in the heap's fast bins, a million rows
  // cleared at once (Clear, Disconnect, Open) were merged in one pass at the next large
  // allocation, which took about a second.
  static void PrepareProcess();

  // Controls, in the order the window holds them.
  fmx::TTabControl* TabControl1;
  fmx::TTabItem* TabItem1;  // "Logger View"
  fmx::TTabItem* TabItem2;  // "Configuration"
  TQUVFMXToolBar* QUVFMXToolBar1;
  TQUVFMXToolBarButton* QUVFMXToolBarButton1;  // Connect
  TQUVFMXToolBarButton* QUVFMXToolBarButton2;  // Disconnect
  TQUVFMXToolBarButton* QUVFMXToolBarButton3;  // Clear
  TQUVFMXToolBarSeparator* QUVFMXToolBarSeparator1;
  TQUVFMXToolBarButton* QUVFMXToolBarButton4;  // Collapse All
  TQUVFMXToolBarButton* QUVFMXToolBarButton5;  // Expand All
  TQUVFMXToolBarSeparator* QUVFMXToolBarSeparator2;
  TQUVFMXToolBarButton* QUVFMXToolBarButton6;  // Open
  TQUVFMXToolBarButton* QUVFMXToolBarButton7;  // Save
  TQUVFMXTreeView* QUVFMXTreeView1;
  fmx::TGroupBox* GroupBox1;  // "Connection"
  fmx::TLabel* Label1;
  TQUVFMXIPEdit* QUVFMXIPEdit1;
  fmx::TLabel* Label2;
  fmx::TSpinBox* SpinBox1;
  fmx::TCheckBox* CheckBox8;  // "Autoconnect"
  fmx::TGroupBox* GroupBox2;  // "Visible Columns"
  fmx::TCheckBox* CheckBox1;  // "Date / Time"
  fmx::TCheckBox* CheckBox2;  // "Level"
  fmx::TCheckBox* CheckBox3;  // "Name"
  fmx::TCheckBox* CheckBox4;  // "Value"
  fmx::TCheckBox* CheckBox5;  // "Type"
  fmx::TCheckBox* CheckBox6;  // "Process ID"
  fmx::TCheckBox* CheckBox7;  // "Thread ID"
  fmx::TOpenDialog* OpenDialog1;
  fmx::TSaveDialog* SaveDialog1;
  TQUVFMXBitmapContainer* QUVFMXBitmapContainer1;

  // Handlers.
  void FormCreate(fmx::TFmxObject* Sender);
  void FormDestroy(fmx::TFmxObject* Sender);
  void CheckBox1Change(fmx::TFmxObject* Sender);
  void CheckBox2Change(fmx::TFmxObject* Sender);
  void CheckBox3Change(fmx::TFmxObject* Sender);
  void CheckBox4Change(fmx::TFmxObject* Sender);
  void CheckBox5Change(fmx::TFmxObject* Sender);
  void CheckBox6Change(fmx::TFmxObject* Sender);
  void CheckBox7Change(fmx::TFmxObject* Sender);
  void CheckBox8Change(fmx::TFmxObject* Sender);
  void QUVFMXIPEdit1Change(fmx::TFmxObject* Sender);
  void SpinBox1ChangeTracking(fmx::TFmxObject* Sender);
  void QUVFMXToolBarButton1Click(fmx::TFmxObject* Sender);
  void QUVFMXToolBarButton2Click(fmx::TFmxObject* Sender);
  void QUVFMXToolBarButton3Click(fmx::TFmxObject* Sender);
  void QUVFMXToolBarButton4Click(fmx::TFmxObject* Sender);
  void QUVFMXToolBarButton5Click(fmx::TFmxObject* Sender);
  void QUVFMXToolBarButton6Click(fmx::TFmxObject* Sender);
  void QUVFMXToolBarButton7Click(fmx::TFmxObject* Sender);
  void QUVFMXTreeView1BeforeDrawNode(rtl::TObject* Sender, fmx::TCanvas& ACanvas, fmx::TRectF ARect,
                                     TQUVFMXTreeViewVirtualNode* ANode, bool& AAllow, bool& ADefaultDraw);
  // Worker thread.
  void ClientReceivedOutputInformation(rtl::TObject* Sender, const TQUVLoggerOutputInformation& AOutputInformation);
  void QUVLoggerTCPClient1Connected();
  void QUVLoggerTCPClient1Disconnected();

  // Starts the connection task unless one exists.
  void Connect();
  // Ends the connection; the task then ends on its own.
  void CloseClient();
  void ParseParams();
  std::string GetConfigFileName();

  const std::string& Host() const { return FHost; }
  int32_t Port() const { return FPort; }
  bool AutoConnect() const { return FAutoConnect; }
  // Whether a connection task exists.
  bool Connecting();
  // Records received and not yet shown.
  size_t WaitingRecords();
  // Bytes of the records the worker has added and the window has not taken yet.
  size_t WaitingBytes() { return FReceived.Bytes(); }
  // Records dropped since the tree was full.
  int64_t DroppedRecords() const { return FDroppedRecords; }

 protected:
  virtual std::string GetIniSection();
  virtual void WriteValuesToFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection);
  virtual void ReadValuesFromFile(rtl::TCustomIniFile& AIniFile, const std::string& ASection);
  virtual void SaveConfigurationToFile(const std::string& AFile, const std::string& ASection);
  virtual void LoadConfigurationFromFile(const std::string& AFile, const std::string& ASection);

  // Rows the tree takes before further records are dropped: the tree's own limit.
  int64_t FRowLimit = TQUVFMXTreeViewData::MaxNodeCount;
  size_t FPictureBudget = PictureBudget;
  // Received records waiting to be shown, bounded in bytes.
  viewer::TReceivedRecords FReceived;

 private:
  void CreateControls();
  void CreateColumns();
  void CreatePictures();
  TQUVFMXToolBarButton* AddButton(const std::string& AHint, const std::string& ABitmapName);
  fmx::TCheckBox* AddColumnBox(const std::string& AText, bool AChecked, float ATop);
  void SetColumnVisible(int AColumn, fmx::TCheckBox* ABox);
  void SetConnectedState(bool AConnected);

  // Main thread: adds the waiting records for one batch, and queues the next one.
  void DrainRecords();
  void AddRecordRow(const viewer::TReceivedRecord& ARecord);
  // The first of AID, AID + " (2)", ... that no picture has yet.
  std::string FreePictureName(const std::string& AID) const;
  // The rows went (Clear, Disconnect, Open): no parent or previous row, level 0, column 0
  // fitted to the rows left.
  void ForgetRows();
  // Each level draws its expand box one level indent further right: column 0 widens by one
  // indent per level, down to the deepest row, so every box is clear of the texts.
  void FitExpandColumn(int ADeepestLevel);
  // Also drops the records waiting to be shown.
  void ClearRows();
  // Exceptions of handlers and closures: one non-modal message window at a time.
  void ShowError(const std::string& AMessage);

  std::string FHost = "127.0.0.1";
  bool FAutoConnect = false;
  int32_t FPort = 8887;
  // The running connection; guarded by FLock, like the record list.
  std::shared_ptr<rtl::ITask> t;
  std::shared_ptr<TQUVLoggerTCPClient> clt;
  int lvl = 0;
  TQUVFMXTreeViewNode* p = nullptr;
  TQUVFMXTreeViewNode* prevn = nullptr;

  // Levels of p (-1: none) and of prevn, so that no row goes below the tree's depth limit.
  int FParentLevel = -1;
  int FPreviousLevel = -1;
  int FDeepestLevel = 0;
  int64_t FRowCount = 0;
  int64_t FDroppedRecords = 0;
  bool FDropReported = false;

  std::mutex FLock;
  // The records taken from FReceived, shown from FBatchNext on.
  std::deque<viewer::TReceivedRecord> FBatch;
  size_t FBatchNext = 0;

  bool FFillingAddress = false;
  std::unordered_set<std::string> FPictureNames;  // upper-cased, as FindBitmap compares
  size_t FPictureBytes = 0;  // of the received pictures, decoded
  // Closures that may outlive the form (the error window's) reach it through this.
  std::shared_ptr<TForm112*> FSelf = std::make_shared<TForm112*>(this);
  bool FErrorShown = false;
  std::string FPendingError;
  std::function<void(rtl::TObject*, std::exception_ptr)> FPreviousOnException;
};
