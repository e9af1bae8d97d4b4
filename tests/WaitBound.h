#pragma once
// How long a test waits for something that is bound to happen: long enough for a machine with
// several times more runnable threads than cores, under the sanitizers; short enough that a hang
// fails its test instead of the whole run. A test never waits this long unless it fails.
#include <chrono>

namespace quv::test {

inline constexpr std::chrono::seconds Bound{60};
inline constexpr int BoundMs = int(std::chrono::milliseconds(Bound).count());

}  // namespace quv::test
