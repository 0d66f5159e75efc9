#pragma once
// Reassembly of transparent data: the camera sends a message as fragments
// {u32 kind, u16 length n, u16 further field, n bytes}, kind 115 ("s") while
// more follow and 101 ("e") for the last. The message is held in a fixed
// 5000-byte buffer; a fragment is cut to the bytes its reply holds and to the
// room left, never written past either.
#include <cstdint>
#include <vector>

class WzTransparentData {
public:
    static constexpr int kSize = 5000;  // Transparentlen
    static constexpr int kHeader = 8;
    static constexpr uint32_t kMore = 115;
    static constexpr uint32_t kLast = 101;

    struct Fragment {
        uint32_t kind = 0;
        int length = 0;  // as the fragment claims
        int field = 0;   // the further field, only logged
        int taken = 0;   // bytes appended
    };

    WzTransparentData() : bytTransparentRecv(kSize, 0) {}

    // Appends one reply payload. 1 when it completed a message (data() and
    // length() then hold it until reset()), 0 when more fragments follow, -1
    // for a payload that is not a fragment (nothing appended). `fragment`
    // (optional) gets what the header said.
    int add(const uint8_t *payload, int size, Fragment *fragment = nullptr);
    const uint8_t *data() const { return bytTransparentRecv.data(); }
    int length() const { return TransparentRecvlen; }
    void reset() { TransparentRecvlen = 0; }

private:
    std::vector<uint8_t> bytTransparentRecv;
    int TransparentRecvlen = 0;
};
