#pragma once

// The memory set-up of an ocrtool process.

namespace ocrtool {

// Sets the process's heap up for the work on one picture: blocks of up to
// 32 MB come from the heap rather than from fresh mappings of their own, a
// freed block stays in the heap for the next one, and the heap's first
// stretch is advised huge pages. A word pick binarises and searches a
// window two or three times, each time in fresh blocks of a few hundred
// kilobytes to 2 MB; from fresh mappings each 4 KB of them costs a page
// fault when first written (on a virtual machine 20 to 40 us, a large part
// of a pick's time). Where huge pages are not to be had the advice does
// nothing and the heap is an ordinary one.
void PrepareWorkHeap();

// Ends the process once a command is done, its output flushed: the heap, the
// mapped data files and the engine's tables go back to the kernel with the
// process rather than one destructor at a time (a few milliseconds of a word
// pick). A build with the leak checker returns instead, so the check runs.
void LeaveProcess(int status);

}  // namespace ocrtool
