#pragma once
// Which program is running: the server-side carrowhub or the workstation
// carrowdesk. Set by each program's main() before anything else.
namespace Edition {
enum class Kind { Hub, Desk };
Kind current();
void set(Kind k);
inline bool isDesk() { return current() == Kind::Desk; }
inline bool isHub() { return current() == Kind::Hub; }
}  // namespace Edition
