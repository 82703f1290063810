#pragma once
// Pinyin initials (cPYCode) of a name: the first letter of each Chinese
// character's pinyin, ASCII letters, digits and brackets kept, everything
// else dropped, upper-cased.
#include <QString>

namespace Pinyin {
QString initials(const QString& text);
}
