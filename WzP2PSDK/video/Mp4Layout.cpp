/*
 * Serialises the ISO base media boxes of an MP4 recording: buildFileHead writes the ftyp and a
 * small free box, and buildMoov writes the moov from Mp4MoovParams and its sample tables. Every
 * box is opened with a zero size that closeBox patches once its contents are written, so boxes
 * must be closed innermost first. buildMoov writes mvhd and iods, then one trak per track flag,
 * video before audio. Each trak nests tkhd, mdia, minf and stbl, and stbl's sample entry builds
 * the codec configuration through buildAvcC or buildHvcC. Media times use a 1000-per-second
 * timescale, matching the millisecond durations.
 */
#include "WzP2PSDK/video/Mp4Layout.h"

#include "WzP2PSDK/video/NalUnits.h"

namespace wzrec {

namespace {

const uint32_t kAacRates[13] = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                22050, 16000, 12000, 11025, 8000,  7350};

// Opens a box whose size is patched when it is closed.
size_t openBox(wz::ByteBuffer &b, const char type[4]) {
    // at is where the box starts; closeBox measures the size from here, so the 8-byte size and
    // type header is counted.
    size_t at = b.size();
    b.wb32(0);
    b.fourcc(type);
    return at;
}

// For example, a box opened at 100 whose contents end at 136 gets size 36.
void closeBox(wz::ByteBuffer &b, size_t at) { b.patchB32(at, uint32_t(b.size() - at)); }

void fullBoxHead(wz::ByteBuffer &b, uint8_t version, uint32_t flags) {
    b.u8(version);
    b.wb24(flags);
}

void unityMatrix(wz::ByteBuffer &b) {
    // 16.16 fixed-point 1.0 on the diagonal and 2.30 fixed-point 1.0 in the last cell, the
    // identity transform.
    const uint32_t m[9] = {0x00010000, 0, 0, 0, 0x00010000, 0, 0, 0, 0x40000000};
    for (uint32_t v : m) b.wb32(v);
}

void mvhd(wz::ByteBuffer &b, const Mp4MoovParams &p) {
    size_t at = openBox(b, "mvhd");
    fullBoxHead(b, 0, 0);
    b.wb32(p.videoCreationTime);
    b.wb32(p.videoCreationTime);
    // The movie timescale comes from the tables, while each mdhd always uses 1000.
    b.wb32(p.tables->timescale);
    b.wb32(p.tables->movieDuration);
    // Preferred rate 1.0 (16.16) and volume 1.0 (8.8), then reserved bytes.
    b.wb32(0x00010000);
    b.wb16(0x0100);
    b.zeros(10);
    unityMatrix(b);
    b.zeros(24);
    // Tracks are numbered 1 for video and 2 for audio (see tkhd), so the tables are expected to
    // give the next free ID.
    b.wb32(p.tables->nextTrackId);
    closeBox(b, at);
}

void iods(wz::ByteBuffer &b) {
    static const uint8_t od[12] = {0x10, 0x80, 0x80, 0x80, 0x07, 0x00, 0x4F, 0xFF, 0xFF, 0x0F, 0x7F, 0xFF};
    size_t at = openBox(b, "iods");
    fullBoxHead(b, 0, 0);
    b.write(od, sizeof od);
    closeBox(b, at);
}

void tkhd(wz::ByteBuffer &b, const Mp4MoovParams &p, bool video) {
    size_t at = openBox(b, "tkhd");
    fullBoxHead(b, 0, video ? 7 : 15);
    b.wb32(p.videoCreationTime);
    b.wb32(p.videoCreationTime);
    // Track IDs are fixed: 1 for video, 2 for audio, whichever tracks are present.
    b.wb32(video ? 1 : 2);
    b.wb32(0);
    b.wb32(video ? p.tables->videoTrackDuration : p.tables->audioTrackDuration);
    b.zeros(8);
    b.wb16(0);  // layer
    b.wb16(0);  // alternate group
    // Audio gets volume 1.0 in 8.8 fixed point; video is silent.
    b.wb16(video ? 0 : 0x0100);
    b.wb16(0);
    unityMatrix(b);
    // Width and height are 16.16 fixed point: 640 becomes 0x02800000.
    b.wb32(video ? p.width << 16 : 0);
    b.wb32(video ? p.height << 16 : 0);
    closeBox(b, at);
}

void mdhd(wz::ByteBuffer &b, uint32_t creation, uint32_t duration) {
    size_t at = openBox(b, "mdhd");
    fullBoxHead(b, 0, 0);
    b.wb32(creation);
    b.wb32(creation);
    b.wb32(1000);
    b.wb32(duration);
    b.wb16(0x15C7);  // "eng"
    b.wb16(0);
    closeBox(b, at);
}

void hdlr(wz::ByteBuffer &b, bool video) {
    size_t at = openBox(b, "hdlr");
    fullBoxHead(b, 0, 0);
    b.wb32(0);
    b.fourcc(video ? "vide" : "soun");
    b.zeros(12);
    b.u8(0);
    closeBox(b, at);
}

void dinf(wz::ByteBuffer &b) {
    size_t at = openBox(b, "dinf");
    size_t dref = openBox(b, "dref");
    fullBoxHead(b, 0, 0);
    b.wb32(1);
    size_t url = openBox(b, "url ");
    fullBoxHead(b, 0, 1);  // media data in this file
    closeBox(b, url);
    closeBox(b, dref);
    closeBox(b, at);
}

void videoSampleEntry(wz::ByteBuffer &b, const Mp4MoovParams &p) {
    const bool hevc = p.codec == kCodecH265;
    // Assumes sps and pps are set, plus vps and sei for H.265; they are dereferenced without
    // checks.
    size_t at = openBox(b, hevc ? "hvc1" : "avc1");
    b.zeros(6);
    b.wb16(1);  // data reference index
    b.zeros(16);
    b.wb16(uint16_t(p.width));
    b.wb16(uint16_t(p.height));
    // 72 dpi horizontal and vertical resolution in 16.16 fixed point.
    b.wb32(0x00480000);
    b.wb32(0x00480000);
    b.wb32(0);
    b.wb16(1);  // frame count
    b.zeros(32);
    // Depth 24, then pre_defined -1.
    b.wb16(0x0018);
    b.wb16(0xFFFF);
    size_t cfg = openBox(b, hevc ? "hvcC" : "avcC");
    if (hevc) buildHvcC(b, *p.vps, *p.sps, *p.pps, *p.sei);
    else buildAvcC(b, *p.sps, *p.pps);
    closeBox(b, cfg);
    closeBox(b, at);
}

void audioSampleEntry(wz::ByteBuffer &b, const Mp4MoovParams &p) {
    const uint32_t rate = p.tables->audioSampleRate;
    size_t at = openBox(b, "mp4a");
    b.zeros(6);
    b.wb16(1);
    b.zeros(8);
    b.wb16(1);   // channels
    b.wb16(16);  // sample size
    b.wb16(0);
    b.wb16(0);
    // Sample rate in 16.16 fixed point.
    b.wb32(rate << 16);
    static const uint8_t es[22] = {0x03, 0x19, 0x00, 0x00, 0x00, 0x04, 0x11, 0x40, 0x15, 0x00, 0x01,
                                   0xD5, 0x00, 0x01, 0xF4, 0xF8, 0x00, 0x01, 0x73, 0xF8, 0x05, 0x02};
    size_t esds = openBox(b, "esds");
    fullBoxHead(b, 0, 0);
    b.write(es, sizeof es);
    // AudioSpecificConfig: object type 2 (AAC LC), rate index, channel count
    const unsigned idx = aacRateToIndex(rate);
    const unsigned channels = p.tables->audioChannels & 0x0F;
    // Packs 5 bits of object type, 4 of rate index, 4 of channels and 3 zero bits: 16000 Hz (index
    // 8) mono gives 0x1000 | 0x400 | 0x8 = 0x1408.
    b.wb16(uint16_t(2u << 11 | idx << 7 | channels << 3));
    b.u8(0x06);
    b.u8(0x01);
    b.u8(0x02);
    closeBox(b, esds);
    closeBox(b, at);
}

void stbl(wz::ByteBuffer &b, const Mp4MoovParams &p, bool video) {
    const MP4SampleTables &t = *p.tables;
    const std::vector<uint32_t> &sizes = video ? t.videoSizes : t.audioSizes;
    const std::vector<uint32_t> &offsets = video ? t.videoOffsets : t.audioOffsets;
    const std::vector<uint32_t> &durations = video ? t.videoDurations : t.audioDurations;
    const uint32_t chunks = video ? t.videoChunks : t.audioChunks;

    size_t at = openBox(b, "stbl");
    size_t box = openBox(b, "stsz");
    fullBoxHead(b, 0, 0);
    // Sample size 0 means every size is listed one by one below.
    b.wb32(0);
    b.wb32(uint32_t(sizes.size()));
    for (uint32_t s : sizes) b.wb32(s);
    closeBox(b, box);

    box = openBox(b, "stsd");
    fullBoxHead(b, 0, 0);
    b.wb32(1);
    if (video) videoSampleEntry(b, p);
    else audioSampleEntry(b, p);
    closeBox(b, box);

    box = openBox(b, "stts");
    fullBoxHead(b, 0, 0);
    if (video) {
        // One stts entry per video sample (count 1, its own delta), so uneven frame times are
        // kept.
        b.wb32(uint32_t(durations.size()));
        for (uint32_t d : durations) {
            b.wb32(1);
            b.wb32(d);
        }
    } else {
        // every AAC frame lasts the same 1024 samples
        b.wb32(1);
        b.wb32(uint32_t(durations.size()));
        // The first audio duration stands for all of them; an empty track writes count 0 and delta
        // 0.
        b.wb32(durations.empty() ? 0 : durations[0]);
    }
    closeBox(b, box);

    if (video) {
        box = openBox(b, "stss");
        fullBoxHead(b, 0, 0);
        b.wb32(uint32_t(t.keyFrames.size()));
        // Key-frame numbers go out as stored in the tables.
        for (uint32_t k : t.keyFrames) b.wb32(k);
        closeBox(b, box);
    }

    box = openBox(b, "stsc");
    fullBoxHead(b, 0, 0);
    b.wb32(chunks);
    // Every chunk holds one sample of description 1, so stco needs one offset per sample.
    for (uint32_t i = 1; i <= chunks; ++i) {
        b.wb32(i);
        b.wb32(1);
        b.wb32(1);
    }
    closeBox(b, box);

    box = openBox(b, "stco");
    fullBoxHead(b, 0, 0);
    b.wb32(uint32_t(offsets.size()));
    for (uint32_t o : offsets) b.wb32(o);
    closeBox(b, box);
    closeBox(b, at);
}

void trak(wz::ByteBuffer &b, const Mp4MoovParams &p, bool video) {
    const MP4SampleTables &t = *p.tables;
    size_t at = openBox(b, "trak");
    tkhd(b, p, video);
    size_t mdia = openBox(b, "mdia");
    mdhd(b, video ? p.videoCreationTime : p.audioCreationTime,
         video ? t.videoTrackDuration : t.audioTrackDuration);
    hdlr(b, video);
    size_t minf = openBox(b, "minf");
    if (video) {
        size_t vmhd = openBox(b, "vmhd");
        fullBoxHead(b, 0, 1);
        b.zeros(8);  // graphics mode and colour
        closeBox(b, vmhd);
    } else {
        size_t smhd = openBox(b, "smhd");
        fullBoxHead(b, 0, 0);
        b.zeros(4);  // balance and reserved
        closeBox(b, smhd);
    }
    dinf(b);
    stbl(b, p, video);
    closeBox(b, minf);
    closeBox(b, mdia);
    closeBox(b, at);
}

void nalArray(wz::ByteBuffer &b, const std::vector<uint8_t> &nal) {
    // The first byte holds only the NAL type, so array_completeness and the reserved bit are 0;
    // nal must not be empty, which the caller ensures.
    b.u8(uint8_t(h265NalType(nal[0])));  // array_completeness 0
    b.wb16(1);
    b.wb16(uint16_t(nal.size()));
    b.write(nal.data(), nal.size());
}

}  // namespace

