#pragma once
// Messages that many forms and routines show in the same words.
#include <QString>

namespace Msg {

// The failure nothing more specific describes.
inline QString otherErrorWord() { return QStringLiteral("其它错误"); }
// "其它错误!"
inline QString otherError() { return otherErrorWord() + QLatin1Char('!'); }
// "其它错误,请重新运行程序!": after a failure that leaves the program unusable.
inline QString otherErrorRestart() { return otherErrorWord() + QStringLiteral(",请重新运行程序!"); }

}  // namespace Msg
