#pragma once
// The clipboard service: plain text on the system clipboard.
#include <string>

namespace fmx {

class TClipboardService {
 public:
  static bool HasText();
  static std::string GetText();
  static void SetText(const std::string& AText);
};

}  // namespace fmx
