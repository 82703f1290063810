/*
 * Holds the report template being edited, its undo history, the comment lines that opened its
 * file, and the text last read or saved, against which isModified() compares. Each edit follows
 * the same order: check the input, call pushUndo() (or rely on an earlier beginStep()), change
 * tpl_, call normalize() when objects were added, removed or moved between bands, then emit
 * changed(). normalize() keeps tpl_.objects grouped by band in drawing order and rebuilds each
 * band's list of indexes into that array, so every index handed out or returned is valid only
 * until the next such edit. Saving first parses the exact text it would write.
 */
#include "reports/designer/designdocument.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <algorithm>

#include "platform/atomicwrite.h"

namespace rpt {

DesignDocument::DesignDocument(QObject* parent) : QObject(parent) {}

// Path, undo history and header are reset before anything is read, so a Failed result leaves them
// cleared while tpl_ keeps its previous content.
DesignDocument::LoadResult DesignDocument::load(const QString& path, const QStringList& fields, QString* error) {
  path_ = QFileInfo(path).absoluteFilePath();
  undo_.clear();
  header_.clear();
  if (!QFileInfo::exists(path)) {
    newReport(QFileInfo(path).completeBaseName(), fields);
    savedText_.clear();  // nothing on disk yet: a new report counts as changed
    emit changed();
    return LoadResult::NewReport;
  }
  // The file is parsed into a local template, so a read or syntax error leaves tpl_ as it was.
  ReportTemplate t;
  if (!t.load(path, error)) return LoadResult::Failed;
  tpl_ = t;
  // The reader's object order need not be grouped by band; the band index lists depend on that
  // grouping.
  normalize();
  QFile f(path);
  if (f.open(QIODevice::ReadOnly)) {
    QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Leading lines that are blank or start with '#' or ';' are collected until the first other
    // line; each is stored trimmed, so indentation and a trailing '\r' are dropped.
    for (const QByteArray& raw : bytes.split('\n')) {
      const QByteArray line = raw.trimmed();
      if (!line.isEmpty() && !line.startsWith('#') && !line.startsWith(';')) break;
      header_ += line + '\n';
    }
    while (header_.endsWith("\n\n")) header_.chop(1);  // blank lines before the first section
    if (!header_.trimmed().isEmpty()) header_ += '\n';
    else header_.clear();
  }
  // What the file says, as we would write it: reading and saving unchanged
  // does not count as a change.
  savedText_ = text();
  emit changed();
  return LoadResult::Loaded;
}

// The memo lambda returns the new object's array index; this stays valid because nothing reorders
// the list until the final normalize().
void DesignDocument::newReport(const QString& title, const QStringList& fields) {
  tpl_ = ReportTemplate();
  const double width = tpl_.page.contentRect().width();
  auto band = [&](BandKind k, double h) {
    Band& b = tpl_.bands[static_cast<int>(k)];
    b.present = true;
    b.height = h;
  };
  auto memo = [&](BandKind k, const QString& name, QRectF r, const QString& text) {
    ReportObject o;
    o.kind = ReportObject::Memo;
    o.band = static_cast<int>(k);
    o.name = name;
    o.rect = r;
    o.text = text;
    o.font = tpl_.defaultFont;
    tpl_.objects.append(o);
    return tpl_.objects.size() - 1;
  };
  band(BandKind::Title, 20);
  int i = memo(BandKind::Title, QStringLiteral("memCompanyName"), QRectF(0, 0, width, 8), QString());
  tpl_.objects[i].font.size = 14;
  tpl_.objects[i].font.bold = true;
  tpl_.objects[i].align = Qt::AlignHCenter | Qt::AlignVCenter;
  i = memo(BandKind::Title, QStringLiteral("memTitle"), QRectF(0, 9, width, 9), title);
  tpl_.objects[i].font.size = 16;
  tpl_.objects[i].font.bold = true;
  tpl_.objects[i].align = Qt::AlignHCenter | Qt::AlignVCenter;
  band(BandKind::ColumnHeader, 8);
  band(BandKind::Data, 6);
  // With a 190 mm content width and 5 fields each column is 38 mm; with 12 fields 190/12 = 15.8 is
  // raised to the 20 mm minimum, so only 9 columns fit. The 10th would end at 200 mm and stops the
  // loop. With no fields no columns are made, but all bands still exist.
  const double colWidth = fields.isEmpty() ? width : std::max(20.0, width / fields.size());
  double x = 0;
  for (const QString& f : fields) {
    // The 0.001 mm slack keeps rounding in the summed x from dropping a column that fits exactly.
    if (x + colWidth > width + 0.001) break;
    int h = memo(BandKind::ColumnHeader, QString(), QRectF(x, 0, colWidth, 8), f);
    tpl_.objects[h].frame = FrameAll;
    tpl_.objects[h].font.bold = true;
    tpl_.objects[h].align = Qt::AlignHCenter | Qt::AlignVCenter;
    // The data memo's text is the field name in square brackets, and it sits directly under its
    // header memo at the same x and width.
    int d = memo(BandKind::Data, QString(), QRectF(x, 0, colWidth, 6), QLatin1Char('[') + f + QLatin1Char(']'));
    tpl_.objects[d].frame = FrameAll;
    x += colWidth;
  }
  band(BandKind::PageFooter, 8);
  // The footer text uses the [PAGE#] and [TOTALPAGES] placeholders for the current page and the
  // page count.
  i = memo(BandKind::PageFooter, QStringLiteral("memPageNo"), QRectF(0, 1, width, 6),
           QStringLiteral("第 [PAGE#] 页 / 共 [TOTALPAGES] 页"));
  tpl_.objects[i].align = Qt::AlignHCenter | Qt::AlignVCenter;
  normalize();
}

bool DesignDocument::check(QString* error) const {
  ReportTemplate t;
  // The file name is passed so the reader's message can name the file.
  return t.parse(text(), QFileInfo(path_).fileName(), error);
}

bool DesignDocument::save(const QString& path, QString* error) {
  QString why;
  // A template whose text would not read back is never written, so a saved file always loads
  // again.
  if (!check(&why)) {
    if (error) *error = QStringLiteral("报表模板有错误，没有保存：%1").arg(why);
    return false;
  }
  const QByteArray bytes = text();
  const QString shown = QFileInfo(path).absoluteFilePath();
  QString why2;
  if (!AtomicWrite::write(path, bytes, &why2)) {
    if (error)
      *error = QStringLiteral("无法保存报表模板 %1：%2\n原来的模板文件没有改动。").arg(QDir::toNativeSeparators(shown), why2);
    return false;
  }
  // The path and the saved text change only after a successful write, so a failed save leaves the
  // document bound to its old file and still modified.
  path_ = shown;
  savedText_ = bytes;
  emit changed();
  return true;
}

// Each step stores a full copy of the template; beyond kUndoSteps (100) the oldest copy is
// dropped.
void DesignDocument::pushUndo() {
  undo_.append(tpl_);
  if (undo_.size() > kUndoSteps) undo_.removeFirst();
}

void DesignDocument::undo() {
  if (undo_.isEmpty()) return;
  // Snapshots are taken between edits, when objects are already grouped and indexed, so no
  // normalize() is needed. The taken state is not kept anywhere else.
  tpl_ = undo_.takeLast();
  emit changed();
}

// stable_sort keeps the relative order inside a band, which is the drawing order. For bands
// [2,0,2,0] on objects a,b,c,d the result is b,d,a,c, giving band 0 the indexes {0,1} and band 2
// the indexes {2,3}.
void DesignDocument::normalize() {
  std::stable_sort(tpl_.objects.begin(), tpl_.objects.end(),
                   [](const ReportObject& a, const ReportObject& b) { return a.band < b.band; });
  for (Band& b : tpl_.bands) b.objects.clear();
  for (int i = 0; i < tpl_.objects.size(); ++i) tpl_.bands[tpl_.objects[i].band].objects.append(i);
}

// Empty names are left empty, so any number of unnamed objects may exist. Comparison ignores case.
// Trailing digits are stripped and numbers tried from 1: if "memTitle2" is taken, "memTitle1" is
// tried first, then "memTitle2", "memTitle3", and the first free one is used. An all-digit base
// gives "1", "2" and so on.
QString DesignDocument::uniqueName(const QString& base) const {
  if (base.isEmpty()) return base;
  auto taken = [&](const QString& n) {
    for (const ReportObject& o : tpl_.objects)
      if (o.name.compare(n, Qt::CaseInsensitive) == 0) return true;
    return false;
  };
  if (!taken(base)) return base;
  QString stem = base;
  while (!stem.isEmpty() && stem.back().isDigit()) stem.chop(1);
  for (int n = 1;; ++n) {
    const QString candidate = stem + QString::number(n);
    if (!taken(candidate)) return candidate;
  }
}

int DesignDocument::addObject(ReportObject o) {
  pushUndo();
  o.name = uniqueName(o.name);
  tidy(&o);
  // Placed last of its band, so drawn on top.
  int at = 0;
  while (at < tpl_.objects.size() && tpl_.objects[at].band <= o.band) ++at;
  tpl_.objects.insert(at, o);
  normalize();
  emit changed();
  return at;
}

void DesignDocument::removeObjects(QList<int> indexes) {
  if (indexes.isEmpty()) return;
  pushUndo();
  // Descending order means each removal shifts only indexes that were already handled. After
  // sorting, duplicates are adjacent, so unique() removes them; out-of-range indexes are skipped.
  std::sort(indexes.begin(), indexes.end(), std::greater<int>());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  for (int i : indexes)
    if (i >= 0 && i < tpl_.objects.size()) tpl_.objects.removeAt(i);
  normalize();
  emit changed();
}

QList<int> DesignDocument::pasteObjects(const QList<ReportObject>& objects, QPointF offset) {
  QList<int> out;
  if (objects.isEmpty()) return out;
  pushUndo();
  QList<ReportObject> added;
  for (ReportObject o : objects) {
    // o.band must be a valid index into bands; objects whose band has since been removed are
    // skipped silently and are not in the result.
    if (!tpl_.bands[o.band].present) continue;  // its band was removed meanwhile
    o.rect.translate(offset);
    // Each copy is appended before the next name is made, so copies that share a name also get
    // distinct names from each other.
    o.name = uniqueName(o.name);
    tpl_.objects.append(o);
    added.append(o);
  }
  normalize();
  // The pasted ones are the last of their bands; find them by their place in each band.
  QList<int> perBand(kBandKindCount, 0);
  for (const ReportObject& o : added) perBand[o.band]++;
  for (int b = 0; b < kBandKindCount; ++b) {
    const QList<int>& list = tpl_.bands[b].objects;
    for (int k = list.size() - perBand[b]; k < list.size(); ++k) out.append(list[k]);
  }
  emit changed();
  return out;
}

void DesignDocument::setRects(const QList<int>& indexes, const QList<QRectF>& rects, bool step) {
  if (step) pushUndo();
  // Pairs are taken up to the shorter list. Bands do not change here, so no normalize() is needed.
  for (int k = 0; k < indexes.size() && k < rects.size(); ++k)
    if (indexes[k] >= 0 && indexes[k] < tpl_.objects.size()) tpl_.objects[indexes[k]].rect = rects[k];
  emit changed();
}

QList<int> DesignDocument::moveToBand(const QList<int>& indexes, BandKind band, const QList<QRectF>& rects,
                                      QString* error) {
  const int b = static_cast<int>(band);
  // Everything is validated before any change, and no undo step is pushed here; the caller's
  // beginStep() supplies it.
  if (!tpl_.bands[b].present || indexes.size() != rects.size()) return {};
  for (int i : indexes) {
    const ReportObject& o = tpl_.objects.value(i);
    if (o.kind == ReportObject::Memo && !checkMemoText(o.text, band, error)) return {};
  }
  QList<int> order = indexes;
  std::sort(order.begin(), order.end());
  QList<ReportObject> moved;
  for (int i : order) {
    ReportObject o = tpl_.objects[i];
    o.band = b;
    // Rects are looked up by each index's position in the caller's list, so they stay paired even
    // though the objects are handled in ascending order.
    o.rect = rects[indexes.indexOf(i)];
    moved << o;
  }
  // Removing from the highest index down keeps the lower indexes valid. The moved objects are then
  // appended, and normalize() puts them last of the target band, which is how the returned indexes
  // are found.
  for (auto it = order.rbegin(); it != order.rend(); ++it) tpl_.objects.removeAt(*it);
  tpl_.objects += moved;
  normalize();
  QList<int> out;
  const QList<int>& list = tpl_.bands[b].objects;
  for (qsizetype k = list.size() - moved.size(); k < list.size(); ++k) out << list[k];
  emit changed();
  return out;
}

// Precondition: error is non-null whenever a name could be refused. isLetterOrNumber accepts any
// Unicode letter or digit, not only Latin ones. The object's own index is skipped, so keeping its
// current name passes.
bool DesignDocument::checkName(int index, const QString& name, QString* error) const {
  if (name.isEmpty()) return true;
  for (const QChar c : name) {
    if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) {
      *error = QStringLiteral("名称“%1”只能由字母、数字和下划线组成").arg(name);
      return false;
    }
  }
  for (int i = 0; i < tpl_.objects.size(); ++i) {
    if (i != index && tpl_.objects[i].name.compare(name, Qt::CaseInsensitive) == 0) {
      *error = QStringLiteral("名称“%1”已被另一个对象使用").arg(name);
      return false;
    }
  }
  return true;
}

