#pragma once
// Text kept to one line of a line-based file.
#include <QString>

namespace Lines {

// The text without its line breaks (CR and LF removed): a value written as
// one "name=value" line cannot start another entry.
inline QString oneLine(QString text) {
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  return text;
}

}  // namespace Lines
