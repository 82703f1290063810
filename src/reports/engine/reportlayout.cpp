#include "reports/engine/reportlayout.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <limits>

#include "platform/clock.h"
#include "reports/engine/rowsource.h"
#include "reports/engine/valueformat.h"

namespace rpt {

QString ReportDocument::itemText(const DrawItem& item, int pageIndex) const {
  if (!item.pageRefs) return item.text;
  QString s = item.text;
  s.replace(QChar(kPageMarker), QString::number(pageIndex + 1));
  s.replace(QChar(kTotalPagesMarker), QString::number(pageCount()));
  return s;
}

QRectF ReportDocument::itemRect(const DrawItem& item) const {
  return tpl->objects[item.object].rect.translated(item.x, item.y);
}

namespace {

struct CompiledPart {
  TextPart::Kind kind = TextPart::Literal;
  QString text;
  QString format;  // effective format: the reference's own, else the memo's
  int column = -1;
};

struct CompiledMemo {
  bool isStatic = true;  // same text everywhere: staticText
  bool pageRefs = false;
  bool skip = false;     // nothing to draw
  QString staticText;
  QList<CompiledPart> parts;
};

struct Accumulator {
  double sum = 0;
  int numbers = 0;   // non-NULL numeric values
  int nonEmpty = 0;  // non-NULL, non-empty values
  double min = std::numeric_limits<double>::max();
  double max = std::numeric_limits<double>::lowest();
};

class Layout {
 public:
  Layout(const LayoutInput& in, ReportDocument* out) : in_(in), tpl_(*in.tpl), doc_(out) {}

  bool run(QString* error) {
    doc_->tpl = in_.tpl;
    doc_->pages.clear();
    doc_->images.clear();
    doc_->rowCount = 0;
    now_ = Clock::now();
    if (!compile(error)) return false;
    loadImages();
    lay();
    return true;
  }

 private:
  bool compile(QString* error) {
    RowSource* src = in_.rows;
    if (src) {
      const QString problem = src->problem();
      if (!problem.isEmpty()) {
        *error = QStringLiteral("报表 %1：%2").arg(tpl_.fileName(), problem);
        return false;
      }
      const QStringList names = src->columnNames();
      columnCount_ = static_cast<int>(names.size());
      for (int c = 0; c < names.size(); ++c) {
        QStringList all = QStringList{names[c]} + src->columnAliases(c);
        for (const QString& n : all) {
          const QString key = n.trimmed().toLower();
          if (!key.isEmpty() && !columns_.contains(key)) columns_.insert(key, c);
        }
      }
      columnNames_ = names;
    }
    memos_.resize(tpl_.objects.size());
    for (int i = 0; i < tpl_.objects.size(); ++i) {
      const ReportObject& o = tpl_.objects[i];
      if (o.kind != ReportObject::Memo) continue;
      CompiledMemo& m = memos_[i];
      const auto set = in_.memoTexts.constFind(o.name.toLower());
      if (!o.name.isEmpty() && set != in_.memoTexts.constEnd()) {
        m.staticText = set.value();
      } else {
        for (const TextPart& p : o.parts) {
          CompiledPart cp;
          cp.kind = p.kind;
          cp.text = p.text;
          cp.format = p.format.isEmpty() ? o.format : p.format;
          const bool needsColumn = p.kind == TextPart::Field || p.kind == TextPart::Sum || p.kind == TextPart::Avg ||
                                   p.kind == TextPart::Min || p.kind == TextPart::Max ||
                                   (p.kind == TextPart::Count && !p.text.isEmpty());
          if (needsColumn) {
            cp.column = columns_.value(p.text.toLower(), -1);
            if (cp.column < 0) {
              *error = missingField(o, p.text);
              return false;
            }
            if (p.kind == TextPart::Field) used_.insert(cp.column);
            else if (!accumulators_.contains(cp.column)) accumulators_.insert(cp.column, Accumulator());
          }
          if (p.kind == TextPart::Page || p.kind == TextPart::TotalPages) m.pageRefs = true;
          if (p.kind != TextPart::Literal && p.kind != TextPart::Date && p.kind != TextPart::Time &&
              p.kind != TextPart::Page && p.kind != TextPart::TotalPages)
            m.isStatic = false;
          m.parts.append(cp);
        }
        if (m.isStatic) m.staticText = build(m, -1);
      }
      m.skip = m.isStatic && m.staticText.isEmpty() && o.frame == FrameNone && !o.fill.isValid();
    }
    return true;
  }

