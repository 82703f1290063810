// `.xlsx` packages: the zip is opened with libzip; the workbook, its
// relationships, the shared strings, the cell styles (to tell dates from
// numbers) and the sheet are read with QXmlStreamReader.
#include <zip.h>

#include <QFile>
#include <QHash>
#include <QSet>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "reports/import/sheetreader.h"

namespace Sheets {
namespace {

// Opens the zip read-only for one read; zip_discard closes it without writing anything back.
class Package {
 public:
  explicit Package(const QString& path) {
    int err = 0;
    z_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
  }
  ~Package() {
    if (z_) zip_discard(z_);
  }
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;
  bool ok() const { return z_ != nullptr; }

  // The member's bytes; *found false when the package has no such member.
  QByteArray member(const QString& name, bool* found = nullptr) const {
    if (found) *found = false;
    // Leading slashes are stripped before the lookup, and the name lookup ignores case.
    QString n = name;
    while (n.startsWith(QLatin1Char('/'))) n.remove(0, 1);
    const zip_int64_t index = zip_name_locate(z_, n.toUtf8().constData(), ZIP_FL_NOCASE);
    if (index < 0) return {};
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z_, static_cast<zip_uint64_t>(index), 0, &st) != 0) return {};
    zip_file_t* f = zip_fopen_index(z_, static_cast<zip_uint64_t>(index), 0);
    if (!f) return {};
    QByteArray out;
    // Reads in 64 KiB chunks until zip_fread returns 0 at the end or a negative count on error. On
    // an error, everything read so far is discarded.
    char buf[65536];
    zip_int64_t got;
    while ((got = zip_fread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<qsizetype>(got));
    zip_fclose(f);
    if (got < 0) return {};
    if (found) *found = true;
    return out;
  }

