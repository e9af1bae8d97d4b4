/*
 * Looks up or adds named style resources under a style tree's root, and turns each style hand-over
 * that the recording control receives into one text line in its Calls, so tests compare the
 * sequence as plain strings.
 */
#include "tests/controls/StyleTestSupport.h"

#include "platform/rtl/Strings.h"
#include "tests/platform/fmx/FmxTestSupport.h"

namespace kit::test {

fmx::TFmxObject* TStyleTree::Resource(const std::string& AName) {
  // A resource already found under that name is returned as it is; only otherwise is a plain
  // object added under Root.
  if (fmx::TFmxObject* found = Root->FindStyleResource(AName)) return found;
  return AddStyleChild<fmx::TFmxObject>(*Root, AName);
}

void TRecordingControl::Record(const std::string& AName, const fmx::TBrush& ABrush) {
  std::string entry = AName + " " + fmx::test::Hex(ABrush.Color());
  // Only stroke brushes add a thickness, cut to an int, so a 1.5 thickness is recorded as 1.
  if (auto* stroke = dynamic_cast<const fmx::TStrokeBrush*>(&ABrush))
    entry += " " + rtl::IntToStr(int(stroke->Thickness()));
  Calls.push_back(entry);
}

void TRecordingControl::ApplyTextColor(fmx::TAlphaColor A) {
  Calls.push_back("TextColor " + fmx::test::Hex(A));
}

void TRecordingControl::ApplyTextFont(const fmx::TFont& A) {
  Calls.push_back("TextFont " + rtl::IntToStr(int(A.Size())));
}

}  // namespace kit::test