  QString missingField(const ReportObject& o, const QString& field) const {
    if (!in_.rows)
      return tpl_.lineMessage(o.line, QStringLiteral("报表没有数据，无法使用字段“[%1]”").arg(field));
    QStringList shown = columnNames_.mid(0, 30);
    QString list = shown.join(QStringLiteral("、"));
    if (columnNames_.size() > shown.size()) list += QStringLiteral("……");
    return tpl_.lineMessage(o.line, QStringLiteral("数据中没有字段“[%1]”（数据的列：%2）").arg(field, list));
  }

  void loadImages() {
    for (const ReportObject& o : tpl_.objects) {
      if (o.kind != ReportObject::Picture || doc_->images.contains(o.file)) continue;
      const QString path = QFileInfo(o.file).isAbsolute() ? o.file : QDir(in_.imageDir).filePath(o.file);
      QImageReader reader(path);
      reader.setAutoTransform(true);
      doc_->images.insert(o.file, reader.read());  // a missing picture stays a null image and is not drawn
    }
  }

  // The memo's text for a row (rowNo < 0: no row involved).
  QString build(const CompiledMemo& m, int rowNo, const QVariantList& row = {}) const {
    QString s;
    for (const CompiledPart& p : m.parts) {
      switch (p.kind) {
        case TextPart::Literal: s += p.text; break;
        case TextPart::Field: s += formatValue(row.value(p.column), p.format); break;
        case TextPart::Page: s += QChar(kPageMarker); break;
        case TextPart::TotalPages: s += QChar(kTotalPagesMarker); break;
        case TextPart::Date:
          s += formatValue(now_.date(), isDateTimeFormat(p.format) ? p.format : QStringLiteral("yyyy-MM-dd"));
          break;
        case TextPart::Time:
          s += formatValue(now_, isDateTimeFormat(p.format) ? p.format : QStringLiteral("hh:mm:ss"));
          break;
        case TextPart::LineNo: s += formatValue(qMax(rowNo, 0), p.format); break;
        case TextPart::Count:
          if (p.column < 0) s += formatValue(doc_->rowCount, p.format);
          else s += formatValue(accumulators_.value(p.column).nonEmpty, p.format);
          break;
        case TextPart::Sum: s += formatValue(accumulators_.value(p.column).sum, p.format); break;
        case TextPart::Avg: {
          const Accumulator a = accumulators_.value(p.column);
          if (a.numbers > 0) s += formatValue(a.sum / a.numbers, p.format);
          break;
        }
        case TextPart::Min: {
          const Accumulator a = accumulators_.value(p.column);
          if (a.numbers > 0) s += formatValue(a.min, p.format);
          break;
        }
        case TextPart::Max: {
          const Accumulator a = accumulators_.value(p.column);
          if (a.numbers > 0) s += formatValue(a.max, p.format);
          break;
        }
      }
    }
    return s;
  }

  void place(BandKind kind, double y, int rowNo, const QVariantList& row) {
    const Band& b = tpl_.band(kind);
    if (!b.present) return;
    Page& page = doc_->pages.last();
    const float x = static_cast<float>(tpl_.page.contentRect().left());
    for (int idx : b.objects) {
      const ReportObject& o = tpl_.objects[idx];
      DrawItem it;
      it.object = idx;
      it.x = x;
      it.y = static_cast<float>(y);
      if (o.kind == ReportObject::Memo) {
        const CompiledMemo& m = memos_[idx];
        if (m.skip) continue;
        it.text = m.isStatic ? m.staticText : build(m, rowNo, row);
        it.pageRefs = m.pageRefs;
      } else if (o.kind == ReportObject::Picture && doc_->images.value(o.file).isNull()) {
        continue;
      }
      page.items.append(std::move(it));
    }
  }