bool DesignDocument::checkMemoText(const QString& text, BandKind band, QString* error) {
  QList<TextPart> parts;
  QString why;
  // The text must parse first; then any SUM, AVG, MIN, MAX or COUNT part is refused outside the
  // Summary band.
  if (!parseMemoText(text, &parts, &why)) {
    *error = QStringLiteral("文本有错误：%1").arg(why);
    return false;
  }
  for (const TextPart& p : parts) {
    const bool aggregate = p.kind == TextPart::Sum || p.kind == TextPart::Avg || p.kind == TextPart::Min ||
                           p.kind == TextPart::Max || p.kind == TextPart::Count;
    if (aggregate && band != BandKind::Summary) {
      *error = QStringLiteral("汇总（SUM、AVG、MIN、MAX、COUNT）只能用在汇总带（Summary）中");
      return false;
    }
  }
  return true;
}

bool DesignDocument::checkPlainValue(const QString& what, const QString& value, QString* error) {
  if (value.contains(QLatin1Char('|')) || value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
    *error = QStringLiteral("%1中不能有“|”或换行").arg(what);
    return false;
  }
  return true;
}

void DesignDocument::tidy(ReportObject* o) {
  // Removing '\r' turns CRLF into LF while keeping inner line breaks. Only trailing whitespace is
  // cut; leading spaces in the text stay.
  o->text.remove(QLatin1Char('\r'));
  while (!o->text.isEmpty() && o->text.back().isSpace()) o->text.chop(1);
  o->format = o->format.trimmed();
  o->file = o->file.trimmed();
  o->font.family = o->font.family.trimmed();
}

