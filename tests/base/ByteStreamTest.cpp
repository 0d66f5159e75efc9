/*
 * Checks ByteWriter, ByteReader and ByteBuffer: big- and little-endian round trips, a failed state
 * that persists after a short read or write, length checks that do not overflow, fixed-width text
 * fields, and patching a size written earlier.
 */
#include "base/ByteStream.h"

#include <gtest/gtest.h>

using namespace wz;

TEST(ByteStream, MixedByteOrdersRoundTrip) {
    uint8_t buf[23] = {};
    ByteWriter w(buf, sizeof buf);
    w.wb16(0x1234);
    w.wl16(0x1234);
    w.wb32(0xA1B2C3D4);
    w.wl32(0xA1B2C3D4);
    w.wl64(0x0102030405060708ULL);
    w.u8(0xFE);
    ASSERT_TRUE(w.ok());
    const uint8_t expect[] = {0x12, 0x34, 0x34, 0x12, 0xA1, 0xB2, 0xC3, 0xD4, 0xD4, 0xC3, 0xB2, 0xA1,
                              8,    7,    6,    5,    4,    3,    2,    1,    0xFE};
    ASSERT_EQ(0, memcmp(buf, expect, sizeof expect));

    // The reader is limited to the 21 written bytes, not the 23-byte buffer, so atEnd holds after
    // the last read.
    ByteReader r(buf, sizeof expect);
    EXPECT_EQ(0x1234, r.rb16());
    EXPECT_EQ(0x1234, r.rl16());
    EXPECT_EQ(0xA1B2C3D4u, r.rb32());
    EXPECT_EQ(0xA1B2C3D4u, r.rl32());
    EXPECT_EQ(0x0102030405060708ULL, r.rl64());
    EXPECT_EQ(0xFE, r.u8());
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

TEST(ByteStream, ShortReadFailsAndYieldsZeros) {
    const uint8_t three[] = {1, 2, 3};
    ByteReader r(three, sizeof three);
    EXPECT_EQ(0x0102, r.rb16());
    // After rb16 one byte remains, so rb32 fails, returns 0 and leaves the reader failed.
    EXPECT_EQ(0u, r.rb32());  // only one byte left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(0, r.u8());     // stays failed
    EXPECT_EQ(nullptr, r.take(0));
}

TEST(ByteStream, HugeLengthDoesNotWrap) {
    const uint8_t one[] = {1};
    ByteReader r(one, 1);
    // From offset 0, position plus SIZE_MAX would wrap around, so the length must be refused
    // rather than wrapped.
    EXPECT_FALSE(r.skip(SIZE_MAX));
    EXPECT_FALSE(r.ok());
}

TEST(ByteStream, FixedTextFields) {
    uint8_t buf[8];
    ByteWriter w(buf, sizeof buf);
    w.text("ABCDEFGHIJ", 4);
    // The first field is cut to 4 bytes, and reading back the second gives "xy" without its unused
    // tail.
    w.text("xy", 4);
    ASSERT_TRUE(w.ok());
    ByteReader r(buf, sizeof buf);
    EXPECT_EQ("ABCD", r.text(4));
    EXPECT_EQ("xy", r.text(4));
}

TEST(ByteStream, WriterRefusesOverrun) {
    uint8_t buf[3] = {9, 9, 9};
    ByteWriter w(buf, sizeof buf);
    w.wl32(1);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(9, buf[0]);  // nothing written
}

TEST(ByteStream, GrowingBufferPatchesSizes) {
    ByteBuffer b;
    b.wb32(0);
    b.fourcc("ftyp");
    b.wl16(7);
    // Overwrites the placeholder at offset 0 with the total size: 4 + 4 + 2 = 10.
    b.patchB32(0, static_cast<uint32_t>(b.size()));
    ASSERT_EQ(10u, b.size());
    EXPECT_EQ(10u, rb32(b.bytes().data()));
    EXPECT_EQ(7, rl16(b.bytes().data() + 8));
}
