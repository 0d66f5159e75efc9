/*
 * Encodes and decodes Base64 in the standard or URL-safe alphabet through one shared encoder and
 * two decoders. The length-bounded decoder treats any character outside the alphabet as padding,
 * and the NUL-terminated one stops at "=". The file pair streams fixed-size chunks through
 * convertFile. That function writes into a temporary file beside the target and renames it into
 * place only after the whole input has been converted. The file decoder carries its partial group
 * across chunks in captured state.
 */
#include "WzP2PSDK/AES_Code/Base64.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char kStd[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const char kUrl[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Value of a character in the alphabet, or -1.
int valueOf(const char *alphabet, char c)
{
    // Without this check, strchr would match the alphabet's own terminator and give 64.
    if (c == 0)
        return -1;
    const char *p = std::strchr(alphabet, c);
    return p ? int(p - alphabet) : -1;
}

char *encode(const char *alphabet, const uint8_t *in, int len, char *out)
{
    if (!out)
        return out;
    // A null input or a non-positive length encodes as the empty text, still terminated.
    const size_t n = in && len > 0 ? size_t(len) : 0;
    char *o = out;
    size_t i = 0;
    // Example: the bytes 0x4D 0x61 0x6E form v = 0x4D616E, whose 6-bit values 19, 22, 5 and 46
    // give "TWFu".
    for (; i + 3 <= n; i += 3) {
        uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        *o++ = alphabet[v >> 18 & 63];
        *o++ = alphabet[v >> 12 & 63];
        *o++ = alphabet[v >> 6 & 63];
        *o++ = alphabet[v & 63];
    }
    // One leftover byte yields two characters plus "==", and two leftover bytes yield three plus
    // "="; the missing low bits are zero.
    if (i < n) {
        uint32_t v = uint32_t(in[i]) << 16 | (i + 1 < n ? uint32_t(in[i + 1]) << 8 : 0);
        *o++ = alphabet[v >> 18 & 63];
        *o++ = alphabet[v >> 12 & 63];
        *o++ = i + 1 < n ? alphabet[v >> 6 & 63] : '=';
        *o++ = '=';
    }
    *o = 0;
    return out;
}

// Writes the first `count` bytes of a 24-bit group.
uint8_t *put(uint8_t *o, uint32_t v, int count)
{
    *o++ = uint8_t(v >> 16);
    // Counts 1 and 2 serve padded last groups; 3 writes a full group.
    if (count > 1)
        *o++ = uint8_t(v >> 8);
    if (count > 2)
        *o++ = uint8_t(v);
    return o;
}

int decodeBytes(const char *alphabet, const char *text, uint8_t *out)
{
    if (!text || !out)
        return 0;
    size_t n = std::strlen(text);
    uint8_t *o = out;
    // Each group of up to four characters gives have - 1 bytes. A lone trailing character carries
    // too few bits for a byte and is dropped.
    for (size_t i = 0; i < n; i += 4) {
        size_t have = n - i < 4 ? n - i : 4;
        if (have < 2)
            break;
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k) {
            // Positions past a short group, and characters outside the alphabet, add zero bits, so
            // v stays aligned as if four characters had been read.
            int d = k < have ? valueOf(alphabet, text[i + k]) : 0;
            v = v << 6 | uint32_t(d < 0 ? 0 : d);
        }
        // Anything after a group ending in "=" is ignored.
        if (have >= 3 && text[i + 2] == '=') {
            o = put(o, v, 1);
            break;
        }
        if (have == 4 && text[i + 3] == '=') {
            o = put(o, v, 2);
            break;
        }
        // Example: the three-character tail "TWE" builds v from 19, 22, 4 and 0 and writes the 2
        // bytes 0x4D 0x61.
        o = put(o, v, int(have) - 1);
    }
    return int(o - out);
}

}  // namespace

