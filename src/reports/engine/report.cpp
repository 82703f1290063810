#include "reports/engine/report.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

#include "platform/apppaths.h"
#include "reports/engine/reportrender.h"

namespace rpt {

QString Report::templatePath(const QString& fileName) {
  if (QFileInfo(fileName).isAbsolute()) return fileName;
  return QDir(AppPaths::file(QStringLiteral("rpt"))).filePath(fileName);
}

bool Report::load(const QString& fileName) {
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
  if (!tpl->load(templatePath(fileName), &error_)) return false;
  tpl_ = std::move(tpl);
  return true;
}

bool Report::hasMemo(const QString& name) const { return tpl_ && tpl_->hasMemo(name); }

bool Report::setMemoText(const QString& name, const QString& text) {
  if (!hasMemo(name)) return false;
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
  if (!parseMemoText(text, &parts, &why)) {
    error_ = tpl_->lineMessage(tpl_->objects[i].line, why);
    return false;
  }
  auto copy = std::make_shared<ReportTemplate>(*tpl_);
  copy->objects[i].text = text;
  copy->objects[i].parts = std::move(parts);
  tpl_ = std::move(copy);
  memoTexts_.remove(name.toLower());
  dirty_ = true;
  return true;
}

void Report::spreadMemoSeries(const QStringList& prefixes, int count) {
  if (!tpl_) return;
  struct Series {
    QString prefix;
    QList<int> memos;  // object indexes, in number order
  };
  QList<Series> all;
  int have = std::numeric_limits<int>::max();
  for (const QString& prefix : prefixes) {
    Series s{prefix, {}};
    for (int i = tpl_->memoIndex(prefix + QLatin1Char('0')); i >= 0;
         i = tpl_->memoIndex(prefix + QString::number(s.memos.size())))
      s.memos.append(i);
    if (s.memos.isEmpty()) continue;
    have = qMin(have, int(s.memos.size()));
    all.append(s);
  }
  if (all.isEmpty() || count <= have) return;
  auto copy = std::make_shared<ReportTemplate>(*tpl_);
  for (const Series& s : std::as_const(all)) {
    const QRectF first = copy->objects[s.memos.first()].rect;
    const QRectF last = copy->objects[s.memos[have - 1]].rect;
    const double left = first.left();
    const double width = (last.right() - left) / count;
    for (int k = 0; k < count; ++k) {
      int idx;
      if (k < have) {
        idx = s.memos[k];
      } else {
        ReportObject o = copy->objects[s.memos[have - 1]];
        o.name = s.prefix + QString::number(k);
        idx = int(copy->objects.size());
        copy->objects.append(o);
        QList<int>& band = copy->bands[size_t(o.band)].objects;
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

void Report::setData(DataSource data) {
  data_ = std::move(data);
  dirty_ = true;
}

bool Report::prepare() {
  error_.clear();
  if (!tpl_) {
    error_ = QStringLiteral("没有载入报表模板");
    return false;
  }
  LayoutInput in;
  in.tpl = tpl_;
  in.memoTexts = memoTexts_;
  in.rows = data_.shared();
  in.imageDir = AppPaths::file(QStringLiteral("image"));
  auto doc = ReportDocument::create(in, &error_);
  if (!doc) return false;
  doc_ = std::move(doc);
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
  if (!tpl_) return;
  auto copy = std::make_shared<ReportTemplate>(*tpl_);
  copy->page = page;
  tpl_ = std::move(copy);
  // Back on the page the current pages were laid out on, they fit again.
  pageChanged_ = !(doc_ && page.samePage(docPage_));
}

}  // namespace rpt
