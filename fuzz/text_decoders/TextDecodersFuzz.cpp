// Outside text into the SDK's text decoders: the fixed-key text cipher, the
// Base64 decoders (standard and URL-safe, groups and NUL-terminated texts,
// whole files) and the URL form-value decoder, each in a buffer of exactly
// the size its contract names, so a write past it is caught. The input's
// bytes also go the other way: what each encoder makes must decode back.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "WzP2PSDK/AES_Code/AesHelpers.h"
#include "WzP2PSDK/AES_Code/Base64.h"
#include "WzP2PSDK/AES_Code/UrlCoding.h"
#include "fuzz/support/InputFile.h"
#include "fuzz/support/ScratchFolder.h"

namespace {

// Traps when a rule is broken, so the fuzzer reports it as a crash.
void check(bool holds)
{
    if (!holds)
        __builtin_trap();
}

// memcmp is skipped for n == 0, where either pointer may be null.
bool sameBytes(const void *a, const void *b, size_t n)
{
    return n == 0 || std::memcmp(a, b, n) == 0;
}

void decoders(const uint8_t *data, size_t size)
{
    // std::string keeps a NUL after its bytes, so c_str() is terminated even when the input has
    // none; textLen stops at the first NUL inside the input.
    const std::string text(reinterpret_cast<const char *>(data), size);  // NUL-terminated copy
    const size_t textLen = std::strlen(text.c_str());
    {
        std::vector<char> buf(data, data + size);
        // Decrypting in place must not grow the text past its buffer.
        const int n = WZ_P2P_TextDecrypt(buf.empty() ? nullptr : buf.data(), int(buf.size()));
        check(n <= int(buf.size()));
    }
    {
        // At most 3 bytes come from each whole group of 4 characters: 10 characters allow 6 bytes.
        std::vector<uint8_t> out(3 * (size / 4));
        const int n = Base64Decode(text.data(), int(size), out.empty() ? nullptr : out.data());
        check(n >= 0 && size_t(n) <= out.size());
    }
    for (auto decode : {Base64DecodeBytes, Base64UrlDecodeBytes}) {
        // The NUL-terminated decoders get room for a started group as well: 5 characters allow 6
        // bytes.
        std::vector<uint8_t> out(3 * ((textLen + 3) / 4));
        const int n = decode(text.c_str(), out.empty() ? nullptr : out.data());
        check(n >= 0 && size_t(n) <= out.size());
    }
    // Buffers of the full length, half of it, and one byte; the returned length must stay below
    // each buffer's size.
    for (int outSize : {int(textLen) + 1, int(textLen / 2) + 1, 1}) {
        std::vector<char> out(static_cast<size_t>(outSize));
        const int n = UrlDecode(text.c_str(), out.data(), outSize);
        check(n < outSize);
    }
    {
        std::vector<uint8_t> block(data, data + size);
        // The key is the input's text up to its first NUL, and the same bytes are then decrypted
        // with it.
        WZ_P2P_SetEncryptKey(text.c_str(), int(textLen));
        WZ_P2P_DecryptBlocks(block.empty() ? nullptr : block.data(), int(block.size()));
    }
    // Static, so one in-memory file serves every input; the output goes into this input's scratch
    // folder, which is removed on return.
    static fuzzsupport::InputFile in;
    const fuzzsupport::ScratchFolder folder;
    if (const char *path = in.set(data, size); path && folder.ok())
        Base64DecodeFile(path, (folder.path() + "out").c_str());
}

void roundTrips(const uint8_t *data, size_t size)
{
    const int len = int(size);
    {
        // The decoder's room is measured with strlen, so the encoder must end its text with a NUL
        // inside this buffer.
        std::vector<char> text(Base64EncodedSize(size));
        Base64EncodeBytes(data, text.data(), len);
        std::vector<uint8_t> back(3 * ((std::strlen(text.data()) + 3) / 4));
        const int n = Base64DecodeBytes(text.data(), back.empty() ? nullptr : back.data());
        check(n == len && sameBytes(back.data(), data, size));
        // The URL-safe pass reuses the same text and back buffers.
        Base64UrlEncodeBytes(data, text.data(), len);
        const int m = Base64UrlDecodeBytes(text.data(), back.empty() ? nullptr : back.data());
        check(m == len && sameBytes(back.data(), data, size));
    }
    // Only the bytes before the first NUL, since the URL coders take C strings.
    const std::string plain(reinterpret_cast<const char *>(data), strnlen(reinterpret_cast<const char *>(data), size));
    {
        // Each byte encodes to at most three characters, such as %41, plus a NUL; decoding back
        // needs the plain length plus a NUL.
        std::vector<char> encoded(3 * plain.size() + 1), back(plain.size() + 1);
        check(UrlEncode(plain.c_str(), encoded.data(), int(encoded.size())) >= 0);
        check(UrlDecode(encoded.data(), back.data(), int(back.size())) == int(plain.size()) && plain == back.data());
    }
    {
        // Room for 4 characters per started 3 bytes plus a NUL: 5 bytes give 8 characters in a
        // 9-byte buffer.
        std::vector<char> buf((size + 2) / 3 * 4 + 1, 0);
        std::memcpy(buf.data(), data, size);
        const int n = WZ_P2P_TextEncrypt(buf.data(), len, int(buf.size()));
        // The encrypted length must be exactly that count of characters.
        check(n == int((size + 2) / 3 * 4));
        const int m = WZ_P2P_TextDecrypt(buf.data(), n);
        // Decrypting must give back the original length and bytes.
        check(m == len && sameBytes(buf.data(), data, size));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Inputs above 4096 bytes are skipped.
    if (size > 4096)
        return 0;
    decoders(data, size);
    roundTrips(data, size);
    return 0;
}
