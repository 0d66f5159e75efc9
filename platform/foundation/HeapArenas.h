#pragma once
// Caps the C library's heap arenas for a process that runs many threads.
//
// glibc gives threads that contend for the heap arenas of their own, up to
// eight per core, and each arena keeps its freed memory for reuse. With
// dozens of live cameras (several worker threads each) that is a few MiB of
// resident memory per camera held in arenas that are mostly idle. Four
// arenas cost nothing measurable in CPU or latency at 36 cameras and keep
// the memory of each camera past the 16th near 4.7 MiB instead of 5.
//
// Call once at the top of main, before any thread starts. A limit the user
// set through GLIBC_TUNABLES (glibc.malloc.arena_max) is left as it is.
namespace wz {
inline constexpr int kHeapArenas = 4;
void limitHeapArenas();
}  // namespace wz
