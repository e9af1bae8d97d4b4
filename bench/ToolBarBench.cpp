// The font name picker's list: a frame of the open drop-down costs the same with 5,000 font
// items as with 50 (only the rows in view are painted), and filling the list grows linearly.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/InterleavedRuns.h"
#include "controls/FMX.QUVBaseControl.h"
#include "controls/FMX.QUVToolBarPickers.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/ListBox.h"
#include "platform/fmx/Popup.h"

namespace {

// AList filled as the picker fills it: every item in its own family, the system's families
// repeated up to ACount items.
void Fill(fmx::TListBox& AList, int ACount) {
  static const std::vector<std::string> families = [] {
    std::vector<std::string> list;
    GetFonts(list);
    if (list.empty()) list.push_back("DejaVu Sans");
    return list;
  }();
  AList.BeginUpdate();
  AList.Clear();
  for (int i = 0; i < ACount; ++i) {
    const std::string& family = families[size_t(i) % families.size()];
    AList.AddItem(family)->Font().SetFamily(family);
  }
  AList.EndUpdate();
}

struct TOpenList {
  explicit TOpenList(int ACount) : Form(nullptr) {
    Form.SetBounds(0, 0, 300, 100);
    Picker = new TQUVFMXToolBarFontNamePicker(&Form);
    Form.AddObject(Picker);
    Fill(*Picker->ListBox(), ACount);
    Picker->ListBox()->SetViewportPosition(Picker->ListBox()->ItemHeight() * float(ACount / 2));
    Picker->DropDown();
    fmx::TCustomForm& popup = *Picker->GetPopupControl()->PopupForm();
    Frame = std::make_unique<fmx::TBitmap>(popup.Width(), popup.Height());
  }
  void Paint() {
    Frame->Canvas().BeginScene();
    Picker->GetPopupControl()->PopupForm()->PaintTo(Frame->Canvas());
    Frame->Canvas().EndScene();
  }
  fmx::TForm Form;
  TQUVFMXToolBarFontNamePicker* Picker;
  std::unique_ptr<fmx::TBitmap> Frame;
};

void FontList_OpenFrame(benchmark::State& AState) {
  TOpenList list(int(AState.range(0)));
  for (auto _ : AState) list.Paint();
}

void FontList_Fill(benchmark::State& AState) {
  fmx::TListBox list(nullptr);
  for (auto _ : AState) Fill(list, int(AState.range(0)));
  AState.SetItemsProcessed(AState.iterations() * AState.range(0));
}

BENCHMARK(FontList_OpenFrame)->Arg(50)->Arg(5000)->Repetitions(25)->MinTime(0.05)->ReportAggregatesOnly(true);
BENCHMARK(FontList_Fill)->Arg(500)->Arg(5000)->Arg(50000)->Repetitions(15)->MinTime(0.05)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_STYLE_OVERRIDE", "Fusion", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
