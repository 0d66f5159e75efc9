#pragma once
// How client account passwords sit in tab_Users' password column: a salted
// PBKDF2-SHA256 hash written "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// (Base64). A value without that form is a plain password written by an
// older version; it is accepted once and replaced by a hash at its owner's
// next successful login.
#include <QString>

namespace UserPassword {

// A fresh salted hash of `plain`.
QString hashForStorage(const QString &plain);

// Whether `stored` is a well-formed hash (not a plain value).
bool isStoredHash(const QString &stored);

// A value ready to be written: a hash stays as it is, anything else is hashed.
QString storageForm(const QString &value);

enum class Match {
    No,
    Yes,
    // Matched an old plain value: the caller rewrites the row as a hash.
    YesFromPlain,
};

// Compares a typed password with a stored value in constant time. A value
// that carries the scheme but is damaged matches nothing.
Match verify(const QString &stored, const QString &typed);

}  // namespace UserPassword
