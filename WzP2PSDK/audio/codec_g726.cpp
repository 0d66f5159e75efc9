#include "WzP2PSDK/audio/codec_g726.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "WzP2PSDK/tools/Wz_Log.h"
#include "WzP2PSDK/audio/g711.h"
#include "base/ByteStream.h"

// The adaptive quantiser, predictor and speed control of ITU-T G.726 in the
// standard's fixed-point arithmetic. Negative values of the 11-bit floating
// formats (dq, sr) are kept as the magnitude form minus 0x400, so the sign
// is the sign of the int and the exponent and mantissa bits stay in place.
struct G726Predictor {
    int yl = 34816;  // locked scale factor
    int yu = 544;    // unlocked scale factor
    int dms = 0;     // short-term average of F(I)
    int dml = 0;     // long-term average of F(I)
    int ap = 0;      // speed control
    int a[2] = {0, 0};
    int b[6] = {0, 0, 0, 0, 0, 0};
    int pk[2] = {0, 0};
    int dq[6] = {32, 32, 32, 32, 32, 32};
    int sr[2] = {32, 32};
    int td = 0;      // tone detected
};

namespace {

// Per-rate tables of the standard: quantiser decision levels (log domain,
// 7 fractional bits), reconstruction levels, scale-factor multipliers W(I)
// (9 fractional bits) and speed-control values F(I), all indexed by code.
struct RateTables {
    int bits;        // bits per code word
    int groupCodes;  // code words per 4-byte group
    const int *qtab;
    int qsize;
    const int *dqln;
    const int *wi;
    const int *fi;
};

constexpr int kQtab16[] = {261};
constexpr int kDqln16[] = {116, 365, 365, 116};
constexpr int kWi16[] = {-704, 14048, 14048, -704};
constexpr int kFi16[] = {0, 0xE00, 0xE00, 0};

constexpr int kQtab24[] = {8, 218, 331};
constexpr int kDqln24[] = {-2048, 135, 273, 373, 373, 273, 135, -2048};
constexpr int kWi24[] = {-128, 960, 4384, 18624, 18624, 4384, 960, -128};
constexpr int kFi24[] = {0, 0x200, 0x400, 0xE00, 0xE00, 0x400, 0x200, 0};

constexpr int kQtab32[] = {-124, 80, 178, 246, 300, 349, 400};
constexpr int kDqln32[] = {-2048, 4, 135, 213, 273, 323, 373, 425,
                           425,   373, 323, 273, 213, 135, 4,   -2048};
constexpr int kWi32[] = {-384,  576,  1312, 2048, 3584, 6336, 11360, 35904,
                         35904, 11360, 6336, 3584, 2048, 1312, 576,  -384};
constexpr int kFi32[] = {0,     0,     0,     0x200, 0x200, 0x200, 0x600, 0xE00,
                         0xE00, 0x600, 0x200, 0x200, 0x200, 0,     0,     0};

constexpr int kQtab40[] = {-122, -16, 68, 139, 198, 250, 298, 339, 378, 413, 445, 475, 502, 528, 553};
constexpr int kDqln40[] = {-2048, -66, 28,  104, 169, 224, 274, 318, 358, 395, 429,
                           459,   488, 514, 539, 566, 566, 539, 514, 488, 459, 429,
                           395,   358, 318, 274, 224, 169, 104, 28,  -66, -2048};
constexpr int kWi40[] = {448,   448,   768,   1248,  1280,  1312,  1856,  3200,  4512,  5728,  7008,
                         8960,  11456, 14080, 16928, 22272, 22272, 16928, 14080, 11456, 8960,  7008,
                         5728,  4512,  3200,  1856,  1312,  1280,  1248,  768,   448,   448};
constexpr int kFi40[] = {0,     0,     0,     0,     0,     0x200, 0x200, 0x200, 0x200, 0x200, 0x400,
                         0x600, 0x800, 0xA00, 0xC00, 0xC00, 0xC00, 0xC00, 0xA00, 0x800, 0x600, 0x400,
                         0x200, 0x200, 0x200, 0x200, 0x200, 0,     0,     0,     0,     0};

constexpr RateTables kRates[] = {
    {2, 16, kQtab16, 1, kDqln16, kWi16, kFi16},
    {3, 10, kQtab24, 3, kDqln24, kWi24, kFi24},
    {4, 8, kQtab32, 7, kDqln32, kWi32, kFi32},
    {5, 6, kQtab40, 15, kDqln40, kWi40, kFi40},
};

// The standard's 16-bit two's complement words wrap; so do ours.
int wrap16(int v) { return int16_t(uint16_t(unsigned(v))); }

// A reconstructed value as a 16-bit sample: loud passages can take it past
// the 16-bit range, where it saturates rather than wrapping into a click.
int16_t saturate16(int v) { return int16_t(std::clamp(v, -32768, 32767)); }

// Number of significant bits of a non-negative value (0 for 0).
int bitLength(int v) { return std::bit_width(unsigned(v)); }

// 11-bit floating form (4-bit exponent, 6-bit mantissa) of a magnitude.
int floatOf(int mag) {
    const int e = bitLength(mag);
    return (e << 6) + ((mag << 6) >> e);
}

// FMULT: coefficient an (two's complement) times srn in the floating form.
int fmult(int an, int srn) {
    const int anmag = an > 0 ? an : ((-an) & 0x1FFF);
    const int anexp = bitLength(anmag) - 6;
    const int anmant = anmag == 0 ? 32 : anexp >= 0 ? anmag >> anexp : anmag << -anexp;
    const int wanexp = anexp + ((srn >> 6) & 0xF) - 13;
    const int wanmant = (anmant * (srn & 0x3F) + 0x30) >> 4;
    const int mag = wanexp >= 0 ? (wanmant << wanexp) & 0x7FFF : wanmant >> -wanexp;
    return (an ^ srn) < 0 ? -mag : mag;
}

struct Estimate {
    int se;   // signal estimate
    int sez;  // zero-section part
};

Estimate estimate(const G726Predictor &p) {
    int sezi = 0;
    for (int i = 0; i < 6; ++i) sezi += fmult(p.b[i] >> 2, p.dq[i]);
    sezi = wrap16(sezi);
    const int sei = wrap16(sezi + fmult(p.a[1] >> 2, p.sr[1]) + fmult(p.a[0] >> 2, p.sr[0]));
    return {sei >> 1, sezi >> 1};
}

// MIX: quantiser scale factor from the locked and unlocked factors.
int stepSize(const G726Predictor &p) {
    if (p.ap >= 256) return p.yu;
    int y = p.yl >> 6;
    const int dif = p.yu - y;
    const int al = p.ap >> 2;
    if (dif > 0) {
        y += (dif * al) >> 6;
    } else if (dif < 0) {
        y += (dif * al + 0x3F) >> 6;
    }
    return y;
}

// LOG, SUBTB and QUAN: the code word of difference d at scale y.
int quantize(const RateTables &r, int d, int y) {
    const int dqm = std::abs(d);
    const int e = bitLength(dqm >> 1);
    const int dl = (e << 7) + (((dqm << 7) >> e) & 0x7F);
    const int dln = dl - (y >> 2);
    int i = 0;
    while (i < r.qsize && dln >= r.qtab[i]) ++i;
    const int top = (r.qsize << 1) + 1;
    if (d < 0) return top - i;
    if (i == 0) {
        // The zero region's code; at 16 kbit/s the positive side of it is a
        // level of its own (code 0).
        return r.bits == 2 ? 0 : top;
    }
    return i;
}

// ADDA and ANTILOG: the quantised difference in sign-magnitude form.
int reconstruct(bool negative, int dqln, int y) {
    const int dql = dqln + (y >> 2);
    if (dql < 0) return negative ? -0x8000 : 0;
    const int dex = (dql >> 7) & 15;
    const int dqt = 128 + (dql & 127);
    const int dq = (dqt << 7) >> (14 - dex);
    return negative ? dq - 0x8000 : dq;
}

void update(G726Predictor &p, const RateTables &r, int code, int y, int dq, int sr, int dqsez) {
    const int wi = r.wi[code], fi = r.fi[code];
    const int pk0 = dqsez < 0 ? 1 : 0;
    const int mag = dq & 0x7FFF;

    // TRANS: a transition from a tone (modem signal) resets the predictor.
    const int ylint = p.yl >> 15;
    const int ylfrac = (p.yl >> 10) & 0x1F;
    const int thr1 = (32 + ylfrac) << ylint;
    const int thr2 = ylint > 9 ? 31 << 10 : thr1;
    const int dqthr = (thr2 + (thr2 >> 1)) >> 1;
    const bool tr = p.td != 0 && mag > dqthr;

    // FUNCTW, FILTD, LIMB, FILTE: scale factor adaptation.
    p.yu = y + ((wi - y) >> 5);
    if (p.yu < 544) {
        p.yu = 544;
    } else if (p.yu > 5120) {
        p.yu = 5120;
    }
    p.yl += p.yu + ((-p.yl) >> 6);

    int a2p = 0;
    if (tr) {
        p.a[0] = p.a[1] = 0;
        for (int &bi : p.b) bi = 0;
    } else {
        const int pks1 = pk0 ^ p.pk[0];
        // UPA2 and LIMC
        a2p = p.a[1] - (p.a[1] >> 7);
        if (dqsez != 0) {
            const int fa1 = pks1 ? p.a[0] : -p.a[0];
            if (fa1 < -8191) {
                a2p -= 0x100;
            } else if (fa1 > 8191) {
                a2p += 0xFF;
            } else {
                a2p += fa1 >> 5;
            }
            if (pk0 ^ p.pk[1]) {
                if (a2p <= -12160) {
                    a2p = -12288;
                } else if (a2p >= 12416) {
                    a2p = 12288;
                } else {
                    a2p -= 0x80;
                }
            } else if (a2p <= -12416) {
                a2p = -12288;
            } else if (a2p >= 12160) {
                a2p = 12288;
            } else {
                a2p += 0x80;
            }
        }
        p.a[1] = a2p;
        // UPA1 and LIMD
        p.a[0] -= p.a[0] >> 8;
        if (dqsez != 0) p.a[0] += pks1 == 0 ? 192 : -192;
        const int a1ul = 15360 - a2p;
        if (p.a[0] < -a1ul) {
            p.a[0] = -a1ul;
        } else if (p.a[0] > a1ul) {
            p.a[0] = a1ul;
        }
        // UPB: the 40 kbit/s coder leaks its zeros more slowly, so they can
        // reach the limits of their 16-bit words and wrap.
        for (int i = 0; i < 6; ++i) {
            int bi = p.b[i] - (p.b[i] >> (r.bits == 5 ? 9 : 8));
            if (mag != 0) bi += (dq ^ p.dq[i]) >= 0 ? 128 : -128;
            p.b[i] = wrap16(bi);
        }
    }

    // FLOATA, FLOATB and the delays
    for (int i = 5; i > 0; --i) p.dq[i] = p.dq[i - 1];
    if (mag == 0) {
        p.dq[0] = dq >= 0 ? 0x20 : 0x20 - 0x400;
    } else {
        p.dq[0] = floatOf(mag) - (dq >= 0 ? 0 : 0x400);
    }
    p.sr[1] = p.sr[0];
    if (sr == 0) {
        p.sr[0] = 0x20;
    } else if (sr > 0) {
        p.sr[0] = floatOf(sr);
    } else if (sr > -32768) {
        p.sr[0] = floatOf(-sr) - 0x400;
    } else {
        p.sr[0] = 0x20 - 0x400;
    }
    p.pk[1] = p.pk[0];
    p.pk[0] = pk0;

    // TONE
    if (tr) {
        p.td = 0;
    } else {
        p.td = a2p < -11776 ? 1 : 0;
    }

    // FILTA, FILTB, SUBTC, FILTC: adaptation speed control.
    p.dms += (fi - p.dms) >> 5;
    p.dml += ((fi << 2) - p.dml) >> 7;
    if (tr) {
        p.ap = 256;
    } else if (y < 1536 || p.td == 1 || std::abs((p.dms << 2) - p.dml) >= (p.dml >> 3)) {
        p.ap += (0x200 - p.ap) >> 4;
    } else {
        p.ap += (-p.ap) >> 4;
    }
}

int signBit(const RateTables &r) { return 1 << (r.bits - 1); }

// One sample through the encoder: 14-bit linear in, code word out.
int encodeSample(G726Predictor &p, const RateTables &r, int sl) {
    const Estimate est = estimate(p);
    const int y = stepSize(p);
    const int code = quantize(r, sl - est.se, y);
    const int dq = reconstruct(code & signBit(r), r.dqln[code], y);
    const int sr = wrap16(dq < 0 ? est.se - (dq & 0x7FFF) : est.se + dq);
    update(p, r, code, y, dq, sr, wrap16(sr + est.sez - est.se));
    return code;
}

// Synchronous tandem adjustment: nudges the G.711 output by one level when
// re-encoding it would not give the same code word back.
uint8_t tandemAlaw(const RateTables &r, int sr, int se, int y, int code) {
    if (sr <= -32768) sr = -1;
    const uint8_t sp = linear2alaw(saturate16((sr >> 1) << 3));
    const int id = quantize(r, (alaw2linear(sp) >> 2) - se, y);
    if (id == code) return sp;
    const int im = code ^ signBit(r), imx = id ^ signBit(r);
    if (imx > im) {  // one level lower
        if (sp & 0x80) return sp == 0xD5 ? 0x55 : uint8_t(((sp ^ 0x55) - 1) ^ 0x55);
        return sp == 0x2A ? 0x2A : uint8_t(((sp ^ 0x55) + 1) ^ 0x55);
    }
    if (sp & 0x80) return sp == 0xAA ? 0xAA : uint8_t(((sp ^ 0x55) + 1) ^ 0x55);
    return sp == 0x55 ? 0xD5 : uint8_t(((sp ^ 0x55) - 1) ^ 0x55);
}

uint8_t tandemUlaw(const RateTables &r, int sr, int se, int y, int code) {
    if (sr <= -32768) sr = 0;
    const uint8_t sp = linear2ulaw(saturate16(sr << 2));
    const int id = quantize(r, (ulaw2linear(sp) >> 2) - se, y);
    if (id == code) return sp;
    const int im = code ^ signBit(r), imx = id ^ signBit(r);
    if (imx > im) {  // one level lower
        if (sp & 0x80) return sp == 0xFF ? 0x7E : uint8_t(sp + 1);
        return sp == 0 ? 0 : uint8_t(sp - 1);
    }
    if (sp & 0x80) return sp == 0x80 ? 0x80 : uint8_t(sp - 1);
    return sp == 0x7F ? 0xFE : uint8_t(sp + 1);
}

int bytesPerSample(uint8_t coding) { return coding == AUDIO_ENCODING_LINEAR ? 2 : 1; }

// One code word through the decoder; writes one sample in the state's coding.
void decodeSample(G726State &h, const RateTables &r, int code, uint8_t *out) {
    G726Predictor &p = *h.state;
    const Estimate est = estimate(p);
    const int y = stepSize(p);
    const int dq = reconstruct(code & signBit(r), r.dqln[code], y);
    const int sr = wrap16(dq < 0 ? est.se - (dq & 0x7FFF) : est.se + dq);
    update(p, r, code, y, dq, sr, wrap16(sr - est.se + est.sez));
    switch (h.coding) {
    case AUDIO_ENCODING_ALAW: *out = tandemAlaw(r, sr, est.se, y, code); break;
    case AUDIO_ENCODING_ULAW: *out = tandemUlaw(r, sr, est.se, y, code); break;
    default: {
        const int16_t v = saturate16(sr << 2);
        std::memcpy(out, &v, 2);
    }
    }
}

int readSample(uint8_t coding, const uint8_t *in) {
    switch (coding) {
    case AUDIO_ENCODING_ALAW: return alaw2linear(*in) >> 2;
    case AUDIO_ENCODING_ULAW: return ulaw2linear(*in) >> 2;
    default: {
        int16_t v;
        std::memcpy(&v, in, 2);
        return v >> 2;
    }
    }
}

bool validHandle(const G726State *h) {
    return h && h->state && h->rate <= G726_40 && h->coding <= AUDIO_ENCODING_LINEAR;
}

}  // namespace

