/*
 * Turns sheet rows into batched calls of the drivers' or vehicles' stored routine. uploadRows
 * drops blank rows, maps each wanted title to its sheet column, and builds one value list per
 * routine parameter. It calls the routine each time the batch rule fires, all under one
 * db::Transaction that is committed only after the last batch. upload reads the sheet first and
 * then hands its rows to uploadRows. Each Sink callback is optional, and titles, procedureName and
 * batchSizes expose the column order, routine name and batch rule the upload uses.
 */
#include "reports/import/importer.h"

#include "database/procedures.h"
#include "database/sql.h"
#include "platform/pinyin.h"

namespace Import {
namespace {

const char16_t* const kDriverTitles[] = {u"姓名",     u"性别",     u"身份证号", u"生日",     u"民族",     u"籍贯",
                                         u"联系电话", u"邮箱",     u"驾驶证号", u"驾照类别", u"发证机关", u"发证日期",
                                         u"家庭住址", u"工作经历", u"所属部门", u"最近年审", u"有效期限"};
const char16_t* const kCarTitles[] = {u"车牌号",   u"车辆说明", u"车辆品牌",     u"车辆型号", u"车辆类别", u"驾驶员",
                                      u"购置日期", u"购买价格", u"停放位置",     u"耗油量",   u"发动机号", u"车架号",
                                      u"载重",     u"座位数",   u"备注",         u"初始里程", u"所属部门", u"购入单位",
                                      u"保养间隔里程", u"保养周期", u"状态"};

// Each Sink callback may be empty; these helpers call it only when it is set.
void emitLog(const Sink& s, const QString& t) {
  if (s.log) s.log(t);
}
void emitStatus(const Sink& s, const QString& t) {
  if (s.status) s.status(t);
}
void logAndStatus(const Sink& s, const QString& t) {
  emitLog(s, t);
  emitStatus(s, t);
}

// The value lists as the failure line shows them: each value + "##", quotes
// doubled so that the line can be run by hand.
QString execLine(const QString& proc, int count, const QList<QStringList>& lists) {
  // The batch's row count comes first, then one quoted field per value list. Example: count 2 with
  // lists {a, b'c} and {x, y} gives Exec proc '2','a##b''c##','x##y##'.
  QStringList parts{QString::number(count)};
  for (const QStringList& l : lists) {
    QString joined;
    for (const QString& v : l) joined += v + QStringLiteral("##");
    parts << joined.replace(QLatin1Char('\''), QStringLiteral("''"));
  }
  return QStringLiteral("Exec ") + proc + QStringLiteral(" '") + parts.join(QStringLiteral("','")) +
         QLatin1Char('\'');
}

// The routine's "<row in batch>\t<column>\t<reason>" as a log line naming the
// data row by its number in the sheet (batchRows: the numbers of the batch's
// rows); other texts as they are.
QString failureLine(const QString& error, const QList<int>& batchRows) {
  // Example: the error "2<tab>联系电话<tab>reason" with batchRows {5, 7, 8} becomes 第: 7行 联系电话:
  // reason. A first field that is not a number from 1 to the batch size leaves the text unchanged.
  const QStringList p = error.split(QLatin1Char('\t'));
  bool ok = false;
  const int inBatch = p.value(0).toInt(&ok);
  if (p.size() == 3 && ok && inBatch >= 1 && inBatch <= batchRows.size())
    return QStringLiteral("第: %1行 %2: %3").arg(batchRows.at(inBatch - 1)).arg(p.at(1), p.at(2));
  return error;
}

}  // namespace

// The array order is the order in which uploadRows searches the header and builds its value lists.
QStringList titles(Kind kind) {
  QStringList out;
  if (kind == Kind::Driver)
    for (const char16_t* t : kDriverTitles) out << QString::fromUtf16(t);
  else
    for (const char16_t* t : kCarTitles) out << QString::fromUtf16(t);
  return out;
}

QString procedureName(Kind kind) {
  return kind == Kind::Driver ? QStringLiteral("prSavetoDriver") : QStringLiteral("prSavetoCar");
}

// Replays uploadRows' rule without data. remaining counts the rows still to come after the current
// one, and a batch closes at 20 rows or once it is at least that count. Example: 3 rows close a
// batch of 2 (remaining 1), then a batch of 1 (remaining 0).
QList<int> batchSizes(int rows) {
  QList<int> out;
  int remaining = rows, batch = 0;
  for (int r = 0; r < rows; ++r) {
    --remaining;
    ++batch;
    if (batch == 20 || batch >= remaining) {
      out << batch;
      batch = 0;
    }
  }
  return out;
}

QString outcomeText(Outcome o) {
  switch (o) {
    case Outcome::Ok: return QStringLiteral("数据在上传成功!");
    case Outcome::OpenFailed: return QStringLiteral("打开数据表失败!");
    case Outcome::NoData: return QStringLiteral("对不起没有数据可导入!");
    case Outcome::Failed: return QStringLiteral("数据在上传失败!");
  }
  return {};
}

Outcome upload(const QSqlDatabase& d, const QString& path, const QString& sheet, Kind kind, const Sink& sink) {
  Sheets::Rows rows;
  QString error;
  // Any read failure, whatever its reason, is reported only as OpenFailed.
  if (!Sheets::readSheet(path, sheet, &rows, &error)) return Outcome::OpenFailed;
  return uploadRows(d, rows, kind, sink);
}

Outcome uploadRows(const QSqlDatabase& d, const Sheets::Rows& sheetRows, Kind kind, const Sink& sink) {
  // Data rows: after the titles, blank rows passed over but counted, so that
  // the log numbers a row as the sheet does (the first row under the titles is 1).
  QList<QStringList> data;
  QList<int> numbers;
  // Row 0 holds the titles, so the loop starts at 1 and i is already the sheet's number for the
  // row. A cell holding only spaces counts as blank.
  for (int i = 1; i < sheetRows.size(); ++i) {
    bool any = false;
    for (const QString& c : sheetRows.at(i)) any = any || !c.trimmed().isEmpty();
    if (!any) continue;
    data << sheetRows.at(i);
    numbers << i;
  }
  if (data.isEmpty()) return Outcome::NoData;
  emitStatus(sink, QStringLiteral("搜索数据源OK...."));
  db::Transaction t(d);
  if (!t.ok()) return Outcome::Failed;

  // Columns by title, in any order; a missing title fails the collection.
  const QStringList wanted = titles(kind);
  // The first header cell whose trimmed text equals a title is taken, so columns[i] is the sheet
  // column for titles()[i].
  const QStringList header = sheetRows.value(0);
  QList<int> columns;
  for (const QString& title : wanted) {
    int found = -1;
    for (int c = 0; c < header.size() && found < 0; ++c)
      if (header.at(c).trimmed() == title) found = c;
    if (found < 0) {
      emitLog(sink, QStringLiteral("数据表缺少列: ") + title);
      return Outcome::Failed;
    }
    columns << found;
  }
  // This is an index into wanted, compared with i below. It is -1 for vehicles, so no vehicle
  // value loses an apostrophe.
  const int cardColumn = kind == Kind::Driver ? wanted.indexOf(QStringLiteral("身份证号")) : -1;
  const QString proc = procedureName(kind);

  const int total = data.size();
  int remaining = total, batch = 0, position = 0;
  QList<int> batchRows;
  if (sink.progress) sink.progress(0, total);
  // Value lists in the routine's order (drivers: 姓名, pinyin, then the rest).
  const int listCount = wanted.size() + (kind == Kind::Driver ? 1 : 0);
  QList<QStringList> lists(listCount);
  for (int k = 0; k < total; ++k) {
    const QStringList& row = data.at(k);
    int li = 0;
    for (int i = 0; i < wanted.size(); ++i) {
      // A row shorter than the column index yields an empty value through value().
      QString value = row.value(columns.at(i)).trimmed();
      if (i == cardColumn && value.startsWith(QLatin1Char('\''))) value.remove(0, 1);
      lists[li++].append(value);
      // For drivers, li runs one ahead of i after 姓名, because the initials take the second list.
      if (kind == Kind::Driver && i == 0) lists[li++].append(Pinyin::initials(value).toUpper());
    }
    emitStatus(sink, QStringLiteral("收集数据包..."));
    batchRows << numbers.at(k);
    emitLog(sink, QStringLiteral("第: %1行收集成功!").arg(numbers.at(k)));
    position = position >= total ? 0 : position + 1;
    if (sink.progress) sink.progress(position, total);
    --remaining;
    ++batch;
    // This is the same rule as batchSizes. The last row always closes a batch, because remaining
    // is then 0.
    if (batch == 20 || batch >= remaining) {
      logAndStatus(sink, QStringLiteral("数据包等待处理......"));
      QVariantList args{QString::number(batch)};
      for (const QStringList& l : lists) args << QVariant(l);
      QString error;
      if (!db::procedures::call(d, proc, args, nullptr, &error)) {
        logAndStatus(sink, QStringLiteral("数据包处理失败...."));
        emitLog(sink, failureLine(error, batchRows));
        if (kind == Kind::Car) emitLog(sink, execLine(proc, batch, lists));
        return Outcome::Failed;  // t rolls back every batch
      }
      // The lists and row numbers are cleared only after a successful call, so the next batch
      // starts empty.
      for (QStringList& l : lists) l.clear();
      logAndStatus(sink, QStringLiteral("数据包处理OK......"));
      batch = 0;
      batchRows.clear();
    }
  }
  // A failed commit also gives Failed, so Ok means every batch was committed.
  if (!t.commit()) return Outcome::Failed;
  if (sink.progress) sink.progress(total, total);
  emitStatus(sink, QStringLiteral("数据文件上传OK...."));
  return Outcome::Ok;
}

}  // namespace Import