bool DesignDocument::setObject(int index, const ReportObject& o, QString* error) {
  return setObjects({index}, {o}, error);
}

bool DesignDocument::setObjects(const QList<int>& indexes, const QList<ReportObject>& objects, QString* error) {
  if (indexes.size() != objects.size()) return false;
  QList<ReportObject> checked;
  // Every object is checked into a copy before pushUndo(), so a refusal leaves both the template
  // and the undo history untouched.
  for (qsizetype k = 0; k < indexes.size(); ++k) {
    const int index = indexes[k];
    if (index < 0 || index >= tpl_.objects.size()) return false;
    ReportObject o = objects[k];
    if (!checkObject(index, &o, error)) return false;
    checked << o;
  }
  pushUndo();
  for (qsizetype k = 0; k < indexes.size(); ++k) tpl_.objects[indexes[k]] = checked[k];
  emit changed();
  return true;
}

bool DesignDocument::checkObject(int index, ReportObject* out, QString* error) const {
  ReportObject& o = *out;
  tidy(&o);
  // Band and line always come from the stored object, so a property edit cannot move an object
  // between bands.
  o.band = tpl_.objects[index].band;
  o.line = tpl_.objects[index].line;
  if (!checkName(index, o.name, error)) return false;
  if (o.kind == ReportObject::Memo && !checkMemoText(o.text, static_cast<BandKind>(o.band), error)) return false;
  if (!checkPlainValue(QStringLiteral("显示格式"), o.format, error)) return false;
  if (!checkPlainValue(QStringLiteral("图片文件名"), o.file, error)) return false;
  if (o.kind == ReportObject::Picture && o.file.isEmpty()) {
    *error = QStringLiteral("请选择图片文件");
    return false;
  }
  if (o.font.family.isEmpty() || o.font.family.contains(QLatin1Char(',')) ||
      !checkPlainValue(QStringLiteral("字体名"), o.font.family, error)) {
    // If checkPlainValue produced its own message, that message is kept; otherwise the generic
    // font message is used.
    if (error->isEmpty()) *error = QStringLiteral("字体名不能为空，也不能有逗号");
    return false;
  }
  // The negated form also refuses NaN. Lines are exempt from the size check because their rect may
  // run in a negative direction.
  if (!(o.font.size > 0 && o.font.size <= 500)) {
    *error = QStringLiteral("字号应在 1～500 之间");
    return false;
  }
  if (o.kind != ReportObject::Line && (o.rect.width() < 0 || o.rect.height() < 0)) {
    *error = QStringLiteral("宽和高不能为负数");
    return false;
  }
  if (!(o.penWidth >= 0 && o.penWidth <= 20)) {
    *error = QStringLiteral("线宽应为 0～20 之间的毫米数");
    return false;
  }
  return true;
}

