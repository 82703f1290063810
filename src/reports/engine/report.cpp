/*
 * Report holds a loaded template, memo text overrides and a data source, and lays them out into a
 * ReportDocument on demand. The template is shared and never changed in place: each edit copies it
 * and swaps tpl_, so a holder of the previous pointer keeps an unchanged template. Edits of texts,
 * series and data set dirty_; prepare rebuilds the document and clears it, and exportPdf and print
 * call prepare unless isPrepared returns true. Page setup only sets pageChanged_. spreadMemoSeries
 * and pageMemoSeries reshape numbered memo series (prefix0, prefix1, …) to the columns the data
 * has.
 */
#include "reports/engine/report.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <limits>

#include "platform/apppaths.h"
#include "reports/engine/reportrender.h"
#include "reports/engine/textfit.h"
#include "reports/engine/valueformat.h"

namespace rpt {

QString Report::templatePath(const QString& fileName) {
  // Relative names resolve in the application's rpt folder; absolute paths are used as given.
  if (QFileInfo(fileName).isAbsolute()) return fileName;
  return QDir(AppPaths::file(QStringLiteral("rpt"))).filePath(fileName);
}

bool Report::load(const QString& fileName) {
  // Everything tied to the previous template is cleared first, so a failed load leaves no template
  // and the report dirty.
  tpl_.reset();
  doc_.reset();
  dirty_ = true;
  memoTexts_.clear();
  error_.clear();
  if (fileName.trimmed().isEmpty()) {
    error_ = QStringLiteral("没有指定报表模板文件");
    return false;
  }
  auto tpl = std::make_shared<ReportTemplate>();
  // tpl_ is set only after a successful load; on failure the loader's message stays in error_.
  if (!tpl->load(templatePath(fileName), &error_)) return false;
  tpl_ = std::move(tpl);
  return true;
}

bool Report::hasMemo(const QString& name) const { return tpl_ && tpl_->hasMemo(name); }

bool Report::setMemoText(const QString& name, const QString& text) {
  if (!hasMemo(name)) return false;
  // Keys are lower-cased, so there is one override per name regardless of case, and a later call
  // replaces the earlier text.
  memoTexts_.insert(name.toLower(), text);
  dirty_ = true;
  return true;
}

bool Report::setMemoTemplateText(const QString& name, const QString& text) {
  if (!tpl_) return false;
  const int i = tpl_->memoIndex(name);
  if (i < 0) return false;
  QList<TextPart> parts;
  QString why;
  // The text is parsed before anything changes, so bad text leaves the template as it was and
  // error_ names the memo's template line.
  if (!parseMemoText(text, &parts, &why)) {
    error_ = tpl_->lineMessage(tpl_->objects[i].line, why);
    return false;
  }
  auto copy = std::make_shared<ReportTemplate>(*tpl_);
  copy->objects[i].text = text;
  copy->objects[i].parts = std::move(parts);
  tpl_ = std::move(copy);
  // A runtime override for this memo would hide the new template text, so it is dropped.
  memoTexts_.remove(name.toLower());
  dirty_ = true;
  return true;
}

// Resizes each series to count memos. With fewer, the extra memos leave their bands; with more,
// copies of the last memo are added. The span from the first memo's left edge to the right edge of
// memo have - 1 is then split into count equal widths.
void Report::spreadMemoSeries(const QStringList& prefixes, int count) {
  if (!tpl_) return;
  struct Series {
    QString prefix;
    QList<int> memos;  // object indexes, in number order
  };
  QList<Series> all;
  // have is the shortest series' length, so every series is resized as if it had only that many
  // memos.
  int have = std::numeric_limits<int>::max();
  for (const QString& prefix : prefixes) {
    Series s{prefix, {}};
    // Collects prefix0, prefix1, … until a number is missing, so a gap ends the series.
    for (int i = tpl_->memoIndex(prefix + QLatin1Char('0')); i >= 0;
         i = tpl_->memoIndex(prefix + QString::number(s.memos.size())))
      s.memos.append(i);
    if (s.memos.isEmpty()) continue;
    have = qMin(have, int(s.memos.size()));
    all.append(s);
  }
  // count already matching have leaves the template and dirty_ untouched.
  if (all.isEmpty() || count == have) return;
  auto copy = std::make_shared<ReportTemplate>(*tpl_);
  if (count < have) {
    // Fewer columns than memos: the memos beyond the last are not printed.
    for (const Series& s : std::as_const(all))
      for (int k = qMax(count, 0); k < s.memos.size(); ++k) {
        // The objects stay in the list, so other indexes keep their meaning; only the band drops
        // its reference.
        QList<int>& band = copy->bands[size_t(copy->objects[s.memos[k]].band)].objects;
        band.removeAll(s.memos[k]);
      }
    tpl_ = std::move(copy);
    dirty_ = true;
    return;
  }
  for (const Series& s : std::as_const(all)) {
    const QRectF first = copy->objects[s.memos.first()].rect;
    // The span ends at memo have - 1 even in longer series, so all series share one grid; e.g.
    // memos from 10 to 100 mm and a count of 6 give 15 mm columns.
    const QRectF last = copy->objects[s.memos[have - 1]].rect;
    const double left = first.left();
    const double width = (last.right() - left) / count;
    for (int k = 0; k < count; ++k) {
      int idx;
      if (k < have) {
        idx = s.memos[k];
      } else {
        // Each added memo copies the last kept memo, band included, and takes the next number in
        // the series.
        ReportObject o = copy->objects[s.memos[have - 1]];
        o.name = s.prefix + QString::number(k);
        idx = int(copy->objects.size());
        copy->objects.append(o);
        QList<int>& band = copy->bands[size_t(o.band)].objects;
        // indexOf(last) + (k - have) + 1 puts memo k right after the one added before it, so band
        // order follows the numbers.
        band.insert(band.indexOf(s.memos[have - 1]) + (k - have) + 1, idx);
      }
      QRectF& r = copy->objects[idx].rect;
      r.setLeft(left + k * width);
      r.setWidth(width);
    }
  }
  tpl_ = std::move(copy);
  dirty_ = true;
}

namespace {

// The rows once for every page of columns: the base rows with their own
// columns, and after them one caption column and one value column per slot
// of the page, which show the page's columns. The first row of each page
// of columns after the first starts a new page.
class ColumnPagesSource : public RowSource {
 public:
  // Base columns come first, then slotCount caption columns, then slotCount value columns: slot
  // k's caption is column baseCount_ + k and its value baseCount_ + slots_ + k.
  ColumnPagesSource(std::shared_ptr<RowSource> base, QList<QList<int>> columns, QList<QStringList> captions, int slotCount)
      : base_(std::move(base)), columns_(std::move(columns)), captions_(std::move(captions)), slots_(slotCount) {
    names_ = base_->columnNames();
    baseCount_ = int(names_.size());
    for (int k = 0; k < slots_; ++k) names_ << captionColumn(k);
    for (int k = 0; k < slots_; ++k) names_ << valueColumn(k);
  }
  static QString captionColumn(int k) { return QStringLiteral("#栏目%1").arg(k); }
  static QString valueColumn(int k) { return QStringLiteral("#数值%1").arg(k); }

