// Command tables and the capability lookups over them.
#include "WzP2PSDK/control/WzCommandTable.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(CommandTables, SizesAndPositions)
{
    EXPECT_EQ(WzCommandTable().size(), 227u);
    EXPECT_EQ(CommandTable().size(), 247u);
    EXPECT_EQ(CommandTableLC().size(), 279u);
    // positions named in the table listing: the runs are laid out in order
    const std::pair<int, uint32_t> wz[] = {{0, 0x1001},   {6, 0x3107},   {8, 0x3109},   {9, 0x3110},
                                           {26, 0x2001},  {27, 0x2000},  {53, 0x5101},  {58, 0x5106},
                                           {65, 0x1000},  {68, 0x6101},  {75, 0x6108},  {90, 0xF005},
                                           {103, 0x4801}, {104, 0x4121}, {130, 0x413B}, {131, 0x413D},
                                           {132, 0x414E}, {162, 0x416C}, {163, 0x416E}, {226, 0x41AD}};
    for (auto [pos, code] : wz) {
        EXPECT_EQ(WzCommandTable()[size_t(pos)], code) << pos;
        EXPECT_EQ(CommandTable()[size_t(pos)], code) << pos;
    }
    EXPECT_EQ(WzCommandTablePosition(CommandTable(), 0x41BB), 240);
    EXPECT_EQ(WzCommandTablePosition(CommandTable(), 0x41C1), 246);
    EXPECT_EQ(CommandTableLC()[194], 0x418Du);
    EXPECT_EQ(WzCommandTablePosition(CommandTableLC(), 0x481B), 216);
    EXPECT_EQ(CommandTableLC()[219], 0x10000u);
    EXPECT_EQ(CommandTableLC()[278], 0x1003Bu);
    for (uint32_t absent : {0x413Cu, 0x481Bu, 0x41BBu, 0x416Du})
        EXPECT_EQ(WzCommandTablePosition(WzCommandTable(), absent), -1) << std::hex << absent;
    EXPECT_EQ(WzCommandTablePosition(CommandTableLC(), 0x418E), -1);
    for (auto table : {WzCommandTable(), CommandTable(), CommandTableLC()})
        EXPECT_EQ(std::set<uint32_t>(table.begin(), table.end()).size(), table.size());  // no code twice
}

TEST(CommandTables, CapabilityLookups)
{
    uint8_t bitmap[256] = {};
    bitmap[30] = 0x01;  // bit 240 only
    WzCommandFunction session(bitmap, sizeof bitmap);
    CommandFunction client(bitmap, sizeof bitmap, false);
    EXPECT_TRUE(client.getCmdFunction(0x41BB));
    EXPECT_FALSE(session.getCmdFunction(0x41BB));  // not in the session's table

    uint8_t first[256] = {0x01};
    session.setFunction(first, sizeof first);
    client.setFunction(first, sizeof first);
    EXPECT_TRUE(session.getCmdFunction(0x1001));
    EXPECT_TRUE(client.getCmdFunction(0x1001));
    EXPECT_FALSE(session.getCmdFunction(0x1002));
    EXPECT_FALSE(client.getCmdFunction(0x1002));

    uint8_t all[256];
    std::fill(std::begin(all), std::end(all), 0xFF);
    WzCommandFunction sessionAll(all, sizeof all);
    CommandFunction clientAll(all, sizeof all, false), lcAll(all, sizeof all, true);
    EXPECT_TRUE(sessionAll.getCmdFunction(0x41AD));  // position 226: byte 28, mask 4
    EXPECT_TRUE(sessionAll.getCmdFunction(0xF005));
    EXPECT_FALSE(sessionAll.getCmdFunction(0x413C));
    EXPECT_FALSE(clientAll.getCmdFunction(0x413C));
    EXPECT_FALSE(lcAll.getCmdFunction(0x413C));
    EXPECT_FALSE(sessionAll.getCmdFunction(0x481B));
    EXPECT_FALSE(clientAll.getCmdFunction(0x481B));
    EXPECT_TRUE(lcAll.getCmdFunction(0x481B));
    EXPECT_TRUE(lcAll.getCmdFunction(0x10024));   // position 255, the last bit of 32 bytes
    EXPECT_FALSE(lcAll.getCmdFunction(0x10025));  // position 256: beyond the 32 bytes

    // the bit rule: bit k is bit k mod 8 of byte k div 8
    uint8_t one[32] = {};
    one[90 / 8] = uint8_t(1u << (90 % 8));
    CommandFunction f5(one, sizeof one, false);
    EXPECT_TRUE(f5.getCmdFunction(0xF005));
    EXPECT_FALSE(f5.getCmdFunction(0x4117));  // position 86, same byte
    // a short reply leaves the missing bytes zero; nothing is read past it
    CommandFunction shortReply(all, 3, false);
    EXPECT_TRUE(shortReply.getCmdFunction(0x3110));   // position 9, byte 1
    EXPECT_FALSE(shortReply.getCmdFunction(0xF005));  // byte 11
}

TEST(CommandTables, HexString)
{
    const uint8_t b[] = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(WzHexString(b, 3), "00 AB 7F ");
    EXPECT_EQ(WzCommandFunction::_getHexString(b, 0), "");
    EXPECT_EQ(CommandFunction::_getHexString(b, -1), "");
}

}  // namespace
