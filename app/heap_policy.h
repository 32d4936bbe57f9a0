// How the program's heap hands memory back and forth between its threads.
#pragma once

namespace tovik {

// One heap for all threads, which keeps what a long list's answer freed
// for the next: call first thing in main, before any thread starts.
//
// The window, the call workers and the kept list's writer pass large
// buffers to one another (an answer, its parse, the records, the kept
// text). With glibc's defaults, a heap per thread, large blocks in
// mappings of their own and the free top of each heap given back, every
// reload of a long list faulted in its memory afresh, and one thread's
// freed pages could not serve another's. The cost: the threads share one
// heap's lock, and up to 8 MB freed at its top stay with the program.
void UseOneHeapForAllThreads();

}  // namespace tovik
