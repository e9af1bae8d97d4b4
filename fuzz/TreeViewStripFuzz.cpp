// The tree view's mark-up strip: it never grows a text by more than its line breaks, and a
// text without "<" comes back unchanged.
#include "fuzz/FuzzSupport.h"
#include "treeview/FMX.QUVTreeViewDataItems.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  const std::string text(AsText(AData, ASize));
  const std::string stripped = HTMLStrip(text);
  FUZZ_CHECK(stripped.size() <= text.size());
  if (text.find('<') == std::string::npos) FUZZ_CHECK(stripped == text);
  return 0;
}
