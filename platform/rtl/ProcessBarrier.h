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
//
// ThreadSanitizer does not model this barrier, and it is given no annotation for it on purpose.
// The locks use the barrier only to decide which side waits (each side stores its word, then
// loads the other's); what they guard is ordered by release and acquire pairs, which
// ThreadSanitizer checks. A happens-before edge annotated here would order threads that the
// locks do not order, and so could hide a race. (Nor does ThreadSanitizer let a load pass an
// earlier store, so it cannot tell whether the barrier is there at all: that part rests on the
// argument written beside the locks.)
void ProcessBarrier();

}  // namespace rtl