 private:
  zip_t* z_ = nullptr;
};

struct SheetRef {
  QString name;
  QString target;  // path inside the package
};

// Compares only the local name, so namespace prefixes are ignored.
bool isElement(const QXmlStreamReader& x, const char* local) {
  return x.isStartElement() && x.name() == QLatin1String(local);
}

// Matches the attribute by local name. An absent attribute gives the empty text, which toInt turns
// into 0 for callers.
QString attr(const QXmlStreamReader& x, const char* local) {
  for (const QXmlStreamAttribute& a : x.attributes())
    if (a.name() == QLatin1String(local)) return a.value().toString();
  return {};
}

// Sheets of the workbook with the package paths of their parts.
QList<SheetRef> workbookSheets(const Package& p, bool* date1904) {
  // Relationship ids link each workbook <sheet> to its part. Targets are taken relative to xl/
  // unless they start with '/'.
  QHash<QString, QString> targets;  // relationship id -> target
  {
    QXmlStreamReader x(p.member(QStringLiteral("xl/_rels/workbook.xml.rels")));
    while (!x.atEnd()) {
      x.readNext();
      if (isElement(x, "Relationship")) targets.insert(attr(x, "Id"), attr(x, "Target"));
    }
  }
  QList<SheetRef> out;
  QXmlStreamReader x(p.member(QStringLiteral("xl/workbook.xml")));
  while (!x.atEnd()) {
    x.readNext();
    if (isElement(x, "workbookPr")) {
      // date1904 stays as the caller set it when workbookPr is absent.
      const QString v = attr(x, "date1904");
      *date1904 = v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    }
    if (isElement(x, "sheet")) {
      // The local-name match in attr finds the sheet's r:id attribute.
      QString target = targets.value(attr(x, "id"));
      if (target.startsWith(QLatin1Char('/'))) target.remove(0, 1);
      else target = QStringLiteral("xl/") + target;
      out.append({attr(x, "name"), target});
    }
  }
  return out;
}

// The text of a shared string or inline string item: its <t> and the <t>
// of its runs, without the phonetic runs (<rPh>).
QString itemText(QXmlStreamReader& x, const char* endName) {
  // phonetic counts open <rPh> elements so that any <t> inside them is skipped, and
  // readElementText consumes each <t> up to its end tag. Reading stops at the item's own end tag,
  // leaving the reader just past it.
  QString out;
  int phonetic = 0;
  while (!x.atEnd()) {
    x.readNext();
    if (x.isStartElement() && x.name() == QLatin1String("rPh")) ++phonetic;
    else if (x.isEndElement() && x.name() == QLatin1String("rPh")) --phonetic;
    else if (isElement(x, "t") && phonetic == 0) out += x.readElementText();
    else if (x.isEndElement() && x.name() == QLatin1String(endName)) break;
  }
  return out;
}

QStringList sharedStrings(const Package& p) {
  QStringList out;
  // Positions in this list are the shared-string indices that cells of type s refer to.
  QXmlStreamReader x(p.member(QStringLiteral("xl/sharedStrings.xml")));
  while (!x.atEnd()) {
    x.readNext();
    if (isElement(x, "si")) out << itemText(x, "si");
  }
  return out;
}

// Examples: yyyy-mm-dd and hh:mm are dates, while 0.00, General and [Red]0 are not. "days" 0 is
// not a date either, because quoted text is skipped, and a backslash skips the next character.
bool isDateFormatCode(const QString& code) {
  // Date letters outside quoted text, escapes and [..] sections.
  bool quoted = false;
  int bracket = 0;
  for (int i = 0; i < code.size(); ++i) {
    const QChar c = code.at(i);
    if (c == QLatin1Char('"')) quoted = !quoted;
    else if (quoted) continue;
    else if (c == QLatin1Char('\\')) ++i;
    else if (c == QLatin1Char('[')) ++bracket;
    else if (c == QLatin1Char(']')) bracket = qMax(0, bracket - 1);
    else if (bracket == 0 && QStringLiteral("dDyYhHsS").contains(c)) return true;
  }
  return false;
}

enum class Kind { Number, Date, DateTime };

// The kind of number each cell style (index in cellXfs) shows.
QList<Kind> styleKinds(const Package& p) {
  // These are built-in format ids. Custom numFmt entries are checked first, so a numFmt with one
  // of these ids overrides them.
  static const QSet<int> builtinDates{14, 15, 16, 17, 27, 28, 29, 30, 31, 34, 35, 36, 50, 51, 52, 53, 54, 57, 58};
  static const QSet<int> builtinDateTimes{18, 19, 20, 21, 22, 32, 33, 45, 46, 47, 55, 56};
  QHash<int, Kind> custom;
  QList<Kind> out;
  QXmlStreamReader x(p.member(QStringLiteral("xl/styles.xml")));
  // Only <xf> elements inside <cellXfs> count, so out[i] is the kind for the style index i that a
  // cell's s attribute names.
  bool inCellXfs = false;
  while (!x.atEnd()) {
    x.readNext();
    if (isElement(x, "numFmt")) {
      const QString code = attr(x, "formatCode");
      if (isDateFormatCode(code)) {
        QString bare = code;
        // Bracketed sections and quoted text are removed before looking for h or s. As a result
        // yyyy-mm-dd stays Date, while yyyy-mm-dd hh:mm becomes DateTime.
        bare.remove(QRegularExpression(QStringLiteral("\\[[^\\]]*\\]|\"[^\"]*\"")));
        const bool time = bare.contains(QLatin1Char('h'), Qt::CaseInsensitive) ||
                          bare.contains(QLatin1Char('s'), Qt::CaseInsensitive);
        custom.insert(attr(x, "numFmtId").toInt(), time ? Kind::DateTime : Kind::Date);
      }
    } else if (isElement(x, "cellXfs")) {
      inCellXfs = true;
    } else if (x.isEndElement() && x.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    } else if (inCellXfs && isElement(x, "xf")) {
      const int id = attr(x, "numFmtId").toInt();
      Kind k = Kind::Number;
      if (custom.contains(id)) k = custom.value(id);
      else if (builtinDates.contains(id)) k = Kind::Date;
      else if (builtinDateTimes.contains(id)) k = Kind::DateTime;
      out << k;
    }
  }
  return out;
}

// Column index (0-based) of a cell reference such as "AB12"; -1 when none.
int columnOf(const QString& ref) {
  // Example: AB12 gives (1·26 + 2) − 1 = 27; a reference starting with a digit gives -1.
  int col = 0;
  int letters = 0;
  for (const QChar c : ref) {
    if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) col = col * 26 + (c.unicode() - 'A' + 1);
    else if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) col = col * 26 + (c.unicode() - 'a' + 1);
    else break;
    ++letters;
  }
  return letters ? col - 1 : -1;
}

class XlsxReader : public SheetReader {
 public:
  QStringList sheetNames(const QString& path) override {
    Package p(path);
    if (!p.ok()) return {};
    bool d1904 = false;
    QStringList out;
    for (const SheetRef& s : workbookSheets(p, &d1904)) out << s.name;
    return out;
  }

