#pragma once
// The ZH collation and the add_months() date function without Qt, shared by
// the programs' SQLite connections and the loadable extension carrowzh that
// lets the standard sqlite3 shell read, check and repair the database file.
//
// ZH: ICU "zh" with Latin before Han (zh-u-kr-latn-hani), pinyin order, at
// secondary strength (case ignored).
#include <string>

namespace zh {

// <0, 0, >0 as UTF-8 text a sorts before, with, after b.
int compare(const char* a, int lenA, const char* b, int lenB);

// The date text ("YYYY-MM-DD", optionally followed by " HH:MM[:SS[.fff]]"
// or "THH:MM..."; blanks around are ignored) moved by `months`, clamped to
// the month's end, as "YYYY-MM-DD HH:MM:SS". False for a text that is not
// such a date.
bool addMonths(const char* text, int len, long long months, std::string* out);

}  // namespace zh
