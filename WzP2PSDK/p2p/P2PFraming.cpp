/*
 * Serialises the session's headers field by field with little-endian byte readers and writers.
 * Each function first checks that the buffer holds its header's fixed size. The extended frame
 * header reuses the plain frame header code for its first 16 bytes. Frame flags are sorted into
 * payload-carrying frames and header-only markers.
 */
#include "WzP2PSDK/p2p/P2PFraming.h"

#include "base/ByteStream.h"

int CommandHeader_Read(CommandHeader *h, const uint8_t *data, size_t size)
{
    // Offsets are magic 0, length 4, command 8, result 12, extension flag 16, check value 17,
    // reserved 19 and key stamp 20, totalling 24 bytes.
    if (!h || !data || size < size_t(P2P_COMMAND_HEADER_SIZE))
        return -1;
    wz::ByteReader r(data, size);
    h->u32Magic = r.rl32();
    h->u32DataLen = r.rl32();
    h->u32Cmd = r.rl32();
    h->s32Result = r.sl32();
    h->u8ExtFlag = r.u8();
    h->u16Crc = r.rl16();  // unaligned at offset 17
    h->u8Reserved = r.u8();
    h->u32KeyStamp = r.rl32();
    return P2P_COMMAND_HEADER_SIZE;
}

int CommandHeader_Write(const CommandHeader &h, uint8_t *out, size_t size)
{
    if (!out || size < size_t(P2P_COMMAND_HEADER_SIZE))
        return -1;
    wz::ByteWriter w(out, size);
    w.wl32(h.u32Magic);
    w.wl32(h.u32DataLen);
    w.wl32(h.u32Cmd);
    // The signed result goes out as its two's-complement bits and comes back through sl32.
    w.wl32(uint32_t(h.s32Result));
    w.u8(h.u8ExtFlag);
    w.wl16(h.u16Crc);
    w.u8(h.u8Reserved);
    w.wl32(h.u32KeyStamp);
    return P2P_COMMAND_HEADER_SIZE;
}

int FrameHeader_Read(FrameHeader *h, const uint8_t *data, size_t size)
{
    if (!h || !data || size < size_t(P2P_FRAME_HEADER_SIZE))
        return -1;
    wz::ByteReader r(data, size);
    h->u32FrameFlag = r.rl32();
    h->u32FrameLen = r.rl32();
    h->u32TimeStamp = r.rl32();
    h->u32KeyFrame = r.rl32();
    return P2P_FRAME_HEADER_SIZE;
}

int FrameHeader_Write(const FrameHeader &h, uint8_t *out, size_t size)
{
    if (!out || size < size_t(P2P_FRAME_HEADER_SIZE))
        return -1;
    wz::ByteWriter w(out, size);
    w.wl32(h.u32FrameFlag);
    w.wl32(h.u32FrameLen);
    w.wl32(h.u32TimeStamp);
    w.wl32(h.u32KeyFrame);
    return P2P_FRAME_HEADER_SIZE;
}

int FrameHeaderNew_Read(FrameHeaderNew *h, const uint8_t *data, size_t size)
{
    if (!h || !data || size < size_t(P2P_FRAME_HEADER_NEW_SIZE))
        return -1;
    // The size check above covers all 36 bytes, so this read of the first 16 cannot fail and its
    // result is not needed.
    FrameHeader_Read(&h->base, data, size);
    // The five extension words start at offset 16: 16 + 5 x 4 = 36.
    wz::ByteReader r(data + P2P_FRAME_HEADER_SIZE, size - P2P_FRAME_HEADER_SIZE);
    for (uint32_t &v : h->u32Ext)
        v = r.rl32();
    return P2P_FRAME_HEADER_NEW_SIZE;
}

int FrameHeaderNew_Write(const FrameHeaderNew &h, uint8_t *out, size_t size)
{
    if (!out || size < size_t(P2P_FRAME_HEADER_NEW_SIZE))
        return -1;
    FrameHeader_Write(h.base, out, size);
    wz::ByteWriter w(out + P2P_FRAME_HEADER_SIZE, size - P2P_FRAME_HEADER_SIZE);
    for (uint32_t v : h.u32Ext)
        w.wl32(v);
    return P2P_FRAME_HEADER_NEW_SIZE;
}

int DownloadHeader_Read(DownloadHeader *h, const uint8_t *data, size_t size)
{
    if (!h || !data || size < size_t(P2P_DOWNLOAD_HEADER_SIZE))
        return -1;
    wz::ByteReader r(data, size);
    h->u32Magic = r.rl32();
    h->u32DataLen = r.rl32();
    h->u32BlockType = r.rl32();
    return P2P_DOWNLOAD_HEADER_SIZE;
}

int DownloadHeader_Write(const DownloadHeader &h, uint8_t *out, size_t size)
{
    if (!out || size < size_t(P2P_DOWNLOAD_HEADER_SIZE))
        return -1;
    wz::ByteWriter w(out, size);
    w.wl32(h.u32Magic);
    w.wl32(h.u32DataLen);
    w.wl32(h.u32BlockType);
    return P2P_DOWNLOAD_HEADER_SIZE;
}

uint16_t P2P_PayloadCrc(const uint8_t *data, size_t size)
{
    uint32_t sum = 0;
    // A plain byte sum truncated to 16 bits: 300 bytes of 0xFF sum to 76500, stored as 10964; a
    // null pointer gives 0.
    for (size_t i = 0; data && i < size; ++i)
        sum += data[i];
    return uint16_t(sum);
}

bool P2P_IsPayloadFrame(uint32_t frameFlag)
{
    // The playback-start flag counts as a payload frame, whereas playback end and both upload ends
    // are header-only markers.
    return frameFlag == WZ_P2P_VIDEO_FRAME_FLAG || frameFlag == WZ_P2P_AUDIO_FRAME_FLAG ||
           frameFlag == WZ_P2P_AUDIO_FRAME_FLAG2 || frameFlag == WZ_P2P_DEV_PLAYBACK_START_FLAG;
}

bool P2P_IsMarkerFrame(uint32_t frameFlag)
{
    return frameFlag == WZ_P2P_DEV_PLAYBACK_END_FLAG || frameFlag == WZ_P2P_DEV_UPLOAD_END_FLAG ||
           frameFlag == WZ_P2P_DEV_UPLOAD_END_FLAG2;
}
