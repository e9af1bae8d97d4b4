#pragma once
// A tree view of 300 x 200 on a form, driven through the form's input operations, with the
// tree's clock under the test's control and a mouse service that reports the last point.
#include <memory>
#include <string>

#include "platform/fmx/PlatformServices.h"
#include "tests/treeview/LayoutTestSupport.h"

namespace treeview::test {

class TFixedMouse : public fmx::IFMXMouseService {
 public:
  fmx::TPointF Pos;
  fmx::TPointF GetMousePos() override { return Pos; }
};

struct TInputTree : TTreeOnForm {
  int64_t Now = 1000;
  std::shared_ptr<TFixedMouse> Mouse = std::make_shared<TFixedMouse>();

  // ARows root nodes "r<i>" over three columns of 100.
  explicit TInputTree(int ARows = 0, TMakeTree AMake = MakeLayoutTree) : TTreeOnForm({100, 100, 100}, AMake) {
    fmx::TPlatformServices::Current().AddPlatformService<fmx::IFMXMouseService>(Mouse);
    Tree->SetBounds(0, 0, 300, 200);
    Tree->SetClock([this] { return Now; });
    Tree->BeginUpdate();
    for (int i = 0; i < ARows; ++i)
      Add(nullptr, {"r" + std::to_string(i), "s" + std::to_string(i), "t" + std::to_string(i)});
    Tree->EndUpdate();
    Tree->SetFocus();
  }
  ~TInputTree() { fmx::TPlatformServices::Current().RemovePlatformService<fmx::IFMXMouseService>(); }

  TQUVFMXTreeViewVirtualNode* Shown(int AIndex) const { return Tree->GetVisibleNode(AIndex); }
  TQUVFMXTreeViewVirtualNode* Root(int AIndex) const { return Tree->Nodes()->GetItem(AIndex)->VirtualNode(); }
  // The middle of a node's text cell (it must be in view).
  fmx::TPointF Cell(TQUVFMXTreeViewVirtualNode* ANode, int AColumn) const {
    const fmx::TRectF& r = ANode->TextRects().at(static_cast<size_t>(AColumn));
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  void Press(fmx::TPointF P, fmx::TShiftState AShift = {}, fmx::TMouseButton AButton = fmx::TMouseButton::mbLeft) {
    Mouse->Pos = Tree->LocalToScreen(P);
    Form.MouseDown(AButton, AShift, P.X, P.Y);
  }
  void Move(fmx::TPointF P) { Form.MouseMove({}, P.X, P.Y); }
  void Release(fmx::TPointF P, fmx::TShiftState AShift = {}, fmx::TMouseButton AButton = fmx::TMouseButton::mbLeft) {
    Form.MouseUp(AButton, AShift, P.X, P.Y);
  }
  void Click(fmx::TPointF P, fmx::TShiftState AShift = {}) {
    Press(P, AShift);
    Release(P, AShift);
  }
  void DoubleClick(fmx::TPointF P) {
    Click(P);
    fmx::TShiftState shift{fmx::ssDouble};
    Press(P, shift);
    Release(P);
  }
  // 50 px up in 100 ms from (150, 150): a fling of 75 px.
  void Fling() {
    Press({150, 150});
    Now += 100;
    Move({150, 100});
    Release({150, 100});
  }
  // A key press and release as the window delivers them: the key code, its character, the release.
  void Key(uint16_t AKey, fmx::TShiftState AShift = {}, char32_t AChar = 0) {
    uint16_t key = AKey;
    char32_t none = 0;
    Form.KeyDown(key, none, AShift);
    if (key != 0 && AChar != 0) {
      uint16_t zero = 0;
      char32_t c = AChar;
      Form.KeyDown(zero, c, AShift);
    }
    key = AKey;
    char32_t c = AChar;
    Form.KeyUp(key, c, AShift);
  }
  void Type(const std::string& AText) {
    for (char ch : AText) {
      uint16_t zero = 0;
      char32_t c = static_cast<unsigned char>(ch);
      Form.KeyDown(zero, c, {});
    }
  }
  std::string Selection() const {
    std::string s;
    for (int i = 0; i < Tree->SelectedVirtualNodeCount(); ++i) {
      TQUVFMXTreeViewVirtualNode* n = Tree->SelectedVirtualNodes(i);
      s += (s.empty() ? "" : ",") + (n->Node() ? n->Node()->GetText(0) : std::to_string(n->Row()));
    }
    return s;
  }
  std::string Focused() const {
    TQUVFMXTreeViewNode* n = Tree->FocusedNode();
    return n ? n->GetText(0) : "-";
  }
  // Runs the animation as the timer would, at most AMaxTicks ticks; the ticks it ran.
  int RunAnimation(int AMaxTicks = 100000) {
    int ticks = 0;
    while (Tree->AnimateTimer()->Enabled() && ticks < AMaxTicks) {
      Tree->Animate();
      ++ticks;
    }
    return ticks;
  }
};

}  // namespace treeview::test
