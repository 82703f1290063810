// Grid filters as structured conditions: the rows their bound SQL selects on
// each engine, the same rows through the filter text and FilterTextToSQL,
// hostile values and fields, the field map, and the text the user sees.
#include <QtTest>

#include "core/dm.h"
#include "core/gridfilter.h"
#include "database/dates.h"
#include "database/sql.h"
#include "platform/edition.h"
#include "fixtures.h"
#include "queries.h"
#include "testdb.h"

using GridFilter::Condition;
using GridFilter::Filter;
using GridFilter::Join;
using GridFilter::Op;

// These declarations let Filter and FieldMap serve as QTest data columns read back with QFETCH.
Q_DECLARE_METATYPE(GridFilter::Filter)
Q_DECLARE_METATYPE(GridFilter::FieldMap)

namespace {

// Builds one group whose conditions are joined by join, And by default. With an empty list and
// Join::Or it gives an empty Or group for later add calls, as "or of ands" uses.
Filter all(std::initializer_list<Condition> cs, Join join = Join::And) {
  Filter f;
  f.join = join;
  for (const Condition& c : cs) f.add(c);
  return f;
}

// The handlers (one per ledger row) the condition selects, in order.
QStringList select(const QString& condition, const QVariantList& binds) {
  // "1=1" lets a condition be appended with AND, or left out when empty. Ordering by AutoID keeps
  // the insertion order of init, so results compare with the expected lists in that order.
  QString sql = QStringLiteral("SELECT cHandler FROM tFYMX WHERE 1=1");
  if (!condition.isEmpty()) sql += QStringLiteral(" AND ") + condition;
  return Query::values(sql + QStringLiteral(" ORDER BY AutoID"), binds);
}

// The handlers whose ledger rows pass the filter in memory, as a grid holds
// them (dates as QDateTime, amounts as numbers).
QStringList matching(const Filter& filter) {
  // LowPrecisionDouble returns dMoney as a double. SQL NULLs become invalid QVariants so matches
  // sees missing values, and an unparseable or NULL date is stored as invalid too.
  QSqlQuery q(Db());
  q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
  QStringList out;
  if (!db::run(q, QStringLiteral("SELECT cHandler,cFB,dMoney,dtDate,iCarID FROM tFYMX ORDER BY AutoID")))
    return {QStringLiteral("<failed>")};
  while (q.next()) {
    QHash<QString, QVariant> row;
    row.insert(QStringLiteral("cHandler"), q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toString()));
    row.insert(QStringLiteral("cFB"), q.value(1).isNull() ? QVariant() : QVariant(q.value(1).toString()));
    row.insert(QStringLiteral("dMoney"), q.value(2).isNull() ? QVariant() : QVariant(q.value(2).toDouble()));
    const QDateTime dt = dates::parse(q.value(3));
    row.insert(QStringLiteral("dtDate"), dt.isValid() ? QVariant(dt) : QVariant());
    row.insert(QStringLiteral("iCarID"), q.value(4).isNull() ? QVariant() : QVariant(q.value(4).toInt()));
    // matches reads each field through the lookup lambda; a name missing from the row yields an
    // invalid QVariant.
    if (GridFilter::matches(filter, [&row](const QString& f) { return row.value(f); })) out << q.value(0).toString();
  }
  return out;
}

}  // namespace

class TestGridFilter : public QObject {
  Q_OBJECT

