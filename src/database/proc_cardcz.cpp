// prCardCZAddCha and prCarCZDel: the fuel-card top-ups (tCardCZ) and the
// card's balance JE, its topped-up total LJJE and the balance after each
// top-up YE. Each runs in one transaction (procedures::call); the card moves
// by relative updates (JE = JE + amount), never by a balance computed
// elsewhere, so a refuelling or top-up saved at the same time on another
// desk is kept.
//
// prCardCZAddCha — parameters by position, all as text:
//   1 op      the current-month test of the top-up's date: "1" inside the
//             current month, "-1" outside, "-2" unreadable
//   2 N       "0" adds a top-up; otherwise the key id of the top-up to change
//   3 Card    the card's key tCard.ID
//   4 DT      the date ("yyyy-MM-dd", optionally with a time)
//   5 Inje    the amount (rounded to cents; zero and negative amounts are
//             taken as they are)
//   6 JBR     the handler's staff code
//   7 Remark  the remark
// Rules:
//   - Adding (N "0"), whatever op says: the card is credited (JE and LJJE
//     grow by the amount) and the new row's YE is the card's balance that
//     credit produced. A back-dated top-up (op "-1") therefore still
//     credits the card, as a top-up that happened.
//   - Changing with op "1": the amount becomes Inje; the difference new -
//     old moves JE and LJJE and this row's YE; handler and remark change.
//   - Changing with another op (the top-up lies outside the current month
//     or its date cannot be read): the amount, the card and YE stay; only
//     the handler and the remark change.
//   - A change never moves the top-up to another date or card (the form
//     keeps both).
//   - YE is the balance right after that top-up: the YE of later top-ups is
//     not recomputed when an earlier one changes or goes.
//   - Refused (nothing written): an unknown op, a key that is no number or
//     names no top-up, a card key that names no card (or, on a change,
//     another card than the top-up's), an unreadable date or amount.
//   Result: one row, column id: the top-up's key.
//
// prCarCZDel — parameters by position, as text:
//   1 op  "1" (the form deletes only inside the current month); another op
//         is refused
//   2 ID  the top-up's key
// The top-up is deleted and its amount taken back off the card's JE and
// LJJE (the card may be gone meanwhile: then only the top-up goes). An
// unknown key is refused.
#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>

#include "database/dates.h"
#include "database/procedures.h"
#include "database/sql.h"

namespace {

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

QDateTime readDate(const QString& text) {
  static const QRegularExpression re(
      QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
  const auto m = re.match(text.trimmed());
  if (!m.hasMatch()) return {};
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  QTime t(0, 0, 0);
  if (!m.captured(4).isEmpty()) t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!d.isValid() || !t.isValid()) return {};
  return QDateTime(d, t);
}

// An amount text in hundredths: [-]digits[.digits], more decimals rounded.
bool readCents(const QString& text, qint64* cents) {
  static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d{0,15})(?:\\.(\\d*))?$"));
  const QString t = text.trimmed();
  const auto m = re.match(t);
  if (t.isEmpty() || !m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty())) return false;
  const QString frac = m.captured(3);
  qint64 c = m.captured(2).toLongLong() * 100 + (frac + QStringLiteral("00")).left(2).toLongLong();
  if (frac.size() > 2 && frac.at(2) >= QLatin1Char('5')) ++c;
  *cents = m.captured(1) == QLatin1String("-") ? -c : c;
  return true;
}

QVariant money(qint64 cents) { return static_cast<double>(cents) / 100.0; }
qint64 centsOf(const QVariant& v) { return std::llround(v.toDouble() * 100.0); }

// Credits the card (JE and LJJE) by an amount; *balance the JE it produced.
// False when the statement fails; *found false when there is no such card.
bool creditCard(const QSqlDatabase& db, qint64 card, qint64 cents, qint64* balance, bool* found, QString* error) {
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("UPDATE tCard SET JE=ROUND(COALESCE(JE,0)+?,2),LJJE=ROUND(COALESCE(LJJE,0)+?,2) "
                                 "WHERE ID=? RETURNING JE"),
               {money(cents), money(cents), card}, error))
    return false;
  *found = q.next();
  if (*found) *balance = centsOf(q.value(0));
  q.finish();
  return true;
}

