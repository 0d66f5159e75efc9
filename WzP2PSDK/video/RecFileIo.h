#pragma once
// Whole-buffer writes and the file size, over the C streams every
// recording-file module uses, and the steps the recording writers share.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <mutex>

namespace wzrec {

inline bool writeAll(FILE *f, const void *p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }

inline bool fileSizeOf(FILE *f, uint64_t &size) {
    if (fseeko(f, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(f);
    if (end < 0) return false;
    size = uint64_t(end);
    return true;
}

// A file header that does not go in closes the file again, so a failed
// start leaves no half-written file open.
inline bool writeHeaderOrClose(FILE *&f, const void *p, size_t n) {
    if (writeAll(f, p, n)) return true;
    std::fclose(f);
    f = nullptr;
    return false;
}

// After a failed record write: back to the end of the last whole record, so
// the next one replaces the broken one.
inline void rewindToRecordEnd(FILE *f, uint32_t pos) {
    std::clearerr(f);
    fseeko(f, off_t(pos), SEEK_SET);
}

// The readers and writers below hold `file`; writers also `pos` and `lock`.
template <class Writer>
uint32_t writerPos(Writer *w) {
    if (!w) return 0;
    std::lock_guard<std::mutex> g(w->lock);
    return w->pos;
}

// Closes a reader's file, if open, and frees it.
template <class Reader>
int destroyReader(Reader *r, int errHandle) {
    if (!r) return errHandle;
    if (r->file) std::fclose(r->file);
    delete r;
    return 0;
}

// Ends a writer that is still open, then frees it; the end's result stands.
template <class Writer, class EndWriting>
int destroyWriter(Writer *w, int errArg, EndWriting endWriting) {
    if (!w) return errArg;
    bool open;
    {
        std::lock_guard<std::mutex> g(w->lock);
        open = w->file != nullptr;
    }
    const int rc = open ? endWriting(w) : 0;
    delete w;
    return rc;
}

}  // namespace wzrec
