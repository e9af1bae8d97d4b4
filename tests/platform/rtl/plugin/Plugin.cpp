// A shared library with resources of its own, linked into the test suite.
#include "platform/rtl/Resources.h"

extern "C" bool PluginFindsResource(const char* AName) { return rtl::FindRCData(AName) != nullptr; }
