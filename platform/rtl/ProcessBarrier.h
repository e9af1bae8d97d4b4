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
// ThreadSanitizer does not model this barrier, and is given no annotation for it: the locks
// use it only to decide which side waits (a store then a load on each side), never to order
// what they guard, which release and acquire pairs order, and those it checks. An annotation
// of a happens-before edge here would order threads the locks do not order, and could only hide
// a race. Nor does ThreadSanitizer reorder a store after a load, so it cannot tell whether the
// barrier is there at all.
void ProcessBarrier();

}  // namespace rtl
