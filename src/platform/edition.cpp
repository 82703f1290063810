#include "platform/edition.h"

namespace Edition {
namespace {
Kind g_kind = Kind::Hub;
}
Kind current() { return g_kind; }
void set(Kind k) { g_kind = k; }
}  // namespace Edition
