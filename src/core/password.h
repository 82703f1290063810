#pragma once
// How users' passwords are stored: a salted argon2id hash string, or the
// empty text for "no password". Values in the old digit form are still
// accepted and replaced at the user's next successful login.
#include <QString>

namespace Password {
// The value to store for a typed password ("" stays "").
QString hashForStorage(const QString& plain);
// True when the typed password matches the stored value. *oldForm is set
// when the stored value is in the old digit form and should be replaced.
bool verify(const QString& stored, const QString& plain, bool* oldForm = nullptr);
}  // namespace Password
