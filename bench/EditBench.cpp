// The kit's edit measures a long text again only where it changed and draws only its visible
// part: a paste of 1,000,000 characters, and one key or caret move with the repaint after it
// at the end and in the middle of 100,000 characters; each checks that its work landed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/InterleavedRuns.h"
#include "controls/FMX.QUVCustomEdit.h"
#include "platform/fmx/Bitmap.h"
#include "platform/fmx/Canvas.h"
#include "platform/fmx/Forms.h"
#include "platform/fmx/PlatformServices.h"

namespace {

using namespace fmx;

// Pastes come from Text, and HasText always answers true.
class TBenchClipboard : public IFMXClipboardService {
 public:
  bool HasText() override { return true; }
  std::string GetText() override { return Text; }
  void SetText(const std::string& AText) override { Text = AText; }
  std::string Text;
};

// Letters cycle from a to z and every seventh character is a space, so the text starts "abcdef h"
// and has words to break at.
std::string LongText(int ALength) {
  std::string s;
  s.reserve(size_t(ALength));
  for (int i = 0; i < ALength; ++i) s += (i % 7 == 6) ? ' ' : char('a' + i % 26);
  return s;
}

// The edit gets focus so that the form's key events reach it. The constructor paints once, so the
// first draw is not part of any timed key.
struct TEditFixture {
  TEditFixture() : Form(nullptr), Bitmap(300, 60) {
    Form.SetBounds(0, 0, 300, 60);
    Edit = new TQUVFMXCustomEdit(&Form);
    Edit->SetBounds(10, 10, 280, 22);
    Form.AddObject(Edit);
    Edit->SetFocus();
    Paint();
  }
  void Paint() {
    Bitmap.Canvas().BeginScene();
    Form.PaintTo(Bitmap.Canvas());
    Bitmap.Canvas().EndScene();
  }
  // Each key is followed by a full repaint, and both fall inside the timed loop.
  void Key(uint16_t AKey, char32_t AChar, TShiftState AShift = {}) {
    Form.KeyDown(AKey, AChar, AShift);
    Paint();
  }
  TForm Form;
  TBitmap Bitmap;
  TQUVFMXCustomEdit* Edit;
};

void Edit_Paste1M(benchmark::State& AState) {
  auto clip = std::make_shared<TBenchClipboard>();
  clip->Text = LongText(1000000);
  // Registering the stub makes Ctrl+V read its 1,000,000 characters. It is removed again at the
  // end.
  TPlatformServices::Current().AddPlatformService<IFMXClipboardService>(clip);
  TEditFixture f;
  for (auto _ : AState) {
    // Emptying the edit first makes every round paste the whole text anew.
    f.Edit->SetText("");
    f.Key(vk::KeyA + ('V' - 'A'), 0, {ssCtrl});
  }
  if (f.Edit->Text().size() != clip->Text.size()) AState.SkipWithError("the paste did not land");
  TPlatformServices::Current().RemovePlatformService<IFMXClipboardService>();
}

// Range 0: the caret at the end; 1: in the middle.
void Edit_TypeKey100k(benchmark::State& AState) {
  TEditFixture f;
  f.Edit->SetText(LongText(100000));
  // Argument 0 puts the caret at the end (100000), argument 1 in the middle (50000).
  f.Edit->SetCaretPosition(AState.range(0) ? 50000 : 100000);
  int64_t changes = 0;
  f.Edit->OnChangeTracking = [&](TFmxObject*) { ++changes; };
  // Typing x and then Backspace alternately keeps the text at about 100,000 characters and the
  // caret near its start.
  bool type = true;
  for (auto _ : AState) {
    if (type) f.Key(0, U'x');
    else f.Key(vk::Back, 0);
    type = !type;
  }
  // One change is expected per key, and there is one key per round.
  if (changes != AState.iterations()) AState.SkipWithError("a key did not reach the edit");
}

void Edit_CaretMove100k(benchmark::State& AState) {
  TEditFixture f;
  f.Edit->SetText(LongText(100000));
  f.Edit->SetCaretPosition(AState.range(0) ? 50000 : 100000);
  const int start = f.Edit->CaretPosition();
  // Left then Right alternately keeps the caret within one place of start.
  bool left = true, moved = false;
  for (auto _ : AState) {
    f.Key(left ? vk::Left : vk::Right, 0);
    moved = moved || f.Edit->CaretPosition() != start;
    left = !left;
  }
  if (!moved) AState.SkipWithError("the caret did not move");
}

#define QUV_EDIT_BENCHMARK(F) \
  BENCHMARK(F)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)
QUV_EDIT_BENCHMARK(Edit_Paste1M)->Iterations(2);
QUV_EDIT_BENCHMARK(Edit_TypeKey100k)->Arg(0)->Arg(1)->MinTime(0.2);
QUV_EDIT_BENCHMARK(Edit_CaretMove100k)->Arg(0)->Arg(1)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps any QT_QPA_PLATFORM already set; otherwise the offscreen platform is
  // used.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return RunInterleavedBenchmarks(argc, argv);
}
