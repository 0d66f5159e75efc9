#pragma once
// Deployment data of the wake-up exchange: the two values the stack and the
// wake-up servers of one deployment must share, which the protocol leaves
// open. They are this project's own; a real deployment replaces them
// (WakeUpDeployment_Set, or a key=value file read at start with
// WakeUpDeployment_LoadFile) before the first low-power connect.
//
//  - the request time: seconds * timeScale + microseconds / usecDivisor,
//    kept to 32 bits (by default milliseconds of the wall clock);
//  - the token: the 31 characters of the Base64 text of "UID:sec:usec"
//    from tokenOffset on (zero bytes where the text is shorter).
#include <cstdint>
#include <string>

struct WakeUpDeployment {
    uint32_t timeScale = 1000;
    uint32_t usecDivisor = 1000;  // 1 .. 1000000
    int tokenOffset = 0;          // 0 .. 16
};

constexpr int WAKEUP_TOKEN_SIZE = 31;

// The values in force (the built-in ones until replaced).
WakeUpDeployment WakeUpDeployment_Get();
// Replaces the values; -1 (nothing changed) when one is out of range.
int WakeUpDeployment_Set(const WakeUpDeployment &values);
// Reads "key = value" lines (time_scale, usec_divisor, token_offset; a line
// starting with "#" is a comment) over the values in force and sets them.
// 0, or -1 when the file cannot be read or a line is malformed (nothing
// changed then).
int WakeUpDeployment_LoadFile(const char *path);

// The request time of a time of day under the values in force.
uint32_t WakeUp_RequestTime(int64_t sec, int64_t usec);
// The token's 31 characters taken from a Base64 text under the values in
// force, written to out (exactly 31 bytes, zero where the text ends).
void WakeUp_TokenRun(const std::string &base64, char out[WAKEUP_TOKEN_SIZE]);