// Indices 13 and above give 0.
uint32_t aacIndexToRate(unsigned index) { return index < 13 ? kAacRates[index] : 0; }

unsigned aacRateToIndex(uint32_t rate) {
    for (unsigned i = 0; i < 13; ++i) {
        if (kAacRates[i] == rate) return i;
    }
    // Unknown rates map to index 0, the first entry of the table.
    return 0;
}

void buildFileHead(wz::ByteBuffer &out) {
    size_t at = openBox(out, "ftyp");
    out.fourcc("isom");
    // Minor version 512 of the isom brand.
    out.wb32(0x00000200);
    out.fourcc("isom");
    out.fourcc("iso2");
    out.fourcc("mp41");
    closeBox(out, at);
    at = openBox(out, "free");
    // A 12-byte free box whose payload is the text "free".
    out.fourcc("free");
    closeBox(out, at);
}

void buildAvcC(wz::ByteBuffer &b, const std::vector<uint8_t> &sps, const std::vector<uint8_t> &pps) {
    b.u8(1);
    // Profile, compatibility and level are bytes 1 to 3 of the SPS, just after its one-byte NAL
    // header; a short SPS gives zeros.
    b.u8(sps.size() > 1 ? sps[1] : 0);
    b.u8(sps.size() > 2 ? sps[2] : 0);
    b.u8(sps.size() > 3 ? sps[3] : 0);
    b.u8(0xFF);  // 4-byte NAL lengths
    b.u8(0xE1);  // one SPS
    b.wb16(uint16_t(sps.size()));
    b.write(sps.data(), sps.size());
    b.u8(1);
    b.wb16(uint16_t(pps.size()));
    b.write(pps.data(), pps.size());
}

