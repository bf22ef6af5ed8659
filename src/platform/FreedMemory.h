#pragma once

namespace corvat {

// Hands the memory the process has freed back to the system, where the allocator keeps it for
// reuse otherwise: after a large piece of work (a full-list merge) whose temporaries were spread
// over the heap and the worker threads' heaps. Costs a walk over the free blocks.
void returnFreedMemory();

}  // namespace corvat