 private slots:
  // The five rows cover a quote in a value, a % in the data, a NULL fee, a zero amount, a NULL
  // date, a NULL car, and lowercase and underscore handlers. Only present dates go through
  // dates::param, so the NULL date stays NULL.
  void init() {
    QVERIFY(db_.setUp());
    Edition::set(Edition::Kind::Hub);
    const struct {
      const char* handler;
      QVariant fee;
      double money;
      QVariant date;
      QVariant car;
    } rows[] = {
        {"A1", QStringLiteral("油费"), 100, QDateTime(QDate(2024, 1, 1), QTime(8, 0)), 1},
        {"B2", QStringLiteral("O'Brien"), 250.5, QDateTime(QDate(2024, 1, 15), QTime(0, 0)), 2},
        {"c3", QStringLiteral("50%"), 0, QDateTime(QDate(2024, 2, 1), QTime(0, 0)), QVariant()},
        {"D4", QVariant(), 999, QDateTime(QDate(2024, 3, 10), QTime(12, 30)), 1},
        {"e_5", QStringLiteral("路桥费"), 100, QVariant(), 3},
    };
    for (const auto& r : rows) {
      const QVariant date = r.date.isNull() ? QVariant() : dates::param(r.date.toDateTime());
      QVERIFY(Fixture::sql(QStringLiteral("INSERT INTO tFYMX (cHandler,cFB,dMoney,dtDate,iCarID) VALUES (?,?,?,?,?)"),
                           {QString::fromLatin1(r.handler), r.fee, r.money, date, r.car}));
    }
  }
  void cleanup() {
    Edition::set(Edition::Kind::Hub);
    db_.tearDown();
  }

