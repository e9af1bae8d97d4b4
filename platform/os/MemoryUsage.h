#pragma once
// Memory the process uses, as one number that follows its heap.
#include <cstdint>

namespace os {

// Bytes of anonymous memory resident in RAM (RSS minus file-backed and shared pages, from
// /proc/self/statm): the heap, thread stacks and anonymous mappings the program touched.
// 0 when the figure cannot be read. About 2 us per call, independent of the heap's state.
uint64_t GetMemoryUsage();

}  // namespace os
