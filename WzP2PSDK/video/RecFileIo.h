#pragma once
// Whole-buffer writes and the file size, over the C streams every
// recording-file module uses.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>

namespace wzrec {

inline bool writeAll(FILE *f, const void *p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }

inline bool fileSizeOf(FILE *f, uint64_t &size) {
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(f);
    if (end < 0) return false;
    size = uint64_t(end);
    return true;
}

}  // namespace wzrec
