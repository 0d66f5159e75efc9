/*
 * Hashes account passwords with PBKDF2-HMAC-SHA256 and checks typed passwords against stored
 * values. A stored hash is one text, 'pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>'.
 * hashForStorage builds it with a fresh random salt, parse splits and bounds it, and verify
 * derives again with the stored salt and count. Values that neither parse nor carry the scheme
 * prefix are treated as old plain passwords.
 */
#include "WZP2PForMac/database/UserPassword.h"

#include <QByteArray>
#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

namespace UserPassword {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kIterations = 600000;
// Bounds on a stored count, so that a damaged row can neither skip the work
// nor stall a login for minutes.
constexpr int kMinIterations = 1000;
constexpr int kMaxIterations = 10000000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Returns an empty array when OpenSSL reports failure; in verify an empty result never equals a
// 32-byte hash.
QByteArray derive(const QString &plain, const QByteArray &salt, int iterations) {
    const QByteArray pw = plain.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(salt.constData()),
                          int(salt.size()), iterations, EVP_sha256(), kHashBytes,
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

struct Parsed {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
};

bool parse(const QString &stored, Parsed *p) {
    const QList<QStringView> parts = QStringView(stored).split(u'$');
    if (parts.size() != 4 || parts[0] != kScheme) return false;
    bool ok = false;
    p->iterations = parts[1].toInt(&ok);
    // A count that is not a number, or lies outside 1000 to 10,000,000, rejects the whole value.
    if (!ok || p->iterations < kMinIterations || p->iterations > kMaxIterations) return false;
    const auto decode = [](QStringView text, QByteArray *out) {
        auto r = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        *out = *r;
        return bool(r);
    };
    // The salt must decode to at least 8 bytes and the hash to exactly 32.
    return decode(parts[2], &p->salt) && decode(parts[3], &p->hash) && p->salt.size() >= 8 &&
           p->hash.size() == kHashBytes;
}

bool sameBytes(const QByteArray &a, const QByteArray &b) {
    // CRYPTO_memcmp takes time independent of where the bytes differ. Sizes are compared first
    // because it needs equal lengths.
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray sha256(const QString &text) {
    const QByteArray in = text.toUtf8();
    QByteArray out(SHA256_DIGEST_LENGTH, '\0');
    SHA256(reinterpret_cast<const unsigned char *>(in.constData()), size_t(in.size()),
           reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

}  // namespace

QString hashForStorage(const QString &plain) {
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1) return {};
    const QByteArray hash = derive(plain, salt, kIterations);
    if (hash.isEmpty()) return {};
    // The 16-byte salt encodes as 24 base64 characters and the 32-byte hash as 44, after
    // 'pbkdf2-sha256$600000$'. A random or derive failure returns an empty string.
    return kScheme + u'$' + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(hash.toBase64());
}

bool isStoredHash(const QString &stored) {
    Parsed p;
    return parse(stored, &p);
}

// A stored hash comes back unchanged, so running a value through twice never hashes it twice.
QString storageForm(const QString &value) { return isStoredHash(value) ? value : hashForStorage(value); }

Match verify(const QString &stored, const QString &typed) {
    Parsed p;
    if (parse(stored, &p)) return sameBytes(derive(typed, p.salt, p.iterations), p.hash) ? Match::Yes : Match::No;
    // A damaged hash matches nothing rather than being taken as plain text.
    if (stored.startsWith(kScheme + u'$')) return Match::No;
    // An old plain value; comparing digests keeps the time independent of
    // where the texts differ and of their lengths.
    return sameBytes(sha256(stored), sha256(typed)) ? Match::YesFromPlain : Match::No;
}

}  // namespace UserPassword
