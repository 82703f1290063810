/*
 * Writes one PDF from several QPdfWriter outputs. The constructor writes the header and reserves
 * objects 1 to 3 for the joined page tree, the catalog and the information dictionary. Each
 * addPart copies a part's objects, renumbered after those already written, and records the new
 * numbers of its pages. finish writes the reserved objects, a cross-reference table built from the
 * recorded offsets, and the trailer. write tracks the output position, and after the first error,
 * which fail keeps, every later write returns false.
 */
#include "reports/engine/pdfmerge.h"

#include <QIODevice>
#include <QRegularExpression>
#include <algorithm>

namespace rpt {

namespace {

constexpr int kPagesObject = 1;    // the joined page tree
constexpr int kCatalogObject = 2;
constexpr int kInfoObject = 3;

// The number after `key` at or after `from` ("/Root 2 0 R" -> 2); -1 when absent.
int refAfter(const QByteArray& text, const char* key, qsizetype from = 0) {
  // Only blanks are skipped after the key, so a line break between key and number gives -1.
  const qsizetype at = text.indexOf(key, from);
  if (at < 0) return -1;
  qsizetype i = at + qsizetype(qstrlen(key));
  while (i < text.size() && text[i] == ' ') ++i;
  const qsizetype start = i;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  if (i == start) return -1;
  return text.mid(start, i - start).toInt();
}

}  // namespace

PdfJoiner::PdfJoiner(QIODevice* out) : out_(out) {
  // The header starts at offset 0, so pos_ counts from the start of the file.
  write("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
  // Parts are numbered from 4; offsets_ holds -1 for objects 0 to 3 until finish fills 1 to 3.
  next_ = kInfoObject + 1;
  offsets_.resize(next_, -1);
}

bool PdfJoiner::write(const QByteArray& bytes) {
  if (!error_.isEmpty()) return false;
  // A short write records the device's error message.
  if (out_->write(bytes) != bytes.size()) return fail(out_->errorString());
  pos_ += bytes.size();
  return true;
}

bool PdfJoiner::fail(const QString& why) {
  // Only the first message is kept.
  if (error_.isEmpty()) error_ = why;
  return false;
}

bool PdfJoiner::addPart(const QByteArray& pdf) {
  const QString notOurs = QStringLiteral("PDF 分段文件的格式无法识别");
  // The last startxref leads to the part's cross-reference table; its offset is the first line
  // after the keyword's 9 characters.
  const qsizetype sx = pdf.lastIndexOf("startxref");
  if (sx < 0) return fail(notOurs);
  const qint64 xref = pdf.mid(sx + 9, 32).trimmed().split('\n').value(0).trimmed().toLongLong();
  // The offset must lie inside the file and point at the word xref.
  if (xref <= 0 || xref >= pdf.size() || !pdf.mid(xref).startsWith("xref")) return fail(notOurs);
  // "xref\n0 N\n" and N entries of 20 bytes.
  const qsizetype line2 = pdf.indexOf('\n', xref) + 1;
  const qsizetype line3 = pdf.indexOf('\n', line2) + 1;
  const QList<QByteArray> range = pdf.mid(line2, line3 - line2).trimmed().split(' ');
  // count includes the free object 0, so a part needs at least one real object.
  const int count = range.value(1).toInt();
  if (range.value(0) != "0" || count <= 1 || line3 + qsizetype(count) * 20 > pdf.size()) return fail(notOurs);
  QList<qint64> offsets(count, -1);
  for (int n = 0; n < count; ++n) {
    const QByteArray entry = pdf.mid(line3 + qsizetype(n) * 20, 20);
    // Entries whose type byte (offset 17) is 'n' are in use and start with a 10-digit byte offset;
    // free entries stay -1.
    if (entry.size() == 20 && entry[17] == 'n') offsets[n] = entry.left(10).toLongLong();
  }
  const QByteArray trailer = pdf.mid(line3 + qsizetype(count) * 20);
  const int root = refAfter(trailer, "/Root");
  const int info = refAfter(trailer, "/Info");
  // The catalog must be an object in use within the table.
  if (root <= 0 || root >= count || offsets[root] < 0) return fail(notOurs);

  // Each object runs to where the next one starts (QPdfWriter writes them one after the other).
  QList<qint64> starts;
  for (qint64 o : std::as_const(offsets))
    if (o > 0) starts << o;
  // The sorted starts let body() end each object at the next larger start, or at the
  // cross-reference table for the last one.
  std::sort(starts.begin(), starts.end());
  auto body = [&](int n) {
    const qint64 from = offsets[n];
    const auto it = std::upper_bound(starts.cbegin(), starts.cend(), from);
    const qint64 to = it == starts.cend() ? xref : *it;
    return pdf.mid(from, to - from);
  };
  // The page tree is found through the catalog's /Pages reference.
  const int pages = refAfter(body(root), "/Pages");
  if (pages <= 0 || pages >= count || offsets[pages] < 0) return fail(notOurs);
  QList<int> kids;
  {
    const QByteArray tree = body(pages);
    // Page object numbers are read from the /Kids array of that page tree, in order.
    const qsizetype open = tree.indexOf('[', tree.indexOf("/Kids"));
    const qsizetype close = tree.indexOf(']', open);
    if (open < 0 || close < 0) return fail(notOurs);
    static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R"));
    auto it = ref.globalMatch(QString::fromLatin1(tree.mid(open, close - open)));
    while (it.hasNext()) kids << it.next().captured(1).toInt();
  }
  // Only the first part with an information dictionary supplies it, kept as the text between obj
  // and endobj.
  if (info > 0 && info < count && offsets[info] >= 0 && info_.isEmpty()) {
    QByteArray dict = body(info);
    dict = dict.mid(dict.indexOf("obj") + 3);
    dict.truncate(dict.lastIndexOf("endobj"));
    info_ = dict.trimmed();
  }

  // E.g. with next_ at 4, base is 3: part object 1 becomes 4 and object 5 becomes 8.
  const int base = next_ - 1;  // part object n becomes n + base
  static const QRegularExpression ref(QStringLiteral("(\\d+) 0 R\\b"));
  for (int n = 1; n < count; ++n) {
    const int number = n + base;
    offsets_.resize(number + 1, -1);
    offsets_[number] = pos_;
    // Free objects and the part's own catalog, page tree and information dictionary get a null
    // object in their slot, so the numbering stays unbroken and every number gets an offset in the
    // table.
    if (offsets[n] < 0 || n == root || n == pages || n == info) {
      if (!write(QByteArray::number(number) + " 0 obj\nnull\nendobj\n")) return false;
      continue;
    }
    const QByteArray obj = body(n);
    const qsizetype headerEnd = obj.indexOf("obj");
    if (headerEnd < 0) return fail(notOurs);
    // Only the text before "stream\n" is rewritten; the stream is copied byte for byte, so its
    // length stays right.
    qsizetype streamAt = obj.indexOf("stream\n", headerEnd);
    if (streamAt < 0) streamAt = obj.size();
    // References in the dictionary are renumbered; stream data stays as it is.
    const QString dict = QString::fromLatin1(obj.mid(headerEnd + 3, streamAt - headerEnd - 3));
    QString renumbered;
    renumbered.reserve(dict.size() + 16);
    qsizetype last = 0;
    auto it = ref.globalMatch(dict);
    while (it.hasNext()) {
      const QRegularExpressionMatch m = it.next();
      const int old = m.captured(1).toInt();
      renumbered += QStringView(dict).mid(last, m.capturedStart() - last);
      // References to the part's page tree point to the joined one, so each page's /Parent becomes
      // object 1.
      renumbered += QString::number(old == pages ? kPagesObject : old + base) + QStringLiteral(" 0 R");
      last = m.capturedEnd();
    }
    renumbered += QStringView(dict).mid(last);
    // The dictionary goes through Latin-1 both ways, so apart from the renumbered references its
    // bytes are unchanged.
    if (!write(QByteArray::number(number) + " 0 obj" + renumbered.toLatin1()) || !write(obj.mid(streamAt)))
      return false;
  }
  // The next part starts after this part's last number: count - 1 objects from base + 1.
  next_ = count + base;
  QList<int> newKids;
  // The part's pages get their new numbers, under this part's index.
  for (int k : std::as_const(kids)) newKids << k + base;
  kids_ << newKids;
  return true;
}

bool PdfJoiner::finish(const QList<QPair<int, int>>& pageOrder) {
  if (!error_.isEmpty()) return false;
  QByteArray list;
  // Pages may be listed in any order; /Count is the number listed.
  for (const auto& [part, page] : pageOrder) {
    // An index outside the parts or their pages fails with a message before anything is written.
    if (part < 0 || part >= kids_.size() || page < 0 || page >= kids_[part].size())
      return fail(QStringLiteral("PDF 分段文件缺少页"));
    list += QByteArray::number(kids_[part][page]) + " 0 R\n";
  }
  // The three reserved objects come last in the file; their offsets fill slots 1 to 3.
  offsets_[kPagesObject] = pos_;
  write(QByteArray::number(kPagesObject) + " 0 obj\n<<\n/Type /Pages\n/Kids\n[\n" + list + "]\n/Count " +
        QByteArray::number(pageOrder.size()) + "\n/ProcSet [/PDF /Text /ImageB /ImageC]\n>>\nendobj\n");
  offsets_[kCatalogObject] = pos_;
  write(QByteArray::number(kCatalogObject) + " 0 obj\n<<\n/Type /Catalog\n/Pages " +
        QByteArray::number(kPagesObject) + " 0 R\n>>\nendobj\n");
  offsets_[kInfoObject] = pos_;
  // When no part had an information dictionary, an empty one is written.
  write(QByteArray::number(kInfoObject) + " 0 obj\n" + (info_.isEmpty() ? QByteArray("<<\n>>") : info_) +
        "\nendobj\n");
  const qint64 xref = pos_;
  // Each entry is 20 bytes: a 10-digit offset, the generation, the type and a two-character line
  // end; object 0 heads the free list.
  QByteArray table = "xref\n0 " + QByteArray::number(offsets_.size()) + "\n0000000000 65535 f \n";
  for (int n = 1; n < offsets_.size(); ++n)
    table += QByteArray::number(offsets_[n]).rightJustified(10, '0') + " 00000 n \n";
  table += "trailer\n<<\n/Size " + QByteArray::number(offsets_.size()) + "\n/Info " +
           QByteArray::number(kInfoObject) + " 0 R\n/Root " + QByteArray::number(kCatalogObject) +
           " 0 R\n>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  // Only the last write's result is returned, but write fails once any error is recorded, so an
  // earlier failure still gives false.
  return write(table);
}

}  // namespace rpt
