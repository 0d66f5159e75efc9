#pragma once
// Deployment data of the quality-of-service steps: the seventeen bit-rate
// tables the lower and higher steps pick their entries from. The first and
// last entry of every table, and T1 and T5 whole, are what the cameras are
// known to handle; the entries in between are our own choice, kept to the
// same shape. A real deployment replaces the set through
// WZ_QosDeployment_Set at start, before any live view runs.
#include <array>
#include <cstdint>
#include <vector>

struct QosEntry {
    uint32_t bitRate;    // kbit/s
    uint32_t frameRate;  // frames per second
    uint32_t level;      // 1 to 4
    uint32_t fourth;     // as a rule two or four times the frame rate
};

struct QosTable {
    std::vector<QosEntry> entries;  // ascending bit rate
};

struct QosDeployment {
    std::array<QosTable, 17> tables;  // T1 to T17 at indices 0 to 16
};

// The values in force.
const QosDeployment &WZ_QosDeployment();

// Replaces the values in force. Returns 0, or -1 when a table is empty, its
// bit rates do not rise from entry to entry or its frame rate falls as the
// bit rate rises, or an entry has a frame rate or level of 0; the old values
// then stay.
int WZ_QosDeployment_Set(const QosDeployment &d);
