/*
 * Hashes passwords into libsodium's argon2id string form and checks typed passwords against either
 * that form or the old digit form made by TDM::Encrypt with PWDKey(). Both paths call ready()
 * before using libsodium.
 */
#include "core/password.h"

#include <sodium.h>

#include "core/configfile.h"
#include "core/dm.h"

namespace Password {
namespace {
// OWASP's moderate argon2id setting: quick enough for a login, costly to guess.
constexpr unsigned long long kOps = 2;
constexpr size_t kMem = 19u * 1024u * 1024u;

bool ready() {
  // Because this is a function-local static, sodium_init runs once and its result is reused on
  // every later call.
  static const bool ok = sodium_init() >= 0;
  return ok;
}
}  // namespace

QString hashForStorage(const QString& plain) {
  // An empty password is stored as empty text, and verify matches that only against an empty typed
  // password.
  if (plain.isEmpty()) return {};
  if (!ready()) return {};
  const QByteArray pw = plain.toUtf8();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()), kOps, kMem) != 0) return {};
  return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& plain, bool* oldForm) {
  if (oldForm) *oldForm = false;
  if (stored.isEmpty()) return plain.isEmpty();
  // Only values starting with "$argon2" go to libsodium; any other text is compared in the old
  // form.
  if (stored.startsWith(QLatin1String("$argon2"))) {
    if (!ready()) return false;
    const QByteArray s = stored.toLatin1();
    const QByteArray pw = plain.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
  }
  // The old digit form.
  const bool ok = stored == TDM::Encrypt(plain, PWDKey());
  if (ok && oldForm) *oldForm = true;
  return ok;
}
}  // namespace Password
