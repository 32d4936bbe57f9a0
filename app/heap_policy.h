// How the program's heap hands memory back and forth between its threads.
#pragma once

namespace tovik {

// One heap for all threads, which keeps what a long list's answer freed
// for the next: call first thing in main, before any thread starts.
//
// The window, the call workers and the kept list's writer pass large
// buffers to one another (an answer, its parse, the records, the kept
// text). With a heap per thread, and each large block given back to the
// system when freed, every reload of a long list faulted in its memory
// afresh, and one thread's freed pages could not serve another's.
void UseOneHeapForAllThreads();

}  // namespace tovik
