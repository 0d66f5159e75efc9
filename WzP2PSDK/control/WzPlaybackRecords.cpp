/*
 * Writes and parses the playback and download payloads with the byte writer and reader. Each
 * model() fills a zero-initialised buffer of the record's size field by field, so any bytes past
 * the written fields stay zero. Each read() rejects a span shorter than the record, then reads the
 * fields in the order model() wrote them. The fixed-size reads return the record size, whatever
 * the span's size.
 */
#include "WzP2PSDK/control/WzPlaybackRecords.h"

#include "base/ByteStream.h"

using wz::ByteReader;
using wz::ByteWriter;

namespace {

void writeDay(ByteWriter &w, const TimeDay &t)
{
    uint8_t day[TimeDay::kSize];
    t.write(day, sizeof day);
    w.write(day, sizeof day);
}

TimeDay readDay(ByteReader &r)
{
    TimeDay t;
    // When the reader gives no span, the default TimeDay is returned unchanged.
    if (const uint8_t *p = r.take(TimeDay::kSize))
        t.read(p, TimeDay::kSize);
    return t;
}

}  // namespace

std::vector<uint8_t> PlaybackControlRecord::model() const
{
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(channel);
    w.wl16(command);
    writeDay(w, start);
    return out;
}

int PlaybackControlRecord::read(const uint8_t *data, size_t size)
{
    if (!data || size < kSize)
        return -1;
    ByteReader r(data, size);
    channel = r.rl32();
    command = r.rl16();
    start = readDay(r);
    return int(kSize);
}

std::vector<uint8_t> PlaybackControlNewRecord::model() const
{
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    // The first word is written as zero, and read() skips it without checking it.
    w.wl32(0);
    w.wl32(command);
    writeDay(w, start);
    writeDay(w, end);
    w.wl32(moveTime);
    w.wl32(number);
    w.wl32(position);
    w.u8(division);
    return out;
}

int PlaybackControlNewRecord::read(const uint8_t *data, size_t size)
{
    if (!data || size < kSize)
        return -1;
    ByteReader r(data, size);
    r.skip(4);
    command = r.rl32();
    start = readDay(r);
    end = readDay(r);
    moveTime = r.rl32();
    number = r.rl32();
    position = r.rl32();
    division = r.u8();
    return int(kSize);
}

std::vector<uint8_t> PlaybackPosRecord::model() const
{
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(0);
    w.wl32(position);
    writeDay(w, start);
    return out;
}

int PlaybackPosRecord::read(const uint8_t *data, size_t size)
{
    if (!data || size < kSize)
        return -1;
    ByteReader r(data, size);
    r.skip(4);
    position = r.rl32();
    start = readDay(r);
    return int(kSize);
}

std::vector<uint8_t> PlaybackControlReply::model() const
{
    // A reply without the codec word is written as 16 bytes: the four words alone.
    std::vector<uint8_t> out(hasCodec ? kCodecSize : 16, 0);
    ByteWriter w(out.data(), out.size());
    for (uint32_t v : {width, height, audioType, accepted})
        w.wl32(v);
    if (hasCodec)
        w.wl32(codec);
    return out;
}

int PlaybackControlReply::read(const uint8_t *data, size_t size)
{
    if (!data || size < kMinSize)
        return -1;
    ByteReader r(data, size);
    width = r.rl32();
    height = r.rl32();
    audioType = r.rl32();
    accepted = r.rl32();  // 0 when absent
    // A 16-byte span leaves hasCodec false and codec 0 and returns 16. A 20-byte span also takes
    // the codec word.
    hasCodec = size >= kCodecSize;
    codec = hasCodec ? r.rl32() : 0;
    return int(size);
}

std::vector<uint8_t> DownloadRequestRecord::model() const
{
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    w.wl32(0);
    writeDay(w, start);
    w.wl32(mode);
    return out;
}

int DownloadRequestRecord::read(const uint8_t *data, size_t size)
{
    if (!data || size < kSize)
        return -1;
    ByteReader r(data, size);
    r.skip(4);
    start = readDay(r);
    mode = r.rl32();
    return int(kSize);
}

std::vector<uint8_t> DownloadInfoRecord::model() const
{
    std::vector<uint8_t> out(kSize, 0);
    ByteWriter w(out.data(), out.size());
    // The fields fill 14 of the 16 bytes, and the last two stay zero.
    w.wl32(sizeMiB);
    w.wl16(value4);
    w.wl16(value6);
    for (uint8_t v : {audioType, value9, value10, value11, form})
        w.u8(v);
    w.u8(uint8_t(codec));
    return out;
}

int DownloadInfoRecord::read(const uint8_t *data, size_t size)
{
    if (!data || size < kSize)
        return -1;
    ByteReader r(data, size);
    sizeMiB = r.rl32();
    value4 = r.rl16();
    value6 = r.rl16();
    audioType = r.u8();
    value9 = r.u8();
    value10 = r.u8();
    value11 = r.u8();
    form = r.u8();
    // The codec byte is read signed and written back through uint8_t, so a negative value keeps
    // its byte unchanged.
    codec = r.s8();
    return int(kSize);
}