bool DesignDocument::addBand(BandKind kind, double height) {
  Band& b = tpl_.bands[static_cast<int>(kind)];
  // Height must be positive; NaN is refused too. Adding a band that is already present fails
  // without a message.
  if (b.present || !(height > 0)) return false;
  pushUndo();
  b = Band();
  // The band is reset to its defaults first, so no stale object list survives; normalize() then
  // rebuilds it.
  tpl_.bands[static_cast<int>(kind)].present = true;
  tpl_.bands[static_cast<int>(kind)].height = height;
  normalize();
  emit changed();
  return true;
}

bool DesignDocument::removeBand(BandKind kind, QString* error) {
  const int k = static_cast<int>(kind);
  if (!tpl_.bands[k].present) return false;
  int present = 0;
  for (const Band& b : tpl_.bands) present += b.present;
  // Precondition: error is non-null, since refusing to remove the last present band writes to it.
  if (present <= 1) {
    *error = QStringLiteral("报表至少要有一个带");
    return false;
  }
  pushUndo();
  tpl_.bands[k] = Band();
  tpl_.objects.erase(std::remove_if(tpl_.objects.begin(), tpl_.objects.end(),
                                    [k](const ReportObject& o) { return o.band == k; }),
                     tpl_.objects.end());
  normalize();
  emit changed();
  return true;
}

