#pragma once
// How the program's memory is handed out: the one place where the allocator is told anything.

namespace sosu::platform {

/// Has the C library's allocator keep blocks of up to half a mebibyte (a listing's line and bit
/// slots) in its heaps rather than each in a mapping of its own: every mapping made or unmade
/// stops the page faults of all the other threads meanwhile, and the slots come and go with
/// each listing. Called once at the start, before any thread.
void keep_slots_in_the_heap();

}  // namespace sosu::platform