  // Worked cases: "greater" than 100 leaves out A1 and e_5, which equal 100. "before a day"
  // compares with 2024-02-01 00:00, so c3 at that exact moment is left out. "not in" leaves out
  // c3's NULL car. In "or of ands", "%%%" matches every non-NULL fee and dMoney < 1 narrows that
  // to c3. In "field mapped by its whole name", cFBX maps to cHandler on its own, and IS NULL on
  // cHandler selects no row.
  void selects_data() {
    QTest::addColumn<Filter>("filter");
    QTest::addColumn<GridFilter::FieldMap>("map");
    QTest::addColumn<QStringList>("handlers");
    const GridFilter::FieldMap none;
    const QDate jan1(2024, 1, 1);
    auto row = [&](const char* tag, const Filter& f, const QStringList& handlers,
                   const GridFilter::FieldMap& map = {}) { QTest::newRow(tag) << f << map << handlers; };

    row("no condition", Filter(), {"A1", "B2", "c3", "D4", "e_5"});
    row("equal, case ignored", all({{"cHandler", Op::Equal, {"a1"}}}), {"A1"});
    row("quote in the value", all({{"cFB", Op::Equal, {"O'Brien"}}}), {"B2"});
    row("hostile value", all({{"cHandler", Op::Equal, {"x' OR '1'='1"}}}), {});
    row("not equal leaves NULL out", all({{"cFB", Op::NotEqual, {"油费"}}}), {"B2", "c3", "e_5"});
    row("like, pattern as typed", all({{"cFB", Op::Like, {"o%"}}}), {"B2"});
    row("like, % in the data", all({{"cFB", Op::Like, {"50%"}}}), {"c3"});
    row("like, one character", all({{"cHandler", Op::Like, {"e__"}}}), {"e_5"});
    row("like, Chinese", all({{"cFB", Op::Like, {"%桥%"}}}), {"e_5"});
    row("like, case ignored", all({{"cHandler", Op::Like, {"C%"}}}), {"c3"});
    row("not like", all({{"cFB", Op::NotLike, {"%费"}}}), {"B2", "c3"});
    row("greater", all({{"dMoney", Op::Greater, {100}}}), {"B2", "D4"});
    row("less or equal", all({{"dMoney", Op::LessEqual, {100}}}), {"A1", "c3", "e_5"});
    row("greater or equal", all({{"dMoney", Op::GreaterEqual, {250.5}}}), {"B2", "D4"});
    row("less", all({{"dMoney", Op::Less, {1}}}), {"c3"});
    row("between", all({{"dMoney", Op::Between, {100, 250.5}}}), {"A1", "B2", "e_5"});
    row("not between", all({{"dMoney", Op::NotBetween, {100, 250.5}}}), {"c3", "D4"});
    row("date range",
        all({{"dtDate", Op::Between, {QDateTime(jan1, QTime(0, 0)), QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59))}}}),
        {"A1", "B2"});
    row("before a day", all({{"dtDate", Op::Less, {QDate(2024, 2, 1)}}}), {"A1", "B2"});
    row("in", all({{"cHandler", Op::In, {"A1", "D4", "zz"}}}), {"A1", "D4"});
    row("not in leaves NULL out", all({{"iCarID", Op::NotIn, {1}}}), {"B2", "e_5"});
    row("is null", all({{"cFB", Op::IsNull, {}}}), {"D4"});
    row("equal NULL", all({{"cFB", Op::Equal, {QVariant()}}}), {"D4"});
    row("not equal NULL", all({{"cFB", Op::NotEqual, {QVariant()}}}), {"A1", "B2", "c3", "e_5"});
    row("is not null", all({{"dtDate", Op::IsNotNull, {}}}), {"A1", "B2", "c3", "D4"});
    row("or", all({{"cHandler", Op::Equal, {"A1"}}, {"dMoney", Op::Equal, {999}}}, Join::Or), {"A1", "D4"});
    row("and of an or",
        Filter().add({"iCarID", Op::Equal, {1}}).add(
            all({{"cFB", Op::Equal, {"油费"}}, {"dMoney", Op::Greater, {500}}}, Join::Or)),
        {"A1", "D4"});
    row("or of ands",
        all({}, Join::Or)
            .add(all({{"iCarID", Op::Equal, {1}}, {"dMoney", Op::Greater, {500}}}))
            .add(all({{"cFB", Op::Like, {"%%%"}}, {"dMoney", Op::Less, {1}}})),
        {"c3", "D4"});
    row("empty group ignored", Filter().add(Filter()).add({"cHandler", Op::Equal, {"B2"}}), {"B2"});
    row("field mapped", all({{"经办人", Op::Equal, {"B2"}}}), {"B2"}, {{"经办人", "cHandler"}});
    row("field mapped by its whole name", all({{"cFB", Op::Equal, {"c3"}}, {"cFBX", Op::IsNull, {}}}, Join::Or),
        {"c3"}, {{"cFB", "cHandler"}, {"cFBX", "cHandler"}});
  }
  void selects() {
    QFETCH(Filter, filter);
    QFETCH(GridFilter::FieldMap, map);
    QFETCH(QStringList, handlers);
    QString error;
    const auto st = GridFilter::toSql(filter, map, &error);
    QVERIFY2(st, qPrintable(error));
    // The number of placeholders must equal the number of binds; a mismatch would shift every
    // bound value.
    QCOMPARE(st->sql.count(QLatin1Char('?')), st->binds.size());
    QCOMPARE(select(st->sql, st->binds), handlers);
    // The grid's own filtering keeps the rows the database selects.
    if (map.isEmpty()) QCOMPARE(matching(filter), handlers);
    // The filter text, translated with its values as literals, selects the
    // same rows (where no field map is involved).
    if (map.isEmpty()) {
      // matching and the text path read raw column names, so both are checked only without a field
      // map. The shown text, turned into SQL with its values as literals, must select the same
      // handlers.
      const QString text = FilterTextToSQL(GridFilter::displayText(filter));
      QVERIFY(filter.isEmpty() || !text.isEmpty());
      QCOMPARE(select(text, {}), handlers);
    }
  }

  // toSql refuses a filter when an operator has the wrong number of values, or when a field is not
  // a plain name, even inside a nested group.
  void refused_data() {
    QTest::addColumn<Filter>("filter");
    QTest::newRow("between with one value") << all({{"dMoney", Op::Between, {1}}});
    QTest::newRow("in without values") << all({{"cHandler", Op::In, {}}});
    QTest::newRow("equal without value") << all({{"cHandler", Op::Equal, {}}});
    QTest::newRow("null with a value") << all({{"cHandler", Op::IsNull, {"x"}}});
    QTest::newRow("statement in the field") << all({{"cFB; DELETE FROM tFYMX", Op::IsNull, {}}});
    QTest::newRow("expression in the field") << all({{"1=1 OR cFB", Op::Equal, {"x"}}});
    QTest::newRow("quote in the field") << all({{"cFB'", Op::Equal, {"x"}}});
    QTest::newRow("nested refusal") << Filter().add(all({{"a--", Op::IsNull, {}}}));
  }
  void refused() {
    QFETCH(Filter, filter);
    QString error;
    // A refusal returns no statement and leaves an error message.
    QVERIFY(!GridFilter::toSql(filter, {}, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(select(QString(), {}).size(), 5);  // nothing ran, nothing lost
  }

  // Mapping replaces every whole-word field name outside quotes. It skips longer names such as
  // cNameEx, quoted text, and names already qualified as in "b.cName".
  void fieldMapOnText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mapped");
    QTest::newRow("every occurrence") << "cName = 'x' AND cName <> 'y'" << "a.cName = 'x' AND a.cName <> 'y'";
    QTest::newRow("whole names only") << "cNameEx = 1 OR cName = 2" << "cNameEx = 1 OR a.cName = 2";
    QTest::newRow("quoted values untouched") << "cName = 'cName' AND x = 'O''cName'"
                                             << "a.cName = 'cName' AND x = 'O''cName'";
    QTest::newRow("Chinese screen field") << "经办人 like '%张%'" << "cHandler like '%张%'";
    QTest::newRow("qualified name kept") << "b.cName = 1" << "b.cName = 1";
  }
  void fieldMapOnText() {
    QFETCH(QString, text);
    QFETCH(QString, mapped);
    const GridFilter::FieldMap map{{"cName", "a.cName"}, {"经办人", "cHandler"}};
    QCOMPARE(GridFilter::mapFieldsInText(text, map), mapped);
  }

  // The map renames a field for display here. Strings are quoted with their quotes doubled,
  // numbers are left bare, a nested Or group goes in parentheses, and a date appears as its full
  // date-time. An empty filter shows as empty text.
  void filterText() {
    Filter f = all({{"cCode", Op::Like, {"%京A%"}}, {"dMoney", Op::Between, {100, 200.5}}});
    f.add(all({{"cFB", Op::Equal, {"O'B"}}, {"cFB", Op::IsNull, {}}}, Join::Or));
    QCOMPARE(GridFilter::displayText(f, {{"cCode", "车牌号"}}),
             QStringLiteral("车牌号 相似 '%京A%' 并且 dMoney 在...之间 100 并且 200.5 并且 "
                            "(cFB 等于 'O''B' 或者 cFB 为 NULL)"));
    QCOMPARE(GridFilter::displayText(all({{"iCarID", Op::NotIn, {1, 2}}, {"d", Op::Equal, {QDate(2024, 2, 29)}}})),
             QStringLiteral("iCarID 不包含 (1, 2) 并且 d 等于 '2024-02-29 00:00:00'"));
    QCOMPARE(GridFilter::displayText(Filter()), QString());
    const QStringList words = {"等于", "不等于",      "小于",        "小于等于", "大于",   "大于等于", "相似",
                               "不相似", "在...之间", "不在...之间", "包含",     "不包含", "为 NULL",  "不为 NULL"};
    // Op(i) casts the list index to the operator, so the fourteen words must follow Op's values 0
    // to 13 in order.
    for (int i = 0; i < words.size(); ++i) QCOMPARE(GridFilter::operatorWord(Op(i)), words.at(i));
  }

 private:
  TestDb db_;
};

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is defined in
// this .cpp.
QTEST_MAIN(TestGridFilter)
#include "tst_gridfilter_db.moc"