void Base64Encode(const char *text, char *out)
{
    if (!out)
        return;
    if (!text) {
        *out = 0;
        return;
    }
    encode(kStd, reinterpret_cast<const uint8_t *>(text), int(std::strlen(text)), out);
}

int Base64Decode(const char *text, int len, uint8_t *out)
{
    // Fewer than 4 characters decode to nothing.
    if (!text || !out || len < 4)
        return 0;
    uint8_t *o = out;
    // A partial group after the last multiple of four is ignored.
    for (int i = 0; i + 4 <= len; i += 4) {
        uint32_t v = 0;
        int pads = 0;
        for (int k = 0; k < 4; ++k) {
            int d = valueOf(kStd, text[i + k]);
            if (d < 0) {
                ++pads;
                d = 0;
            }
            v = v << 6 | uint32_t(d);
        }
        // Padding is counted per group, whatever its position, so a stray character mid-text
        // shortens only that group's output and decoding continues.
        o = put(o, v, pads == 2 ? 1 : pads == 1 ? 2 : 3);
    }
    return int(o - out);
}

char *Base64EncodeBytes(const uint8_t *bytes, char *out, int len)
{
    return encode(kStd, bytes, len, out);
}

int Base64DecodeBytes(const char *text, uint8_t *out)
{
    return decodeBytes(kStd, text, out);
}

char *Base64UrlEncodeBytes(const uint8_t *bytes, char *out, int len)
{
    return encode(kUrl, bytes, len, out);
}

int Base64UrlDecodeBytes(const char *text, uint8_t *out)
{
    return decodeBytes(kUrl, text, out);
}

// ---- whole files ----------------------------------------------------------

namespace {

// An output written beside its final path and renamed into place when
// complete, so a failed run never leaves a partial file there.
class PendingFile {
public:
    // mkstemp rewrites the six X's of the template. Placing the temporary file in the target's own
    // folder keeps the later rename within one filesystem.
    explicit PendingFile(const char *path) : path_(path ? path : "")
    {
        if (path_.empty())
            return;
        std::string pattern = path_ + ".XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd < 0)
            return;
        temp_ = pattern;
        // If fdopen fails, the descriptor and the temporary file are removed here, which leaves
        // ok() false.
        file_ = fdopen(fd, "wb");
        if (!file_) {
            close(fd);
            unlink(temp_.c_str());
            temp_.clear();
        }
    }
    // A temporary file that was never committed is deleted, so every early return in convertFile
    // discards partial output.
    ~PendingFile()
    {
        if (file_)
            std::fclose(file_);
        if (!temp_.empty())
            unlink(temp_.c_str());
    }
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;

    bool ok() const { return file_ != nullptr; }
    // Call this only while ok() is true; file_ is not checked here.
    bool write(const void *data, size_t n) { return std::fwrite(data, 1, n, file_) == n; }
    // Closes the file and moves it to its path. False when either fails.
    bool commit()
    {
        // file_ is cleared even when fclose fails, so the destructor never closes it twice. temp_
        // stays set in that case, so the destructor unlinks the file.
        int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0 || std::rename(temp_.c_str(), path_.c_str()) != 0)
            return false;
        temp_.clear();
        return true;
    }

private:
    std::string path_, temp_;
    FILE *file_ = nullptr;
};

struct InputFile {
    // A null path leaves f null, which convertFile reports as unreadable.
    explicit InputFile(const char *path) : f(path ? std::fopen(path, "rb") : nullptr) {}
    ~InputFile()
    {
        if (f)
            std::fclose(f);
    }
    FILE *f;
};

bool isSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\v' || c == '\f'; }