bool DesignDocument::setBandHeight(BandKind kind, double height, QString* error) {
  Band& b = tpl_.bands[static_cast<int>(kind)];
  if (!b.present) return false;
  if (!(height > 0 && height <= 5000)) {
    *error = QStringLiteral("带高度应为大于 0 的毫米数");
    return false;
  }
  // An unchanged height succeeds without recording an undo step.
  if (b.height == height) return true;
  pushUndo();
  tpl_.bands[static_cast<int>(kind)].height = height;
  emit changed();
  return true;
}

bool DesignDocument::setPage(const PageSetup& page, const FontSpec& defaultFont, QString* error) {
  const QRectF content = page.contentRect();
  if (content.width() <= 0 || content.height() <= 0) {
    *error = QStringLiteral("页边距超出了纸张大小");
    return false;
  }
  if (defaultFont.family.trimmed().isEmpty() || defaultFont.family.contains(QLatin1Char(',')) ||
      defaultFont.family.contains(QLatin1Char('|')) || !(defaultFont.size > 0 && defaultFont.size <= 500)) {
    *error = QStringLiteral("默认字体的名称不能为空或含有逗号，字号应在 1～500 之间");
    return false;
  }
  pushUndo();
  // Memos that used the old default font take the new one.
  const FontSpec old = tpl_.defaultFont;
  // This loop covers every object kind. Fonts are compared on five fields only, and a match
  // receives the whole new FontSpec.
  for (ReportObject& o : tpl_.objects) {
    if (o.font.family == old.family && o.font.size == old.size && o.font.bold == old.bold &&
        o.font.italic == old.italic && o.font.underline == old.underline)
      o.font = defaultFont;
  }
  tpl_.page = page;
  tpl_.defaultFont = defaultFont;
  emit changed();
  return true;
}

}  // namespace rpt
