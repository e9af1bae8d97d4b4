// The list box paints only the rows in view: one paint and one scroll step (a wheel notch
// and the paint after it) cost the same at 1,000 and at 1,000,000 items.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/InterleavedRuns.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/ListBox.h"

namespace {

// Builds a 300 by 400 form filled by a list of ACount rows, then scrolls the viewport to the
// middle row; for 1,000 items that is row 500 times the row height, which leaves room to scroll
// either way.
struct TListFixture {
  explicit TListFixture(int ACount) : Form(nullptr), Bitmap(300, 400) {
    Form.SetBounds(0, 0, 300, 400);
    List = new fmx::TListBox(&Form);
    List->SetAlign(fmx::TAlignLayout::Client);
    Form.AddObject(List);
    List->BeginUpdate();
    for (int i = 0; i < ACount; ++i) List->AddItem("Entry number " + std::to_string(i));
    List->EndUpdate();
    List->SetViewportPosition(List->ItemHeight() * float(ACount / 2));
  }
  // Paints the whole form into the bitmap inside one scene.
  void Paint() {
    Bitmap.Canvas().BeginScene();
    Form.PaintTo(Bitmap.Canvas());
    Bitmap.Canvas().EndScene();
  }
  fmx::TForm Form;
  fmx::TBitmap Bitmap;
  fmx::TListBox* List;
};

void ListBox_Paint(benchmark::State& AState) {
  TListFixture f(int(AState.range(0)));
  for (auto _ : AState) f.Paint();
}

void ListBox_ScrollStep(benchmark::State& AState) {
  TListFixture f(int(AState.range(0)));
  // The sign flips after each notch, so every step undoes the last and the viewport stays near the
  // middle for any number of iterations.
  int direction = -120;
  for (auto _ : AState) {
    bool handled = false;
    // Moves the pointer inside the list, which fills the form, before the wheel notch.
    f.Form.MouseMove({}, 50, 50);
    f.Form.MouseWheel({}, direction, handled);
    direction = -direction;
    f.Paint();
  }
}

#define QUV_COMPARED_BENCHMARK(F) \
  BENCHMARK(F)->Arg(1000)->Arg(1000000)->Repetitions(25)->MinTime(0.05)->ReportAggregatesOnly(true)
QUV_COMPARED_BENCHMARK(ListBox_Paint);
QUV_COMPARED_BENCHMARK(ListBox_ScrollStep);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps any value already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QT_STYLE_OVERRIDE", "Fusion", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
