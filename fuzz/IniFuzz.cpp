// The INI reader: a text saved and read again means the same, and saving is then stable.
#include "fuzz/FuzzSupport.h"
#include "platform/rtl/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  rtl::TMemIniFile first("");
  first.SetText(AsText(AData, ASize));
  const std::string saved = first.GetText();
  rtl::TMemIniFile second("");
  second.SetText(saved);
  FUZZ_CHECK(second.ReadSections() == first.ReadSections());
  for (const std::string& section : first.ReadSections())
    FUZZ_CHECK(second.ReadSectionValues(section) == first.ReadSectionValues(section));
  FUZZ_CHECK(second.GetText() == saved);
  return 0;
}