// Streams the file at inPath, chunkSize bytes at a time, through `chunk`
// (bytes, count, output, running total; 0 or a negative result) and, after
// the last chunk, `finish` (0 or a negative result); then puts the output in
// place. The total written, or a negative result.
template <class Chunk, class Finish>
int convertFile(const char *inPath, const char *outPath, size_t chunkSize, Chunk chunk, Finish finish)
{
    InputFile in(inPath);
    if (!in.f)
        return kBase64FileUnreadable;
    PendingFile out(outPath);
    if (!out.ok())
        return kBase64FileUnwritable;
    std::vector<uint8_t> buf(chunkSize);
    long long total = 0;
    for (;;) {
        const size_t n = std::fread(buf.data(), 1, chunkSize, in.f);
        // The chunk callback can receive n == 0 on the last read when the input size is an exact
        // multiple of chunkSize.
        if (const int r = chunk(buf.data(), n, out, total); r < 0)
            return r;
        // A short read ends the loop whether it came from end of file or from an error; ferror
        // below tells the two apart.
        if (n < chunkSize)
            break;
    }
    if (std::ferror(in.f))
        return kBase64FileUnreadable;
    if (const int r = finish(); r < 0)
        return r;
    // This check runs before commit, so an oversized result leaves nothing new at outPath.
    if (total > 0x7FFFFFFF)
        return kBase64FileUnwritable;  // the count would not fit the result
    return out.commit() ? int(total) : kBase64FileUnwritable;
}

}  // namespace

int Base64EncodeFile(const char *inPath, const char *outPath)
{
    // Whole groups of three per chunk, so the chunks' texts join without padding.
    constexpr size_t kChunk = 3 * 4096;
    // 12288 bytes encode to 16384 characters plus the terminator.
    std::vector<char> text(Base64EncodedSize(kChunk));
    auto chunk = [&](const uint8_t *bytes, size_t n, PendingFile &out, long long &total) {
        if (n == 0)
            return 0;
        // The minus one drops the terminator that encode appends.
        const size_t t = Base64EncodedSize(n) - 1;
        encode(kStd, bytes, int(n), text.data());
        if (!out.write(text.data(), t))
            return int(kBase64FileUnwritable);
        total += static_cast<long long>(t);
        return 0;
    };
    return convertFile(inPath, outPath, kChunk, chunk, [] { return 0; });
}

int Base64DecodeFile(const char *inPath, const char *outPath)
{
    constexpr size_t kChunk = 16384;
    std::vector<uint8_t> bytes(kChunk);
    uint32_t group = 0;
    int have = 0, pads = 0;
    auto chunk = [&](const uint8_t *text, size_t n, PendingFile &out, long long &total) {
        size_t produced = 0;
        for (size_t i = 0; i < n; ++i) {
            const char c = char(text[i]);
            if (isSpace(c))
                continue;
            if (c == '=') {
                // Padding may fill only the last one or two places of the last group.
                if (have < 2)
                    return int(kBase64FileNotBase64);
                ++pads;
                // A pad adds six zero bits so that the group still fills 24 bits.
                group <<= 6;
            } else {
                const int d = valueOf(kStd, c);
                // A digit after "=" is rejected, including after the 4 that is set once a padded
                // group completes.
                if (d < 0 || pads > 0)
                    return int(kBase64FileNotBase64);
                group = group << 6 | uint32_t(d);
            }
            if (++have == 4) {
                // produced restarts at zero in each chunk. 16384 characters yield at most 12288
                // bytes, which fits in bytes. Example: "TQ==" has pads 2 and writes 1 byte.
                produced = size_t(put(bytes.data() + produced, group, 3 - pads) - bytes.data());
                have = 0;
                group = 0;
                if (pads > 0)
                    pads = 4;  // nothing but white space may follow
            }
        }
        if (produced > 0 && !out.write(bytes.data(), produced))
            return int(kBase64FileUnwritable);
        total += static_cast<long long>(produced);
        return 0;
    };
    // A group still incomplete at end of input, such as from unpadded text, is rejected.
    return convertFile(inPath, outPath, kChunk, chunk, [&] { return have != 0 ? int(kBase64FileNotBase64) : 0; });
}
