#pragma once
// Which program is running: the server-side carrowhub or the workstation
// carrowdesk. Set by each program's main() before anything else.
#include <QString>

namespace Edition {
enum class Kind { Hub, Desk };
Kind current();
void set(Kind k);
inline bool isDesk() { return current() == Kind::Desk; }
inline bool isHub() { return current() == Kind::Hub; }
// The program's file version text: "Server 3.05.0001" (carrowhub) or
// "Client V3.05.0001" (carrowdesk); both carry the product version "V 3.05".
QString fileVersion(Kind k);
inline QString fileVersion() { return fileVersion(current()); }
}  // namespace Edition
