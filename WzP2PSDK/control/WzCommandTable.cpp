/*
 * Builds the capability tables at compile time by expanding runs of consecutive command codes into
 * flat arrays, where a code's index is its bit in a device's capability bitmap. A lookup scans the
 * table for the code, then tests that bit. A code missing from the table gives -1, which the bit
 * test answers as false.
 */
#include "WzP2PSDK/control/WzCommandTable.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace {

// A run of consecutive codes; a single code is a run of one.
struct Run {
    uint32_t first, last;
};

// Concatenates every run of every part in order. A final count other than N throws, and writing
// past N is not a constant expression, so a wrong table length fails the build.
template <size_t N>
constexpr std::array<uint32_t, N> expand(std::initializer_list<std::initializer_list<Run>> parts)
{
    std::array<uint32_t, N> out{};
    size_t at = 0;
    for (auto &part : parts)
        for (const Run &r : part)
            for (uint32_t c = r.first; c <= r.last; ++c)
                out[at++] = c;
    if (at != N)
        throw "table length";  // fails the constant evaluation
    return out;
}

// The order of the runs, not the code values, fixes each bit position: 0x1001 is bit 0, 0x1002 bit
// 1 and 0xF001 bit 2. Inserting a run shifts every later position.
constexpr std::initializer_list<Run> kWzRuns = {
    {0x1001, 0x1002}, {0xF001, 0xF002}, {0x3101, 0x3102}, {0x3107, 0x3109}, {0x3110, 0x3110}, {0x410A, 0x410B},
    {0x9106, 0x9106}, {0x411C, 0x411D}, {0x3103, 0x3104}, {0x1011, 0x1012}, {0x3111, 0x3112}, {0x3105, 0x3106},
    {0x3207, 0x3207}, {0x4112, 0x4113}, {0x2001, 0x2001}, {0x2000, 0x2000}, {0x2002, 0x2003}, {0x9105, 0x9105},
    {0x4101, 0x4102}, {0x4106, 0x4107}, {0x4114, 0x4115}, {0x4103, 0x4105}, {0x410C, 0x410C}, {0x8101, 0x8101},
    {0x411E, 0x411E}, {0x8103, 0x8103}, {0x411F, 0x411F}, {0x8104, 0x8107}, {0x4118, 0x4119}, {0x5107, 0x5108},
    {0x5101, 0x5106}, {0x5109, 0x5109}, {0x5110, 0x5110}, {0x4110, 0x4111}, {0x4108, 0x4109}, {0x1000, 0x1000},
    {0x7105, 0x7106}, {0x6101, 0x6108}, {0x9107, 0x9107}, {0x9103, 0x9103}, {0x7107, 0x7108}, {0x7116, 0x7116},
    {0x7117, 0x7117}, {0x7109, 0x7109}, {0x7110, 0x7110}, {0x7114, 0x7114}, {0x7111, 0x7111}, {0x4117, 0x4117},
    {0x7112, 0x7113}, {0x411B, 0x411B}, {0xF005, 0xF005}, {0x9104, 0x9104}, {0x9101, 0x9102}, {0x7101, 0x7102},
    {0x410E, 0x410F}, {0x7103, 0x7104}, {0x410D, 0x410D}, {0x4116, 0x4116}, {0x411A, 0x411A}, {0x4801, 0x4801},
    {0x4121, 0x413B}, {0x413D, 0x413D}, {0x414E, 0x416C}, {0x416E, 0x41AD},
};

constexpr auto kWzCommandTable = expand<227>({kWzRuns});
// The client table appends 0x41AE-0x41C1, which is 20 codes, to the 227 session codes, giving 247.
constexpr auto kCommandTable = expand<247>({kWzRuns, {{0x41AE, 0x41C1}}});

// Keeps the first 195 client codes, then appends 0x4806-0x481D (24 codes) and 0x10000-0x1003B (60
// codes): 195 + 84 = 279.
constexpr std::array<uint32_t, 279> makeLC()
{
    std::array<uint32_t, 279> out{};
    for (size_t i = 0; i < 195; ++i)
        out[i] = kCommandTable[i];
    auto tail = expand<84>({{{0x4806, 0x481D}, {0x10000, 0x1003B}}});
    for (size_t i = 0; i < tail.size(); ++i)
        out[195 + i] = tail[i];
    return out;
}
constexpr auto kCommandTableLC = makeLC();

}  // namespace

std::span<const uint32_t> WzCommandTable() { return kWzCommandTable; }
std::span<const uint32_t> CommandTable() { return kCommandTable; }
std::span<const uint32_t> CommandTableLC() { return kCommandTableLC; }

int WzCommandTablePosition(std::span<const uint32_t> table, uint32_t code)
{
    auto it = std::find(table.begin(), table.end(), code);
    return it == table.end() ? -1 : int(it - table.begin());
}

bool WzCapabilityBit(const uint8_t *bitmap, size_t size, int k)
{
    // k / 8 picks the byte and k % 8 the bit, least significant first. For example, k = 10 tests
    // bit 2 of byte 1.
    if (!bitmap || k < 0 || size_t(k / 8) >= size)
        return false;
    return (bitmap[k / 8] & (1u << (k % 8))) != 0;
}

std::string WzHexString(const uint8_t *bytes, int count)
{
    std::string out;
    if (!bytes || count <= 0)
        return out;
    out.reserve(size_t(count) * 3);
    char pair[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02X ", bytes[i]);
        out += pair;
    }
    return out;
}

void WzCommandFunction::setFunction(const uint8_t *bitmap, size_t size)
{
    // Zeroing first leaves the bits of a shorter reply unset.
    std::memset(s32Function, 0, sizeof s32Function);
    if (bitmap)
        std::memcpy(s32Function, bitmap, std::min(size, sizeof s32Function));
}

bool WzCommandFunction::getCmdFunction(uint32_t code) const
{
    return WzCapabilityBit(s32Function, sizeof s32Function, WzCommandTablePosition(WzCommandTable(), code));
}

void CommandFunction::setFunction(const uint8_t *bitmap, size_t size)
{
    std::memset(s32Function, 0, sizeof s32Function);
    if (bitmap)
        std::memcpy(s32Function, bitmap, std::min(size, sizeof s32Function));
}

bool CommandFunction::getCmdFunction(uint32_t code) const
{
    // Codes beyond the first 195 sit at different positions in the LC table, or are absent from
    // it.
    auto table = isLCDev_ ? CommandTableLC() : CommandTable();
    return WzCapabilityBit(s32Function, sizeof s32Function, WzCommandTablePosition(table, code));
}
