/*
 * Builds pinyin initials with an ICU "Han-Latin; Latin-ASCII" transliterator, created once and
 * left null when ICU cannot create it. initials walks the code points, gathers runs of Han
 * characters and hands each run to runInitials; from the other characters it keeps letters, digits
 * and brackets, upper-cased. All of this runs under one mutex, which also guards the per-character
 * cache in initialOf. Without a transliterator no Chinese character yields an initial.
 */
#include "platform/pinyin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <QHash>
#include <memory>
#include <mutex>

namespace Pinyin {
namespace {
std::mutex g_mutex;

icu::Transliterator* hanLatin() {
  static std::unique_ptr<icu::Transliterator> t = [] {
    UErrorCode st = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> tr(
        icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, st));
    if (U_FAILURE(st)) tr.reset();
    return tr;
  }();
  return t.get();
}

QChar initialOf(char32_t cp) {
  // Caches each code point's initial, including a null one, so each character is transliterated at
  // most once.
  static QHash<char32_t, QChar> cache;
  const auto it = cache.constFind(cp);
  if (it != cache.constEnd()) return *it;
  QChar result;
  if (icu::Transliterator* t = hanLatin()) {
    icu::UnicodeString s = icu::UnicodeString(static_cast<UChar32>(cp));
    t->transliterate(s);
    // The first ASCII letter of the transliteration is the initial; when there is none, a null
    // QChar is cached and nothing is added.
    for (int32_t i = 0; i < s.length(); ++i) {
      const UChar c = s.charAt(i);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
        result = QChar(c).toUpper();
        break;
      }
    }
  }
  cache.insert(cp, result);
  return result;
}

bool isHan(char32_t cp) {
  return (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x20000 && cp <= 0x2A6DF) ||
         (cp >= 0xF900 && cp <= 0xFAFF);
}
}  // namespace

// Initials of a run of Chinese characters. The run is transliterated whole,
// so that words pick their reading (重庆 chong qing, 重要 zhong yao); when the
// syllables cannot be matched to the characters, each character on its own.
QString runInitials(const QList<char32_t>& run) {
  QString out;
  if (icu::Transliterator* t = hanLatin()) {
    icu::UnicodeString s;
    for (char32_t cp : run) s.append(static_cast<UChar32>(cp));
    t->transliterate(s);
    std::string utf8;
    s.toUTF8String(utf8);
    const QStringList syllables = QString::fromStdString(utf8).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Only a one-to-one match of syllables to characters is trusted; two characters giving three
    // space-separated pieces fall back to per-character lookup.
    if (syllables.size() == run.size()) {
      for (const QString& syl : syllables) {
        QChar c;
        for (QChar ch : syl)
          if (ch.isLetter() && ch.unicode() < 128) {
            c = ch.toUpper();
            break;
          }
        if (!c.isNull()) out += c;
      }
      return out;
    }
  }
  for (char32_t cp : run) {
    const QChar c = initialOf(cp);
    if (!c.isNull()) out += c;
  }
  return out;
}

QString initials(const QString& text) {
  QString out;
  const QString t = text.trimmed();
  std::lock_guard<std::mutex> lock(g_mutex);
  QList<char32_t> run;
  // Blanks and other characters not kept end a Han run and are dropped, so "重 庆" is two runs of
  // one character each.
  for (char32_t cp : t.toUcs4()) {
    if (isHan(cp)) {
      run.append(cp);
      continue;
    }
    if (!run.isEmpty()) {
      out += runInitials(run);
      run.clear();
    }
    if (cp < 128) {
      const char c = static_cast<char>(cp);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '(' || c == ')' ||
          c == '[' || c == ']' || c == '{' || c == '}')
        out += QChar(c).toUpper();
    } else if (cp == 0xFF08 || cp == 0xFF09) {
      // Full-width brackets count as brackets.
      out += cp == 0xFF08 ? QLatin1Char('(') : QLatin1Char(')');
    }
  }
  if (!run.isEmpty()) out += runInitials(run);
  return out;
}

}  // namespace Pinyin