  QStringList columnNames() const override { return names_; }
  QStringList columnAliases(int column) const override {
    return column < baseCount_ ? base_->columnAliases(column) : QStringList();
  }
  bool rewind() override {
    // Reading starts again at the first page of columns.
    part_ = 0;
    inPart_ = 0;
    return base_->rewind();
  }
  // When the base runs out it is rewound for the next page of columns; reading ends after the last
  // page or when a rewind fails. first_ marks the first row of each page of columns except the
  // first.
  bool next() override {
    for (;;) {
      if (base_->next()) {
        first_ = inPart_ == 0 && part_ > 0;
        ++inPart_;
        return true;
      }
      if (part_ + 1 >= columns_.size() || !base_->rewind()) return false;
      ++part_;
      inPart_ = 0;
    }
  }
  // Slot columns follow the current page of columns: its caption for slot k, or the base value of
  // that slot's column; a slot without a column (-1) gives an empty QVariant.
  QVariant value(int column) const override {
    if (column < baseCount_) return base_->value(column);
    const int k = column - baseCount_;
    if (k < slots_) return captions_.value(part_).value(k);
    const int from = columns_.value(part_).value(k - slots_, -1);
    return from < 0 ? QVariant() : base_->value(from);
  }
  QString problem() const override { return base_->problem(); }
  QString rewindProblem() const override { return base_->rewindProblem(); }
  bool canReadAgain() const override { return base_->canReadAgain(); }
  bool startsPage() const override { return first_; }