  double height(BandKind kind) const {
    const Band& b = tpl_.band(kind);
    return b.present ? b.height : 0;
  }

  void readRow() {
    for (int c : std::as_const(used_)) row_[c] = in_.rows->value(c);
  }

  void accumulate() {
    for (auto it = accumulators_.begin(); it != accumulators_.end(); ++it) {
      const QVariant v = in_.rows->value(it.key());
      if (!v.isValid() || v.isNull()) continue;
      Accumulator& a = it.value();
      if (!v.toString().isEmpty()) ++a.nonEmpty;
      double d;
      if (toNumber(v, &d)) {
        a.sum += d;
        ++a.numbers;
        a.min = qMin(a.min, d);
        a.max = qMax(a.max, d);
      }
    }
  }

  void lay() {
    const QRectF content = tpl_.page.contentRect();
    const double limit = content.bottom() - height(BandKind::PageFooter) + 1e-6;
    const double dataH = height(BandKind::Data);
    const bool hasData = tpl_.band(BandKind::Data).present;
    RowSource* src = in_.rows;
    row_.resize(qMax(columnCount_, 0));

    double y = 0;
    double bodyTop = 0;  // once y is past this the page holds more than its headers (the title counts)
    int rowNo = 0;
    QVariantList lastRow;  // the row placed last: what a page footer shows
    int lastRowNo = 0;
    // Headers show the row about to be placed (the first row of the page).
    auto startPage = [&](bool first) {
      doc_->pages.append(Page());
      y = content.top();
      if (first) {
        place(BandKind::Title, y, rowNo, row_);
        y += height(BandKind::Title);
      }
      place(BandKind::PageHeader, y, rowNo, row_);
      y += height(BandKind::PageHeader);
      place(BandKind::ColumnHeader, y, rowNo, row_);
      y += height(BandKind::ColumnHeader);
      bodyTop = first ? y - height(BandKind::Title) : y;
    };
    auto endPage = [&] {
      place(BandKind::PageFooter, content.bottom() - height(BandKind::PageFooter), lastRowNo, lastRow);
    };

    if (src) src->rewind();
    bool have = src && src->next();
    if (have) {
      rowNo = 1;
      readRow();
    }
    startPage(true);
    while (have) {
      if (hasData) {
        if (y + dataH > limit && y > bodyTop + 1e-6) {
          endPage();
          startPage(false);
        }
        place(BandKind::Data, y, rowNo, row_);
        y += dataH;
      }
      accumulate();
      doc_->rowCount = rowNo;
      lastRow = row_;
      lastRowNo = rowNo;
      have = src->next();
      if (have) {
        ++rowNo;
        readRow();
      }
    }
    // The summary shows the last row's fields.
    if (tpl_.band(BandKind::Summary).present) {
      if (y + height(BandKind::Summary) > limit && y > bodyTop + 1e-6) {
        endPage();
        startPage(false);
      }
      place(BandKind::Summary, y, lastRowNo, lastRow);
    }
    endPage();
  }

  const LayoutInput& in_;
  const ReportTemplate& tpl_;
  ReportDocument* doc_;
  QDateTime now_;
  QHash<QString, int> columns_;
  QStringList columnNames_;
  int columnCount_ = 0;
  QSet<int> used_;
  QHash<int, Accumulator> accumulators_;
  QList<CompiledMemo> memos_;
  QVariantList row_;
};

}  // namespace

bool layoutReport(const LayoutInput& in, ReportDocument* out, QString* error) {
  QString err;
  Layout layout(in, out);
  const bool ok = layout.run(&err);
  if (!ok && error) *error = err;
  return ok;
}

}  // namespace rpt
