#pragma once
// The camera login change, in its two forms: the long one (0x4166, for a
// camera that marks both 0x4166 and 0x417D) and the short one (0x7106). The
// live view, the remote playback page and the camera-login settings page all
// send it through these records (MyDefCamera::requestChangePassword picks the
// form). Each text field holds the Base64 text (standard alphabet, "="
// padding) of the string's UTF-8 bytes and its terminating zero, in a record
// zeroed first. A text whose Base64 form does not fit its field is refused:
// the builder then gives nothing to send, never a cut or overrun field.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// The longest UTF-8 text, in bytes, whose Base64 form and terminating zero
// fit a field of `width` bytes.
constexpr size_t userParamTextLimit(size_t width) { return width == 0 ? 0 : (width - 1) / 4 * 3; }

// Payload of 0x4166, 688 bytes: the user name and the new password.
class UserParamExtRecord {
public:
    static constexpr size_t kSize = 688;
    static constexpr size_t kUserAt = 0, kUserWidth = 342;
    static constexpr size_t kPasswordAt = 342, kPasswordWidth = 346;

    QString userName, password;

    // Empty when a text is too long for its field.
    std::vector<uint8_t> model() const;
};

// Payload of 0x7106, 264 bytes: the new login, a zero word, then the
// current login the camera checks.
class UserParamRecord {
public:
    static constexpr size_t kSize = 264;
    static constexpr size_t kFieldWidth = 64;
    static constexpr size_t kNewUserAt = 0, kNewPasswordAt = 64, kZeroWordAt = 128;
    static constexpr size_t kOldUserAt = 132, kOldPasswordAt = 196;

    QString newUserName, newPassword, oldUserName, oldPassword;

    // Empty when a text is too long for its field.
    std::vector<uint8_t> model() const;
};
