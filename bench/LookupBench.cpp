// The typed edit's lookup list over a display list of 100,000 entries: one keystroke (filter,
// fill, sort, width, open) for a prefix that 10,000 entries match and for one that 100 match,
// and one frame of the open list (only the rows in view are painted).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "bench/InterleavedRuns.h"
#include "controls/FMX.QUVEdit.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"

namespace {

using namespace fmx;

struct TLookupFixture {
  TLookupFixture() : Form(nullptr) {
    Form.SetBounds(0, 0, 300, 60);
    Edit = new TQUVFMXEdit(&Form);
    Edit->SetBounds(10, 10, 280, 22);
    Form.AddObject(Edit);
    Edit->Lookup().SetEnabled(true);
    // "k00000" to "k99999": "k1" starts 10,000 of them, "k123" 100.
    auto& list = Edit->Lookup().DisplayList();
    for (int i = 0; i < 100000; ++i) {
      std::string n = std::to_string(i);
      list.Add("k" + std::string(5 - n.size(), '0') + n);
    }
    Edit->SetFocus();
  }
  // The prefix's last character typed after the rest.
  void Keystroke(const std::string& APrefix) {
    Edit->SetText(APrefix.substr(0, APrefix.size() - 1));
    Edit->GoToTextEnd();
    uint16_t key = 0;
    char32_t c = char32_t(APrefix.back());
    Form.KeyDown(key, c, {});
  }
  TForm Form;
  TQUVFMXEdit* Edit;
};

const char* PrefixOf(int64_t ARange) { return ARange == 10000 ? "k1" : "k123"; }

// Range: the number of matching entries.
void Lookup_Keystroke100k(benchmark::State& AState) {
  TLookupFixture f;
  const std::string prefix = PrefixOf(AState.range(0));
  for (auto _ : AState) f.Keystroke(prefix);
  if (f.Edit->LookupListbox()->Count() != AState.range(0)) AState.SkipWithError("wrong number of matches");
}

void Lookup_PaintOpenList(benchmark::State& AState) {
  TLookupFixture f;
  f.Keystroke(PrefixOf(AState.range(0)));
  TCustomForm& list = *f.Edit->LookupList()->PopupForm();
  TBitmap bitmap(int(list.Width()), int(list.Height()));
  for (auto _ : AState) {
    bitmap.Canvas().BeginScene();
    list.PaintTo(bitmap.Canvas());
    bitmap.Canvas().EndScene();
  }
  AState.counters["rows_painted"] =
      double(f.Edit->LookupListbox()->LastPaintedIndex() - f.Edit->LookupListbox()->FirstPaintedIndex());
}

#define QUV_LOOKUP_BENCHMARK(F) \
  BENCHMARK(F)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->Arg(10000)->Arg(100)
QUV_LOOKUP_BENCHMARK(Lookup_Keystroke100k)->MinTime(0.5);
QUV_LOOKUP_BENCHMARK(Lookup_PaintOpenList)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
