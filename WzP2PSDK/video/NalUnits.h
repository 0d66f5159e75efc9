#pragma once
// Annex-B access units as the cameras send them: NAL units behind 3- or
// 4-byte start codes. Splitting, NAL types and the few H.265 parameter-set
// fields the MP4 sample entry needs, read from the RBSP with a bounded
// bit reader.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace wzrec {

struct NalUnit {
    size_t offset;  // of the NAL header byte within the access unit
    size_t size;    // NAL bytes, without start code and trailing zero bytes
};

// Splits an access unit into its NAL units. Returns false when the data does
// not begin with a start code (00 00 01 or 00 00 00 01); empty units are left out.
bool splitAnnexB(const uint8_t *data, size_t size, std::vector<NalUnit> &out);

inline int h264NalType(uint8_t b) { return b & 0x1F; }
inline int h265NalType(uint8_t b) { return (b >> 1) & 0x3F; }

enum : int {
    kH264Idr = 5, kH264Sei = 6, kH264Sps = 7, kH264Pps = 8,
    kH265IdrWRadl = 19, kH265IdrNLp = 20, kH265Cra = 21,
    kH265Vps = 32, kH265Sps = 33, kH265Pps = 34, kH265SeiPrefix = 39,
};

// Removes the emulation-prevention bytes (00 00 03 -> 00 00).
std::vector<uint8_t> nalToRbsp(const uint8_t *nal, size_t size);

// MSB-first bit reader over a byte span; reading past the end yields zeros
// and clears ok().
class BitReader {
public:
    BitReader(const uint8_t *data, size_t size) : p_(data), bits_(size * 8) {}
    uint32_t u(int n);
    uint32_t ue();
    int32_t se();
    void skip(size_t n);
    bool ok() const { return ok_; }

private:
    const uint8_t *p_;
    size_t bits_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Fields of an H.265 SPS that the hvcC record carries.
struct H265SpsInfo {
    uint32_t maxSubLayersMinus1 = 0;
    uint32_t temporalIdNesting = 0;
    uint32_t chromaFormatIdc = 1;
    uint32_t bitDepthLumaMinus8 = 0;
    uint32_t bitDepthChromaMinus8 = 0;
};

// Parses the SPS NAL unit (with its two header bytes); false when it is too
// short or a value is out of range.
bool parseH265Sps(const uint8_t *nal, size_t size, H265SpsInfo &info);

// What a sequence parameter set says of its pictures: their size (inside
// the cropping or conformance window) and, when the SPS carries timing
// information, the frame rate.
struct SpsPictureInfo {
    int width = 0;
    int height = 0;
    double frameRate = 0;  // 0: the SPS gives none
};

// Read from an H.264 or H.265 SPS NAL unit (with its header). False when
// the unit is too short to hold the size or a value is out of range; a rate
// that cannot be read leaves frameRate 0.
bool parseH264SpsPicture(const uint8_t *nal, size_t size, SpsPictureInfo &info);
bool parseH265SpsPicture(const uint8_t *nal, size_t size, SpsPictureInfo &info);
// The first SPS of an Annex-B stream (videoType 5 H.265, else H.264).
bool findSpsPicture(const uint8_t *data, size_t size, int videoType, SpsPictureInfo &info);

}  // namespace wzrec
