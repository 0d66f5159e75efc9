#pragma once
// The key-frame index of the cameras' raw-stream and AVI recordings: up to
// 25000 entries of {file offset, time in ms}, and the search both readers
// use to pick the key frame for a seek.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wzrec {

constexpr int kKeyIndexEntries = 25000;

struct KeyIndexEntry {
    uint32_t offset = 0;
    uint32_t time = 0;  // ms
};

// Findloc: a halving search over the times of the first b entries, started
// at a = b / 2 by the readers. It lands on the last key frame at or before
// the target or on one of its neighbours, exactly as the cameras' own
// players do, so that a seek shows the same picture everywhere.
int findKeyFrame(const std::vector<KeyIndexEntry> &index, int64_t target, int a, int b);

// Where a seek to `target` ms goes: the entry findKeyFrame picks while the
// last entry lies beyond the target, else the last entry; -1 for an empty index.
int seekEntry(const std::vector<KeyIndexEntry> &index, int entries, int64_t target);

}  // namespace wzrec
