// The tree view's ".tcplog" loader on a damaged file (the first byte gives the column count,
// 1 to 8): the load ends with the load error or reads every line, never more nodes than lines;
// what the tree then saves, with its cells or as text only, loads into another tree, which
// saves the same bytes. Inputs are up to 32 KiB (tcplog.options), so that a file goes past the
// deepest level (a line per level, indented one more each, some 5 KiB) and holds pictures.
#include <QGuiApplication>

#include <memory>

#include "fuzz/FuzzSupport.h"
#include "treeview/FMX.QUVTreeView.h"

namespace {

// The viewer's tree view, without a form.
std::unique_ptr<TQUVFMXTreeView> Tree(int AColumns) {
  auto tree = std::make_unique<TQUVFMXTreeView>(nullptr);
  tree->BeginUpdate(false);
  for (int i = 0; i < AColumns; ++i) tree->Columns()->Add();
  tree->EndUpdate();
  return tree;
}

std::string Saved(TQUVFMXTreeViewData& ATree, bool ATextOnly) {
  rtl::TStringStream stream;
  ATree.SaveToStream(&stream, ATextOnly);
  return stream.DataString();
}

size_t NodeCount(TQUVFMXTreeViewData& ATree) {
  size_t count = 0;
  for (TQUVFMXTreeViewNode* node = ATree.GetFirstRootNode(); node; node = ATree.GetNextNode(node)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* AArgc, char*** AArgv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication application(*AArgc, *AArgv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize == 0) return 0;
  const int columns = AData[0] % 8 + 1;
  const std::string_view file = AsText(AData + 1, ASize - 1);
  auto tree = Tree(columns);
  rtl::TStringStream input(file);
  try {
    tree->LoadFromStream(&input);
  } catch (const EQUVFMXTreeViewLoadError&) {
  }
  size_t lines = 0;
  for (char c : file) lines += c == '\n' || c == '\r';
  FUZZ_CHECK(NodeCount(*tree) <= lines + 1);
  for (const bool textOnly : {false, true}) {
    const std::string saved = Saved(*tree, textOnly);
    auto again = Tree(columns);
    rtl::TStringStream stream(saved);
    again->LoadFromStream(&stream);
    FUZZ_CHECK(Saved(*again, textOnly) == saved);
  }
  return 0;
}
