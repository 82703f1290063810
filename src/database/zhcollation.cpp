/*
 * Backs the ZH collation and add_months() with ICU and plain C. compare() orders UTF-8 texts
 * through one process-wide collator, built on first use and used under a mutex, and falls back to
 * byte order when no collator opens or a comparison fails. addMonths() reads the date with
 * digits(), checks it against the calendar through daysIn(), shifts it as a count of months since
 * year 0 and prints it in one fixed form.
 */
#include "database/zhcollation.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace zh {
namespace {

// The static initializer runs once. It turns the language tag into an ICU locale id and, if that
// collator cannot open, tries plain "zh". It stays null when both fail, and every comparison then
// goes to bytewise().
UCollator* collator() {
  static UCollator* coll = [] {
    UErrorCode status = U_ZERO_ERROR;
    char localeId[64] = {0};
    int32_t parsed = 0;
    uloc_forLanguageTag("zh-u-kr-latn-hani", localeId, sizeof localeId, &parsed, &status);
    // Reset because ICU functions return at once on a failing status, so an error left by the tag
    // conversion would stop ucol_open.
    status = U_ZERO_ERROR;
    UCollator* c = ucol_open(localeId, &status);
    if (U_FAILURE(status)) {
      status = U_ZERO_ERROR;
      c = ucol_open("zh", &status);
    }
    if (c) ucol_setStrength(c, UCOL_SECONDARY);
    return c;
  }();
  return coll;
}

// A function-local static, so it exists before its first use. Every comparison through the shared
// collator holds it.
std::mutex& collatorMutex() {
  static std::mutex m;
  return m;
}

// Compares the bytes of the common prefix, and on a tie the shorter text comes first: "ab" against
// "abc" gives 2-3 = -1. Only the sign means anything.
int bytewise(const char* a, int lenA, const char* b, int lenB) {
  const int n = lenA < lenB ? lenA : lenB;
  const int c = n > 0 ? std::memcmp(a, b, static_cast<size_t>(n)) : 0;
  return c != 0 ? c : lenA - lenB;
}

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1-12. 2024-02 gives 29, while 1900-02 gives 28, because 1900 is divisible by 100 but
// not by 400.
int daysIn(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `width` digits at p[i..].
bool digits(const char* p, int len, int& i, int width, int* value) {
  // i moves only when all width digits are read, so a sign, a blank or a short field fails.
  if (i + width > len) return false;
  int v = 0;
  for (int k = 0; k < width; ++k) {
    const char c = p[i + k];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  i += width;
  *value = v;
  return true;
}

}  // namespace

int compare(const char* a, int lenA, const char* b, int lenB) {
  UCollator* c = collator();
  if (!c) return bytewise(a, lenA, b, lenB);
  UErrorCode status = U_ZERO_ERROR;
  UCollationResult r;
  {
    std::lock_guard<std::mutex> lock(collatorMutex());
    r = ucol_strcollUTF8(c, a, lenA, b, lenB, &status);
  }
  if (U_FAILURE(status)) return bytewise(a, lenA, b, lenB);
  // ICU's three results are folded to -1, 0 or 1.
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

bool addMonths(const char* text, int len, long long months, std::string* out) {
  int b = 0, e = len;
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  const char* p = text + b;
  const int n = e - b;
  int i = 0, y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!digits(p, n, i, 4, &y) || i >= n || p[i++] != '-' || !digits(p, n, i, 2, &mo) || i >= n || p[i++] != '-' ||
      !digits(p, n, i, 2, &d))
    return false;
  if (i < n) {
    if (p[i] != ' ' && p[i] != 'T') return false;
    ++i;
    if (!digits(p, n, i, 2, &h) || i >= n || p[i++] != ':' || !digits(p, n, i, 2, &mi)) return false;
    if (i < n) {
      if (p[i++] != ':' || !digits(p, n, i, 2, &s)) return false;
      if (i < n) {
        int ms = 0;
        // Milliseconds must be exactly three digits and must end the text. They are checked but
        // left out of the result.
        if (p[i++] != '.' || !digits(p, n, i, 3, &ms) || i != n) return false;
      }
    }
  }
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > daysIn(y, mo) || h > 23 || mi > 59 || s > 59) return false;
  // Beyond the years 1-9999 either way (also a count of months so large that
  // the sum would overflow): no date.
  if (months <= -10000LL * 12 || months >= 10000LL * 12) return false;
  // Counts months since year 0. 2024-01-31 plus 1 gives 2024*12+0+1 = 24289, so ny is 2024 and nm
  // is 2, and the day is clamped to 29: "2024-02-29 00:00:00".
  const long long total = static_cast<long long>(y) * 12 + (mo - 1) + months;
  // A total below 12 means year 0 or earlier, so / and % below never see a negative value.
  if (total < 12 || total >= 10000LL * 12) return false;
  const int ny = static_cast<int>(total / 12);
  const int nm = static_cast<int>(total % 12) + 1;
  const int nd = d > daysIn(ny, nm) ? daysIn(ny, nm) : d;
  char buf[64];
  // Seconds are always written, so a date without a time gains 00:00:00.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", ny, nm, nd, h, mi, s);
  *out = buf;
  return true;
}

}  // namespace zh
