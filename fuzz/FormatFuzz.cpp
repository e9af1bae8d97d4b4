// Format, FormatFloat, FormatDateTime and StrToDateTime on texts from the input: errors are
// the conversion error, texts stay bounded, and a date-time text written in the default form
// reads back to the same second.
#include <cmath>
#include <cstring>

#include "fuzz/FuzzSupport.h"
#include "platform/rtl/DateTimeFormat.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize) {
  if (ASize < 9) return 0;
  double number;
  std::memcpy(&number, AData + 1, sizeof(number));
  const std::string_view text = AsText(AData + 9, ASize - 9);
  // A width or precision in the text may not make a text of unbounded size.
  const size_t bound = 64 * 1024 + 64 * text.size();
  try {
    switch (AData[0] % 4) {
      case 0:
        FUZZ_CHECK(rtl::Format(text, {std::fabs(number) < 1e18 ? int64_t(number) : int64_t(-1), number,
                                      std::string("abc")})
                       .size() < bound);
        break;
      case 1: FUZZ_CHECK(rtl::FormatFloat(text, number).size() < bound); break;
      case 2:
        if (std::isfinite(number) && std::fabs(number) < 3e6)
          FUZZ_CHECK(rtl::FormatDateTime(text, rtl::TDateTime(number)).size() < bound);
        break;
      case 3:
        if (const auto value = rtl::TryStrToDateTime(text)) {
          const std::string again = rtl::FormatDateTime("c", *value);
          const auto back = rtl::TryStrToDateTime(again);
          FUZZ_CHECK(back && std::fabs(back->Value - value->Value) * 86400 < 1);
        }
        break;
    }
  } catch (const rtl::EConvertError&) {
  }
  return 0;
}