bool cardCzAddCha(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error) {
  if (args.size() != 7) return fail(error, QStringLiteral("prCardCZAddCha takes 7 parameters"));
  auto arg = [&](int i) { return args.at(i).toString().trimmed(); };
  const QString op = arg(0);
  if (op != QLatin1String("1") && op != QLatin1String("-1") && op != QLatin1String("-2"))
    return fail(error, QStringLiteral("prCardCZAddCha: unknown op"));
  bool ok = false;
  const qint64 n = arg(1).toLongLong(&ok);
  if (!ok || n < 0) return fail(error, QStringLiteral("prCardCZAddCha: the top-up key is no number"));
  const qint64 card = arg(2).toLongLong(&ok);
  if (!ok) return fail(error, QStringLiteral("prCardCZAddCha: the card key is no number"));
  const QDateTime dt = readDate(arg(3));
  if (!dt.isValid()) return fail(error, QStringLiteral("prCardCZAddCha: the date is no date"));
  qint64 cents = 0;
  if (!readCents(arg(4), &cents)) return fail(error, QStringLiteral("prCardCZAddCha: the amount is no number"));

  qint64 key = n;
  if (n == 0) {
    qint64 balance = 0;
    bool found = false;
    if (!creditCard(db, card, cents, &balance, &found, error)) return false;
    if (!found) return fail(error, QStringLiteral("prCardCZAddCha: no card with this key"));
    key = db::insertReturningKey(db, QStringLiteral("INSERT INTO tCardCZ (Card,dt,JBR,JE,YE,Remark) VALUES (?,?,?,?,?,?)"),
                                 {card, dates::param(dt), arg(5), money(cents), money(balance), arg(6)},
                                 QStringLiteral("id"), error);
    if (key < 0) return false;
  } else {
    QSqlQuery q(db);
    if (!db::run(q, QStringLiteral("SELECT Card,JE FROM tCardCZ WHERE id=?"), {n}, error)) return false;
    if (!q.next()) return fail(error, QStringLiteral("prCardCZAddCha: no top-up with this key"));
    const qint64 storedCard = q.value(0).toLongLong();
    const qint64 old = centsOf(q.value(1));
    q.finish();
    if (storedCard != card) return fail(error, QStringLiteral("prCardCZAddCha: the top-up belongs to another card"));
    if (op == QLatin1String("1") && cents != old) {
      qint64 balance = 0;
      bool found = false;
      if (!creditCard(db, card, cents - old, &balance, &found, error)) return false;
      if (!db::exec(db, QStringLiteral("UPDATE tCardCZ SET JE=?,YE=ROUND(COALESCE(YE,0)+?,2),JBR=?,Remark=? WHERE id=?"),
                    {money(cents), money(cents - old), arg(5), arg(6), n}, error))
        return false;
    } else if (!db::exec(db, QStringLiteral("UPDATE tCardCZ SET JBR=?,Remark=? WHERE id=?"), {arg(5), arg(6), n}, error)) {
      return false;
    }
  }
  if (result) {
    result->columns = {QStringLiteral("id")};
    result->rows = {{key}};
  }
  return true;
}

bool carCzDel(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error) {
  if (args.size() != 2) return fail(error, QStringLiteral("prCarCZDel takes 2 parameters"));
  if (args.at(0).toString().trimmed() != QLatin1String("1")) return fail(error, QStringLiteral("prCarCZDel: unknown op"));
  bool ok = false;
  const qint64 id = args.at(1).toString().trimmed().toLongLong(&ok);
  if (!ok) return fail(error, QStringLiteral("prCarCZDel: the key is no number"));
  QSqlQuery q(db);
  if (!db::run(q, QStringLiteral("DELETE FROM tCardCZ WHERE id=? RETURNING Card,JE"), {id}, error)) return false;
  if (!q.next()) return fail(error, QStringLiteral("prCarCZDel: no top-up with this key"));
  const qint64 card = q.value(0).toLongLong();
  const qint64 cents = centsOf(q.value(1));
  q.finish();
  qint64 balance = 0;
  bool found = false;
  if (!creditCard(db, card, -cents, &balance, &found, error)) return false;
  if (result) *result = {};
  return true;
}

[[maybe_unused]] const bool registered = [] {
  db::procedures::add(QStringLiteral("prCardCZAddCha"), cardCzAddCha);
  db::procedures::add(QStringLiteral("prCarCZDel"), carCzDel);
  return true;
}();

}  // namespace