int g726_state_create(uint8_t bitrule, uint8_t coding, G726State **handle) {
    if (!handle) {
        WZ_LOG(Wz_LogE, "state != NULL", 1, 1);
        return 0;
    }
    *handle = nullptr;
    if (bitrule > G726_40) {
        WZ_LOG(Wz_LogE, "bitrule>=G726_16 && bitrule<=G726_40", 1, 1);
        return 0;
    }
    if (coding > AUDIO_ENCODING_LINEAR) {
        WZ_LOG(Wz_LogE,
               "coding==AUDIO_ENCODING_ALAW || coding==AUDIO_ENCODING_ULAW || coding==AUDIO_ENCODING_LINEAR",
               1, 1);
        return 0;
    }
    auto *h = new (std::nothrow) G726State{nullptr, bitrule, coding};
    if (!h) return 0;
    h->state = new (std::nothrow) G726Predictor;
    if (!h->state) {
        delete h;
        return 0;
    }
    *handle = h;
    return 1;
}

void g726_state_destroy(G726State **handle) {
    if (!handle || !*handle) return;
    delete (*handle)->state;
    delete *handle;
    *handle = nullptr;
}

int g726_pack(uint8_t *out, const uint8_t *codes, int num_cw, int bits) {
    if (!out || !codes || bits < 2 || bits > 5 || num_cw != kRates[bits - 2].groupCodes) {
        WZ_LOG(Wz_LogE2, "num_cw", num_cw, bits, 0, 1, 1);
        return -1;
    }
    uint32_t word = 0;
    const uint32_t mask = (1u << bits) - 1;
    for (int i = 0; i < num_cw; ++i) word = word << bits | (codes[i] & mask);
    wz::wb32(out, word);
    return 0;
}

