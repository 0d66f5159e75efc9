/*
 * Picks the key-frame index entry for a seek. seekEntry sends a target before the last entry's
 * time into findKeyFrame's halving search, which starts at the middle. timeAt reads any position
 * outside the table as time 0.
 */
#include "WzP2PSDK/video/RecIndex.h"

namespace wzrec {

namespace {

// Entries beyond the table read as unused (zero), as the fixed-size table
// of the file does.
int64_t timeAt(const std::vector<KeyIndexEntry> &index, int i) {
    return i >= 0 && size_t(i) < index.size() ? index[size_t(i)].time : 0;
}

}  // namespace

// Below the target, a moves forward by half of b − a; at or above it, a halves toward 0. With
// times 0, 2000, 4000, 6000, 8000, target 5000, a = 2, b = 5: h = 1, f = 3, and 8000 is not below
// 5000, so the result is 3, the neighbour at 6000.
int findKeyFrame(const std::vector<KeyIndexEntry> &index, int64_t target, int a, int b) {
    for (;;) {
        const int64_t ta = timeAt(index, a);
        if (ta == target) return a;
        if (ta < target) {
            const int h = (b - a) / 2, f = a + h;
            if (f == b || f == b - 1) return b - 1;
            if (h == 2) {
                if (timeAt(index, f + 1) < target) return f + 1;
                if (timeAt(index, f - 1) < target) return f;
                return f - 1;
            }
            if (h == 1) return timeAt(index, f + 1) < target ? f + 1 : f;
            a = f;
            continue;
        }
        const int f = a / 2;
        if (a >= -1 && a <= 1) return 0;
        if (a == f + 2) {
            if (timeAt(index, f) < target) return f + 1;
            b = a;
            a = f;
            continue;
        }
        if (a == f + 1) return timeAt(index, f) > target ? f - 1 : a;
        b = a;
        a = f;
    }
}

// A target at or past the last entry's time gives the last entry. The search result is clamped to
// [0, entries − 1].
int seekEntry(const std::vector<KeyIndexEntry> &index, int entries, int64_t target) {
    if (entries <= 0) return -1;
    if (timeAt(index, entries - 1) > target) {
        int i = findKeyFrame(index, target, entries / 2, entries);
        if (i < 0) i = 0;
        if (i > entries - 1) i = entries - 1;
        return i;
    }
    return entries - 1;
}

}  // namespace wzrec
