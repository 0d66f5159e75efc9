/*
 * Golden starts as a zeroed buffer of fixed size, and chained at, text and fill calls write hex
 * bytes, raw text without a NUL, or a repeated byte at given offsets. Each write asks fits first;
 * one that would pass the end is reported as a test failure and skipped, so the buffer never
 * changes size. hexOf turns bytes into hex so a mismatch prints readably.
 */
#pragma once
// Expected payloads written by hand: a record of known size, zero except at
// the offsets a case names.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class Golden {
public:
    explicit Golden(size_t size) : b_(size, 0) {}
    // Hex bytes (spaces allowed) at an offset.
    Golden &at(size_t offset, const std::string &hexBytes) {
        const std::vector<uint8_t> v = wztest::unhex(hexBytes);
        if (fits(offset, v.size()))
            std::memcpy(b_.data() + offset, v.data(), v.size());
        return *this;
    }
    Golden &text(size_t offset, const std::string &s) {
        if (fits(offset, s.size()))
            std::memcpy(b_.data() + offset, s.data(), s.size());
        return *this;
    }
    Golden &fill(size_t offset, size_t n, uint8_t v) {
        if (fits(offset, n))
            std::memset(b_.data() + offset, v, n);
        return *this;
    }
    const std::vector<uint8_t> &bytes() const { return b_; }
    operator std::vector<uint8_t>() const { return b_; }

private:
    bool fits(size_t offset, size_t n) {
        // Checked as n <= size - offset so the sum cannot overflow.
        if (offset <= b_.size() && n <= b_.size() - offset)
            return true;
        ADD_FAILURE() << "expected bytes at " << offset << "+" << n << " outside a record of " << b_.size();
        return false;
    }
    std::vector<uint8_t> b_;
};

inline std::string hexOf(const std::vector<uint8_t> &b) { return wztest::hex(b.data(), b.size()); }