int g726_encode(G726State *handle, const uint8_t *inBuf, int inLen, uint8_t *outBuf, int outCap,
                int *outLen) {
    if (!validHandle(handle) || !inBuf || !outBuf || inLen <= 0 || outCap < 0 || !outLen) {
        WZ_LOG(Wz_LogE, "pHandle != NULL && inBuf != NULL && outBuf != NULL && inLen > 0 && outLen != NULL",
               1, 1);
        if (outLen) *outLen = 0;
        return -1;
    }
    const RateTables &r = kRates[handle->rate];
    const int bps = bytesPerSample(handle->coding);
    const int groupIn = r.groupCodes * bps;
    int groups = inLen / groupIn;
    if (groups > outCap / 4) groups = outCap / 4;
    uint8_t codes[16];
    for (int g = 0; g < groups; ++g) {
        const uint8_t *in = inBuf + g * groupIn;
        for (int i = 0; i < r.groupCodes; ++i)
            codes[i] = uint8_t(encodeSample(*handle->state, r, readSample(handle->coding, in + i * bps)));
        g726_pack(outBuf + 4 * g, codes, r.groupCodes, r.bits);
    }
    *outLen = groups * 4;
    return groups * groupIn;
}

int g726_decode(G726State *handle, const uint8_t *inBuf, int inLen, uint8_t *outBuf, int outCap,
                int *outLen) {
    if (!validHandle(handle) || !inBuf || !outBuf || inLen < 0 || outCap < 0 || !outLen) {
        WZ_LOG(Wz_LogE, "pHandle != NULL && inBuf != NULL && outBuf != NULL && outLen != NULL", 1, 1);
        if (outLen) *outLen = 0;
        return -1;
    }
    const RateTables &r = kRates[handle->rate];
    const int bps = bytesPerSample(handle->coding);
    // A unit is one byte at 16 and 32 kbit/s, one 4-byte group at 24 and 40.
    const bool byteUnits = r.bits == 2 || r.bits == 4;
    const int unitIn = byteUnits ? 1 : 4;
    const int unitCodes = byteUnits ? 8 / r.bits : r.groupCodes;
    int units = inLen / unitIn;
    if (units > outCap / (unitCodes * bps)) units = outCap / (unitCodes * bps);
    const uint32_t mask = (1u << r.bits) - 1;
    uint8_t *out = outBuf;
    for (int u = 0; u < units; ++u) {
        const uint8_t *in = inBuf + u * unitIn;
        const uint32_t word = byteUnits ? in[0] : wz::rb32(in);
        const int width = byteUnits ? 8 : r.bits * r.groupCodes;
        for (int i = 0; i < unitCodes; ++i) {
            const int code = int(word >> (width - r.bits * (i + 1)) & mask);
            decodeSample(*handle, r, code, out);
            out += bps;
        }
    }
    *outLen = int(out - outBuf);
    return units * unitIn;
}
