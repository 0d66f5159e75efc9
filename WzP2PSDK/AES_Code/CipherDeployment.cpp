/*
 * Holds the cipher parameters in force as an immutable shared object behind a mutex, starting from
 * a built-in set. WZ_CipherDeployment_Set validates a replacement and swaps it in. Every replaced
 * set stays owned in retired, so references handed out earlier stay valid.
 */
#include "WzP2PSDK/AES_Code/CipherDeployment.h"

#include <memory>
#include <mutex>
#include <vector>

namespace {

CipherDeployment builtIn()
{
    // Value-initialised, so fields not listed are zero; fixedKeyText's unset tail is zeroed when
    // its shorter braced list is assigned.
    CipherDeployment d{};
    d.fixedKeyText = {'q', 'o', 'r', 't', 'e', 'x', '7', '7', '3', '1'};
    d.blockMask = 0xA7;
    d.v22MaskTable = {0x78, 0xB8, 0x0C, 0xF4, 0xB3, 0x17, 0x0E, 0xF2, 0x51, 0xF0, 0x07, 0xF1, 0x8F, 0xB5, 0x01,
                      0x3B, 0x2B, 0xD3, 0x22, 0x44, 0x53, 0x7D, 0x4D, 0x2C, 0x8A, 0xB2, 0x4B, 0xA9, 0xDA, 0xBB,
                      0x9E, 0x9D, 0x94, 0x6E, 0xFC, 0xDB, 0xE8, 0x16, 0x27, 0x33, 0x30, 0x4D, 0xD9};
    d.keyASeparators = {'#', '|'};
    d.keyAText = {'3', 'c', '9', 'a', '0', 'f', '6'};
    d.keyAPasses = {{128, 159, 2}, {0, 31, 3}, {96, 127, 0}, {32, 95, 0}, {0, 255, 0}};
    d.dataBSeparators = {'&', '~'};
    d.dataBText = {'e', '7', '1', 'b', '5', 'd', '8', '2'};
    d.dataBPasses = {{64, 127, 4}, {128, 160, 1}, {0, 63, 0}, {0, 255, 0}};
    d.olderLayouts = {{{97, 13}, {143, 201}}};
    d.newerLayouts = {{{211, 57}, {263, 149}}};
    return d;
}

// 320 = 2^6 * 5, so a multiplier sharing no factor with it permutes positions mod 320. For
// example, 3 is accepted and 15 is rejected.
bool layoutOk(LoginBlockLayout l) { return l.mult % 2 != 0 && l.mult % 5 != 0; }

bool passesOk(const std::vector<CipherRangePass> &p)
{
    // Only the last pass is checked; earlier passes may carry any range and limit.
    return !p.empty() && p.back().lo == 0 && p.back().hi == 255 && p.back().limit == 0;
}

struct State {
    std::mutex lock;
    std::shared_ptr<const CipherDeployment> current = std::make_shared<const CipherDeployment>(builtIn());
    // Replaced sets are kept for the life of the process, so a reference
    // handed out by WZ_CipherDeployment never dangles.
    std::vector<std::shared_ptr<const CipherDeployment>> retired;
};

State &state()
{
    // A function-local static, so the built-in set is constructed on first use, once, even if the
    // first calls run concurrently.
    static State s;
    return s;
}

}  // namespace

const CipherDeployment &WZ_CipherDeployment()
{
    State &st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // The lock guards only the pointer read. The reference outlives the lock because retired keeps
    // every replaced object alive.
    return *st.current;
}

int WZ_CipherDeployment_Set(const CipherDeployment &d)
{
    for (const LoginBlockLayout &l : d.olderLayouts)
        if (!layoutOk(l))
            return -1;
    for (const LoginBlockLayout &l : d.newerLayouts)
        if (!layoutOk(l))
            return -1;
    // back() is the 17th element; requiring zero there keeps strlen inside the array.
    if (!passesOk(d.keyAPasses) || !passesOk(d.dataBPasses) || d.fixedKeyText.back() != 0)
        return -1;
    State &st = state();
    std::lock_guard<std::mutex> g(st.lock);
    // The old set is pushed first so that it keeps an owner once current is replaced.
    st.retired.push_back(st.current);
    st.current = std::make_shared<const CipherDeployment>(d);
    return 0;
}
