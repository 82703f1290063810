#pragma once
// Text in the GBK code page (the connection file, the ini file, password
// bytes and the byte widths of list items).
#include <QByteArray>
#include <QString>

namespace Gbk {
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
// Width of the text in GBK bytes (a Chinese character counts two).
int byteWidth(const QString& text);
}  // namespace Gbk
