/*
 * Loads video fixtures cut into NAL or access units by the wz splitters, and produces per-frame
 * MD5s two ways: from a decoded YUV buffer through OpenSSL's EVP digest, and from the ffmpeg
 * tool's framemd5 output, so the tests can compare them.
 */
#include "tests/WzP2PSDK/data/VideoOracle.h"

#include <openssl/evp.h>

#include <sstream>

#include "WzP2PSDK/data/AnnexB.h"
#include "WzP2PSDK/data/PlaneLayout.h"
#include "tests/support/TestSupport.h"

namespace wztest {

namespace {

std::string hexMd5(EVP_MD_CTX *ctx)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    EVP_DigestFinal_ex(ctx, md, &len);
    return hex(md, len);
}

}  // namespace

namespace {

// The fixture's bytes cut at the given ranges (offset, size).
template <typename Ranges>
Stream cut(const std::string &name, int videoType, Ranges split)
{
    Stream s;
    s.bytes = readFile(fixture("video/" + name));
    // The splitter returns offset and size ranges into s.bytes, and each range is copied out as
    // its own unit.
    for (const auto &r : split(s.bytes.data(), s.bytes.size(), videoType))
        s.units.emplace_back(s.bytes.begin() + long(r.offset),
                             s.bytes.begin() + long(r.offset + r.size));
    return s;
}

}  // namespace

Stream loadAccessUnits(const std::string &name, int videoType)
{
    return cut(name, videoType, wz::splitAccessUnits);
}

Stream loadNalUnits(const std::string &name, int videoType)
{
    return cut(name, videoType, wz::splitNalUnits);
}

std::string yuvFrameMd5(const uint8_t *buffer, int w, int h)
{
    const wz::YuvPlaneLayout l = wz::yuvPlaneLayout(w, h);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    // Hashes Y, then U at uOffset, then V at vOffset, so the digest follows yuv420p order whatever
    // order the layout puts the planes in.
    EVP_DigestUpdate(ctx, buffer, size_t(l.ySize));
    EVP_DigestUpdate(ctx, buffer + l.uOffset, size_t(l.chromaSize));
    EVP_DigestUpdate(ctx, buffer + l.vOffset, size_t(l.chromaSize));
    std::string md5 = hexMd5(ctx);
    EVP_MD_CTX_free(ctx);
    return md5;
}

std::vector<std::string> ffmpegFrameMd5s(const std::string &name)
{
    std::string out;
    // The -autoscale 0 option keeps each frame at its own size across a resolution change.
    run("ffmpeg -v error -i '" + fixture("video/" + name) +
            "' -autoscale 0 -pix_fmt yuv420p -f framemd5 -",
        &out);
    std::vector<std::string> md5s;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // Skips blank lines and '#' header lines; on every other line the MD5 is the text after
        // the last space.
        if (line.empty() || line[0] == '#')
            continue;
        md5s.push_back(line.substr(line.rfind(' ') + 1));
    }
    return md5s;
}

}  // namespace wztest