  bool read(const QString& path, const QString& sheet, Rows* rows, QString* error) override {
    Package p(path);
    if (!p.ok()) return fail(error, QStringLiteral("cannot open the package"));
    bool date1904 = false;
    const QList<SheetRef> sheets = workbookSheets(p, &date1904);
    QString target;
    for (const SheetRef& s : sheets)
      if (target.isEmpty() && s.name.trimmed().compare(sheet.trimmed(), Qt::CaseInsensitive) == 0) target = s.target;
    if (target.isEmpty()) return fail(error, QStringLiteral("no sheet named ") + sheet);
    bool found = false;
    const QByteArray xml = p.member(target, &found);
    if (!found) return fail(error, QStringLiteral("the sheet's part is missing"));
    const QStringList shared = sharedStrings(p);
    const QList<Kind> kinds = styleKinds(p);

    QHash<int, QHash<int, QString>> cells;  // row -> column -> text
    int maxRow = -1, maxCol = -1;
    QXmlStreamReader x(xml);
    int rowIndex = -1;
    while (!x.atEnd()) {
      x.readNext();
      if (isElement(x, "row")) {
        const QString r = attr(x, "r");
        // r is 1-based. A row without r follows the previous row, and the first such row is 0.
        rowIndex = r.isEmpty() ? rowIndex + 1 : r.toInt() - 1;
        continue;
      }
      if (!isElement(x, "c")) continue;
      const QString ref = attr(x, "r");
      int col = columnOf(ref);
      if (col < 0) col = cells.value(rowIndex).size();  // no reference: the next column
      const QString type = attr(x, "t");
      // A cell without s reads style 0.
      const int style = attr(x, "s").toInt();
      QString value;
      QString inlineText;
      bool hasInline = false;
      // Reads the cell's children up to its end tag so that <v> or <is> text belongs to this cell
      // only.
      while (!x.atEnd()) {
        x.readNext();
        if (isElement(x, "v")) value = x.readElementText();
        else if (isElement(x, "is")) {
          inlineText = itemText(x, "is");
          hasInline = true;
        } else if (x.isEndElement() && x.name() == QLatin1String("c")) break;
      }
      QString text;
      if (type == QLatin1String("s")) {
        bool ok = false;
        const int i = value.toInt(&ok);
        // A non-numeric or out-of-range index makes the whole read fail rather than leave an empty
        // cell.
        if (!ok || i < 0 || i >= shared.size()) return fail(error, QStringLiteral("bad shared string in ") + ref);
        text = shared.at(i);
      } else if (type == QLatin1String("inlineStr") || hasInline) {
        text = inlineText;
      } else if (type == QLatin1String("str")) {
        text = value;
      } else if (type == QLatin1String("b")) {
        // Any boolean value other than 1 becomes 0.
        text = value.trimmed() == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
      } else if (type == QLatin1String("e")) {
        text.clear();
      } else if (type == QLatin1String("d")) {
        // The ISO 'T' separator becomes a space and a midnight time is dropped, matching the .xls
        // date texts.
        text = value.trimmed().replace(QLatin1Char('T'), QLatin1Char(' '));
        if (text.endsWith(QLatin1String(" 00:00:00"))) text.chop(9);
      } else if (!value.trimmed().isEmpty()) {
        bool ok = false;
        // An untyped cell that parses as a number is shown by its style's kind, and a style index
        // beyond the list counts as a plain number. Text that does not parse is kept as it stands.
        const double d = value.trimmed().toDouble(&ok);
        if (!ok) text = value;
        else {
          const Kind k = style >= 0 && style < kinds.size() ? kinds.at(style) : Kind::Number;
          text = k == Kind::Number ? numberText(d) : serialDateText(d, k == Kind::Date, date1904);
        }
      }
      text = text.trimmed();
      // Empty cells are not stored and do not widen maxRow or maxCol.
      if (text.isEmpty()) continue;
      cells[rowIndex].insert(col, text);
      maxRow = qMax(maxRow, rowIndex);
      maxCol = qMax(maxCol, col);
    }
    // A malformed sheet fails the read even when cells were already collected.
    if (x.hasError()) return fail(error, QStringLiteral("unreadable sheet: ") + x.errorString());
    Rows out;
    out.reserve(maxRow + 1);
    // Builds the grid from row 0 to the last row and column holding text. Gaps, leading empty rows
    // included, become empty texts.
    for (int r = 0; r <= maxRow; ++r) {
      QStringList row;
      row.reserve(maxCol + 1);
      const QHash<int, QString> line = cells.value(r);
      for (int c = 0; c <= maxCol; ++c) row << line.value(c);
      out << row;
    }
    if (rows) *rows = out;
    return true;
  }

 private:
  static bool fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
  }
};

}  // namespace

std::unique_ptr<SheetReader> makeXlsxReader() { return std::make_unique<XlsxReader>(); }

}  // namespace Sheets
