/*
 * Builds the two camera-login payloads. Each model() zeroes a fixed-size record and writes every
 * text field at its offset through writeBase64Field. If any field fails, the whole record is wiped
 * and emptied, so a partly filled login is never returned.
 */
#include "WzP2PSDK/control/RecordsUser.h"

#include "WzP2PSDK/AES_Code/Base64.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Writes the Base64 text of `text` with its zero at `at`; false (nothing
// written) when it needs more than `width` bytes.
bool writeBase64Field(std::vector<uint8_t> &record, size_t at, size_t width, const QString &text)
{
    std::string utf8 = text.toStdString();
    // For a 64-byte field the limit is (64-1)/4*3 = 45 bytes, whose Base64 form is 60 characters
    // plus the zero. A text with an embedded zero is also refused, because Base64Encode receives
    // only the C string and not its length.
    const bool fits = utf8.size() <= userParamTextLimit(width) && utf8.find('\0') == std::string::npos;
    if (fits) {
        std::vector<char> encoded(Base64EncodedSize(utf8.size()));
        Base64Encode(utf8.c_str(), encoded.data());
        std::memcpy(record.data() + at, encoded.data(), std::strlen(encoded.data()) + 1);
        std::fill(encoded.begin(), encoded.end(), 0);
    }
    // The texts are passwords: wipe the copies.
    std::fill(utf8.begin(), utf8.end(), 0);
    return fits;
}

void wipe(std::vector<uint8_t> &record)
{
    // The bytes are zeroed before clear() so they are overwritten while the vector still owns
    // them.
    std::fill(record.begin(), record.end(), 0);
    record.clear();
}

}  // namespace

std::vector<uint8_t> UserParamExtRecord::model() const
{
    std::vector<uint8_t> out(kSize, 0);
    if (!writeBase64Field(out, kUserAt, kUserWidth, userName) ||
        !writeBase64Field(out, kPasswordAt, kPasswordWidth, password))
        wipe(out);
    return out;
}

std::vector<uint8_t> UserParamRecord::model() const
{
    std::vector<uint8_t> out(kSize, 0);
    if (!writeBase64Field(out, kNewUserAt, kFieldWidth, newUserName) ||
        !writeBase64Field(out, kNewPasswordAt, kFieldWidth, newPassword) ||
        !writeBase64Field(out, kOldUserAt, kFieldWidth, oldUserName) ||
        !writeBase64Field(out, kOldPasswordAt, kFieldWidth, oldPassword))
        wipe(out);
    return out;
}
