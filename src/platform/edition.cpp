/*
 * Keeps the running program's kind, Hub until set, and maps each kind to its version text.
 */
#include "platform/edition.h"

namespace Edition {
namespace {
Kind g_kind = Kind::Hub;
}
Kind current() { return g_kind; }
void set(Kind k) { g_kind = k; }
QString fileVersion(Kind k) {
  return k == Kind::Desk ? QStringLiteral("Client V3.05.0001") : QStringLiteral("Server 3.05.0001");
}
}  // namespace Edition
