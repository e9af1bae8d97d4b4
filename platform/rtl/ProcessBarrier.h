#pragma once
// A memory barrier on every thread of the process (membarrier): the frequent side of a lock can
// then order its plain stores and loads without a locked instruction, and the rare side pays
// for both with one system call.
namespace rtl {

// Whether the system has the barrier; the first call registers the process for it.
bool HasProcessBarrier();

// Every thread that runs meanwhile passes a full memory barrier: its stores made before are seen
// by the caller afterwards, and its loads after see what the caller stored before. Only where
// HasProcessBarrier.
void ProcessBarrier();

}  // namespace rtl
