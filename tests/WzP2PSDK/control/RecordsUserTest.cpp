// The camera login-change records: both forms against bytes laid out by
// hand, their Base64 texts against the openssl tool, and the field limits
// (the longest text that fits, one byte more refused, never a cut field).
#include "WzP2PSDK/control/RecordsUser.h"
#include "tests/WzP2PSDK/control/RecordsTestBytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The openssl tool's Base64 of the text's UTF-8 bytes.
std::string opensslBase64(const std::string &utf8)
{
    // The text goes through a file in a temporary directory; -A keeps the Base64 on one line with
    // no breaks.
    wztest::TempDir dir;
    const std::string file = dir.str() + "/text";
    wztest::writeFile(file, std::vector<uint8_t>(utf8.begin(), utf8.end()));
    std::string out;
    EXPECT_EQ(wztest::run("openssl base64 -A -in '" + file + "'", &out), 0);
    return out;
}

// Reads a field's text up to its first NUL or the end of its width, whichever comes first.
std::string fieldText(const std::vector<uint8_t> &record, size_t at, size_t width)
{
    std::string s;
    for (size_t i = at; i < at + width && record[i] != 0; ++i)
        s.push_back(char(record[i]));
    return s;
}

}  // namespace

// Long form, 688 bytes: the Base64 user name at 0 and the Base64 password at 342; "admin" becomes
// "YWRtaW4=".
TEST(UserParamRecords, LongFormPutsThePasswordAtByte342)
{
    UserParamExtRecord r;
    r.userName = "admin";
    r.password = "Abcdef12";
    EXPECT_EQ(r.model(), std::vector<uint8_t>(Golden(688).text(0, "YWRtaW4=").text(342, "QWJjZGVmMTI=")));
}

// Short form, 264 bytes: new user at 0, new password at 64, current user at 132, current password
// at 196, each as Base64.
TEST(UserParamRecords, ShortFormCarriesTheNewAndTheCurrentLogin)
{
    UserParamRecord r;
    r.newUserName = "admin";
    r.newPassword = "Abcdef12";
    r.oldUserName = "admin";
    r.oldPassword = "mirel";
    const std::vector<uint8_t> expected =
        Golden(264).text(0, "YWRtaW4=").text(64, "QWJjZGVmMTI=").text(132, "YWRtaW4=").text(196, "bWlyZWw=");
    EXPECT_EQ(r.model(), expected);  // bytes 128-131 and 260-263 stay zero
}

TEST(UserParamRecords, TextsAreTheBase64OfTheirUtf8AsOpensslWritesIt)
{
    if (!wztest::haveTool("openssl"))
        GTEST_SKIP() << "no openssl";
    // One and two bytes give the two padded endings, and the empty text must give an empty field.
    for (const QString &text : {QStringLiteral("密码Ab12"), QStringLiteral("a"), QStringLiteral("ab"),
                                QStringLiteral("p@ss word!"), QString()}) {
        SCOPED_TRACE(text.toStdString());
        UserParamExtRecord ext;
        ext.userName = "admin";
        ext.password = text;
        UserParamRecord shortForm;
        shortForm.newPassword = text;
        const std::string want = opensslBase64(text.toStdString());
        EXPECT_EQ(fieldText(ext.model(), 342, 346), want);
        EXPECT_EQ(fieldText(shortForm.model(), 64, 64), want);
    }
}

// In the long form the user field ends where the password starts at 342: 255 bytes encode to 340
// characters and fit with their NUL, 256 encode to 344 and do not.
TEST(UserParamRecords, TextsThatDoNotFitTheirFieldAreRefusedWhole)
{
    const struct {
        const char *name;
        size_t userBytes, passwordBytes;
        bool shortForm;
        bool fits;
    } cases[] = {
        {"short form, 45-byte password", 5, 45, true, true},
        {"short form, 46-byte password", 5, 46, true, false},
        {"short form, 46-byte user", 46, 8, true, false},
        {"long form, 255-byte user", 255, 8, false, true},
        {"long form, 256-byte user", 256, 8, false, false},
        {"long form, 258-byte password", 5, 258, false, true},
        {"long form, 259-byte password", 5, 259, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString user(int(c.userBytes), 'u'), password(int(c.passwordBytes), 'p');
        std::vector<uint8_t> m;
        if (c.shortForm) {
            UserParamRecord r;
            r.newUserName = r.oldUserName = user;
            r.newPassword = password;
            r.oldPassword = "old";
            m = r.model();
        } else {
            UserParamExtRecord r;
            r.userName = user;
            r.password = password;
            m = r.model();
        }
        // A text that does not fit empties the whole record rather than cutting the field.
        EXPECT_EQ(!m.empty(), c.fits);
        if (!m.empty()) {
            const size_t passwordAt = c.shortForm ? 64 : 342, passwordWidth = c.shortForm ? 64 : 346;
            // Base64 of n bytes is (n + 2) / 3 * 4 characters and needs one more byte for the NUL:
            // a 45-byte password gives 60, which fits in 64, while 46 gives 64 and is refused; in
            // the long form 258 gives 344 within 346, and 259 gives 348.
            EXPECT_EQ(fieldText(m, passwordAt, passwordWidth).size(), (c.passwordBytes + 2) / 3 * 4);
            EXPECT_EQ(m[passwordAt + passwordWidth - 1], 0);  // the terminator is always inside the field
        }
    }
    // Multi-byte text counts by its UTF-8 bytes: 15 characters of 3 bytes fit, 16 do not.
    UserParamRecord r;
    // 15 characters of 3 UTF-8 bytes make 45 bytes, which fit; 16 make 48, whose 64 Base64
    // characters leave no room for the NUL.
    r.newPassword = QString(15, QChar(0x5bc6));
    EXPECT_FALSE(r.model().empty());
    r.newPassword = QString(16, QChar(0x5bc6));
    EXPECT_TRUE(r.model().empty());
}