void buildHvcC(wz::ByteBuffer &b, const std::vector<uint8_t> &vps, const std::vector<uint8_t> &sps,
               const std::vector<uint8_t> &pps, const std::vector<uint8_t> &sei) {
    // general profile, tier and level: bytes 6..17 of the VPS, read from its RBSP
    uint8_t ptl[12] = {};
    std::vector<uint8_t> vpsRbsp = nalToRbsp(vps.data(), vps.size());
    // A short VPS leaves the rest of ptl zero.
    for (size_t i = 0; i < 12 && 6 + i < vpsRbsp.size(); ++i) ptl[i] = vpsRbsp[6 + i];
    H265SpsInfo info;
    parseH265Sps(sps.data(), sps.size(), info);  // defaults (4:2:0, 8 bits) when unreadable

    b.u8(1);
    b.write(ptl, 12);
    b.wb16(0xF000);  // min spatial segmentation 0
    b.u8(0xFC);      // parallelism 0
    b.u8(uint8_t(0xFC | (info.chromaFormatIdc & 3)));
    b.u8(uint8_t(0xF8 | (info.bitDepthLumaMinus8 & 7)));
    b.u8(uint8_t(0xF8 | (info.bitDepthChromaMinus8 & 7)));
    b.wb16(0);  // average frame rate
    // constantFrameRate 0, temporal layer count, nesting flag and 4-byte lengths; one sub-layer
    // with nesting set gives 0x0F.
    b.u8(uint8_t(((info.maxSubLayersMinus1 + 1) & 7) << 3 | (info.temporalIdNesting & 1) << 2 | 3));
    const std::vector<uint8_t> *nals[4] = {&vps, &sps, &pps, &sei};
    uint8_t count = 0;
    // Empty parameter sets, such as a missing SEI, get no array and are not counted.
    for (auto *n : nals) count += n->empty() ? 0 : 1;
    b.u8(count);
    for (auto *n : nals) {
        if (!n->empty()) nalArray(b, *n);
    }
}

void buildMoov(wz::ByteBuffer &out, const Mp4MoovParams &p) {
    size_t at = openBox(out, "moov");
    mvhd(out, p);
    iods(out);
    if (p.trackFlags & kTrackVideo) trak(out, p, true);
    if (p.trackFlags & kTrackAudio) trak(out, p, false);
    closeBox(out, at);
}

}  // namespace wzrec