 private:
  std::shared_ptr<RowSource> base_;
  QList<QList<int>> columns_;   // per page of columns: the base column of each slot (-1: none)
  QList<QStringList> captions_;  // per page of columns: each slot's caption
  int slots_ = 0;
  QStringList names_;
  int baseCount_ = 0;
  int part_ = 0;
  qint64 inPart_ = 0;
  bool first_ = false;
};

}  // namespace

// Acts only when the data can be read twice: every row is scanned for the widest figure, then the
// data is rewound for the layout.
void Report::pageMemoSeries(const QStringList& prefixes) {
  if (!tpl_ || data_.isNull() || !data_.get()->canReadAgain()) return;
  // The series in the data band, and the one over it in the column header.
  auto series = [&](const QString& prefix) {
    QList<int> out;
    for (int i = tpl_->memoIndex(prefix + QLatin1Char('0')); i >= 0;
         i = tpl_->memoIndex(prefix + QString::number(out.size()))) {
      const QList<int>& band = tpl_->bands[size_t(tpl_->objects[i].band)].objects;
      // A memo that spreadMemoSeries dropped from its band ends the series.
      if (!band.contains(i)) break;  // not printed
      out.append(i);
    }
    return out;
  };
  QList<int> cells, heads;
  for (const QString& prefix : prefixes) {
    const QList<int> s = series(prefix);
    if (s.isEmpty()) continue;
    const BandKind band = BandKind(tpl_->objects[s.first()].band);
    // The first data-band series gives the value cells and the first column-header series the
    // captions; series in other bands are ignored.
    if (band == BandKind::Data && cells.isEmpty()) cells = s;
    else if (band == BandKind::ColumnHeader && heads.isEmpty()) heads = s;
  }
  const int n = int(cells.size());
  if (n == 0) return;

  // The column each data memo shows and the widest figure it gets.
  RowSource* src = data_.get();
  QHash<QString, int> columnOf;
  const QStringList names = src->columnNames();
  for (int c = 0; c < names.size(); ++c) columnOf.insert(names[c].trimmed().toLower(), c);
  QList<int> column(n, -1);
  QStringList format(n);
  for (int k = 0; k < n; ++k) {
    const ReportObject& o = tpl_->objects[cells[k]];
    // Each value memo must hold exactly one field reference, or nothing changes.
    if (o.parts.size() != 1 || o.parts[0].kind != TextPart::Field) return;  // not one field each
    // Unknown fields get -1 and are left out of the widest figure.
    column[k] = columnOf.value(o.parts[0].text.trimmed().toLower(), -1);
    // A format on the field reference wins over the memo's own.
    format[k] = o.parts[0].format.isEmpty() ? o.format : o.parts[0].format;
  }
  auto measure = std::make_unique<TextMeasure>(*tpl_);
  double widest = 0;  // mm at the memos' own size
  if (!src->rewind()) return;
  // widest is the largest advance of any formatted value in any cell.
  while (src->next())
    for (int k = 0; k < n; ++k)
      if (column[k] >= 0) widest = qMax(widest, measure->advance(cells[k], formatValue(src->value(column[k]), format[k])));
  // Rewound so that layout reads from the first row.
  src->rewind();

  const ReportObject& firstCell = tpl_->objects[cells.first()];
  const double left = firstCell.rect.left();
  const double span = tpl_->objects[cells.last()].rect.right() - left;
  const double own = firstCell.font.size;
  // A figure is measured at the memo's size but counted as if shrunk to kLegibleFigure when that
  // is smaller, plus padding on both sides; if kLegibleFigure were half the memo's size, a 20 mm
  // figure would count as 10 mm.
  const double need = widest * qMin(1.0, kLegibleFigure / own) + 2 * kMemoPadding;
  auto copy = std::make_shared<ReportTemplate>(*tpl_);
  // A caption is the runtime override set for the header memo, else its template text; past the
  // header series it is empty.
  auto caption = [&](int k) {
    if (k >= heads.size()) return QString();
    const ReportObject& o = tpl_->objects[heads[k]];
    const auto set = memoTexts_.constFind(o.name.toLower());
    return set != memoTexts_.constEnd() ? set.value() : o.text;
  };
  QStringList captions;  // every caption printed, for the header's height
  // When every figure fits at the present spacing, only the captions are collected, for the header
  // height.
  if (need <= span / n + 1e-6) {
    for (int k = 0; k < heads.size(); ++k) captions << caption(k);
  } else {
    // Pages of columns, as few as hold the figures legibly, shared out evenly.
    const int most = qMax(1, int(std::floor(span / need + 1e-9)));
    const int pages = (n + most - 1) / most;
    const int per = (n + pages - 1) / pages;
    QList<QList<int>> columns;
    QList<QStringList> pageCaptions;
    // The last page shows the last columns, so that no slot stays empty
    // (a column may then print on two pages).
    for (int p = 0; p < pages; ++p) {
      QList<int> cols;
      QStringList caps;
      const int start = p + 1 < pages ? p * per : n - per;
      for (int k = 0; k < per; ++k) {
        const int at = start + k;
        cols << (at < n ? column[at] : -1);
        caps << (at < n ? caption(at) : QString());
      }
      columns << cols;
      pageCaptions << caps;
      captions << caps;
    }
    // Memos past per leave their band; the first per are spread evenly across the span and bound
    // to slot k's caption or value column.
    auto respread = [&](const QList<int>& memos, bool head) {
      for (int k = 0; k < memos.size(); ++k) {
        ReportObject& o = copy->objects[memos[k]];
        if (k >= per) {
          copy->bands[size_t(o.band)].objects.removeAll(memos[k]);
          continue;
        }
        o.rect.setLeft(left + k * span / per);
        o.rect.setWidth(span / per);
        const QString field = head ? ColumnPagesSource::captionColumn(k) : ColumnPagesSource::valueColumn(k);
        o.text = QStringLiteral("[\"%1\"]").arg(field);
        TextPart part;
        part.kind = TextPart::Field;
        part.text = field;
        part.format = head ? QString() : format[k];
        o.parts = {part};
        // A header's runtime override would hide the slot caption, so it is dropped.
        if (head) memoTexts_.remove(o.name.toLower());
      }
    };
    respread(cells, false);
    respread(heads, true);
    // The data is wrapped so that each page of columns repeats the rows; the memos now read its
    // slot columns, which is why they were rebound.
    data_ = DataSource(std::make_shared<ColumnPagesSource>(data_.shared(), columns, pageCaptions, per));
    // Later measuring uses the changed template, so caption heights follow the new widths.
    measure = std::make_unique<TextMeasure>(*copy);
  }
  // The column header as tall as the captions need at their own size.
  if (!heads.isEmpty()) {
    Band& header = copy->bands[size_t(BandKind::ColumnHeader)];
    const ReportObject& h = copy->objects[heads.first()];
    double tallest = header.height;
    // Each caption is wrapped at the first header memo's width; the header must reach that memo's
    // top plus the wrapped height plus 1 mm, rounded up to 0.5 mm.
    for (const QString& text : std::as_const(captions))
      if (!text.isEmpty())
        tallest = qMax(tallest, h.rect.top() + measure->fit(heads.first(), text, h.rect.width(), 1e6, true).height + 1.0);
    tallest = std::ceil(tallest * 2 - 1e-9) / 2;
    if (tallest > header.height + 1e-6) {
      const double grow = tallest - header.height;
      // Objects reaching the header's bottom stretch with it: lines lying wholly at the bottom
      // move down, lines crossing it lengthen, and other objects reaching it grow taller.
      for (int i : std::as_const(header.objects)) {
        ReportObject& o = copy->objects[i];
        if (o.kind == ReportObject::Line) {
          if (qMin(o.rect.top(), o.rect.bottom()) >= header.height - 0.01) o.rect.translate(0, grow);
          else if (qMax(o.rect.top(), o.rect.bottom()) >= header.height - 0.01) o.rect.setBottom(o.rect.bottom() + grow);
        } else if (o.rect.bottom() >= header.height - 0.01) {
          o.rect.setHeight(o.rect.height() + grow);
        }
      }
      header.height = tallest;
    }
  }
  tpl_ = std::move(copy);
  dirty_ = true;
}

void Report::setData(DataSource data) {
  // The new source is laid out at the next prepare.
  data_ = std::move(data);
  dirty_ = true;
}

bool Report::prepare() {
  error_.clear();
  if (!tpl_) {
    error_ = QStringLiteral("没有载入报表模板");
    return false;
  }
  // Layout takes the current template, overrides, rows and image folder.
  LayoutInput in;
  in.tpl = tpl_;
  in.memoTexts = memoTexts_;
  in.rows = data_.shared();
  in.imageDir = AppPaths::file(QStringLiteral("image"));
  auto doc = ReportDocument::create(in, &error_);
  // On failure doc_ keeps the previous document and dirty_ stays set.
  if (!doc) return false;
  doc_ = std::move(doc);
  // The page the document was laid out on, for setPageSetup to compare against.
  docPage_ = tpl_->page;
  pageChanged_ = false;
  dirty_ = false;
  return true;
}

bool Report::ensurePrepared() { return isPrepared() || prepare(); }

bool Report::exportPdf(const QString& path, int partsFrom) {
  if (!ensurePrepared()) return false;
  return writePdf(*doc_, path, &error_, partsFrom);
}

bool Report::print(QPrinter* printer, int fromPage, int toPage, PrintScale scale) {
  if (!ensurePrepared()) return false;
  return printDocument(*doc_, printer, fromPage, toPage, &error_, scale);
}

void Report::setPageSetup(const PageSetup& page) {
  // Swaps in a copy with the new page without setting dirty_; pageChanged_ records whether the
  // document was laid out on another page.
  if (!tpl_) return;
  auto copy = std::make_shared<ReportTemplate>(*tpl_);
  copy->page = page;
  tpl_ = std::move(copy);
  // Back on the page the current pages were laid out on, they fit again.
  pageChanged_ = !(doc_ && page.samePage(docPage_));
}

}  // namespace rpt
