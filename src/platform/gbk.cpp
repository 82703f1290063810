/*
 * Converts between QString and GBK bytes through one shared ICU converter, opened on first use
 * under the name GBK or, failing that, windows-936. Every conversion holds one mutex, because the
 * converter keeps state and is reset before each use. When no converter opens, the local 8-bit
 * codec is used instead; when a conversion fails, UTF-8. byteWidth counts common characters itself
 * and encodes the text only for the rest.
 */
#include "platform/gbk.h"

#include <unicode/ucnv.h>

#include <mutex>
#include <vector>

namespace Gbk {
namespace {
std::mutex g_mutex;
UConverter* converter() {
  static UConverter* c = [] {
    UErrorCode st = U_ZERO_ERROR;
    UConverter* conv = ucnv_open("GBK", &st);
    if (U_FAILURE(st)) {
      st = U_ZERO_ERROR;
      conv = ucnv_open("windows-936", &st);
    }
    return conv;
  }();
  return c;
}
}  // namespace

QByteArray encode(const QString& text) {
  if (text.isEmpty()) return {};
  std::lock_guard<std::mutex> lock(g_mutex);
  UConverter* c = converter();
  if (!c) return text.toLocal8Bit();
  ucnv_reset(c);
  UErrorCode st = U_ZERO_ERROR;
  const auto* src = reinterpret_cast<const UChar*>(text.utf16());
  // Four bytes per UTF-16 unit plus 8 of slack is more than GBK output can take, so the buffer
  // never runs short; 3 characters get 20 bytes.
  std::vector<char> out(static_cast<size_t>(text.size()) * 4 + 8);
  const int32_t n = ucnv_fromUChars(c, out.data(), static_cast<int32_t>(out.size()), src, text.size(), &st);
  if (U_FAILURE(st)) return text.toUtf8();
  return QByteArray(out.data(), n);
}

QString decode(const QByteArray& bytes) {
  if (bytes.isEmpty()) return {};
  std::lock_guard<std::mutex> lock(g_mutex);
  UConverter* c = converter();
  if (!c) return QString::fromLocal8Bit(bytes);
  ucnv_reset(c);
  UErrorCode st = U_ZERO_ERROR;
  std::vector<UChar> out(static_cast<size_t>(bytes.size()) * 2 + 8);
  const int32_t n = ucnv_toUChars(c, out.data(), static_cast<int32_t>(out.size()), bytes.constData(), bytes.size(), &st);
  if (U_FAILURE(st)) return QString::fromUtf8(bytes);
  return QString(reinterpret_cast<const QChar*>(out.data()), n);
}

int byteWidth(const QString& text) {
  // ASCII is one byte and the common Chinese characters two; any other
  // character is measured by the converter itself.
  int width = 0;
  for (const QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      width += 1;
    } else if ((u >= 0x4E00 && u <= 0x9FA5) || (u >= 0xFF01 && u <= 0xFF5E) || (u >= 0x3000 && u <= 0x3002)) {
      width += 2;
    } else {
      // A single character outside the listed ranges sends the whole text to the encoder, not just
      // the rest of it.
      return encode(text).size();
    }
  }
  return width;
}

}  // namespace Gbk
