// prCardAddCha: creates or changes a fuel card (tCard).
//
// Parameters, by position, all as text:
//   1 N       "0" creates a card; otherwise the key ID of the card to change
//   2 Card    card number (trimmed; required)
//   3 DT      issue date ("yyyy-MM-dd", optionally with a time; required)
//   4 JBR     handler's staff code
//   5 GSZY    selling station's unit code (stored in GSYZ)
//   6 JE      balance (blank: 0; db::money: rounded to cents, at most 13
//             whole digits)
//   7 Remark  remark
//   8 Loaded  optional: the balance the caller showed when it loaded the
//             card (a change only)
//
// A new card starts with LJJE (the total topped up) 0; a change keeps LJJE
// and sets every other column, the balance included. With the loaded
// balance given, the balance is written only when it differs from the
// loaded one, and then only while the card still holds the loaded balance:
// a refuelling or top-up saved meanwhile on another desk is never
// overwritten; the routine then fails with the error text ending in
// kStaleBalance (procedures.h) and writes nothing. The routine refuses
// (fails without writing) an unknown card key, a key that is no number, an
// empty number, an unreadable date or balance, a balance beyond the money
// columns' range (db::money). A balance below zero is refused with the
// message for the user (procedures::refusal, db::money::negativeCardBalance)
// wherever it would be written: a card never holds less than nothing.
// Result: one row with the column ID, the card's key.
#include <QDate>
#include <QRegularExpression>
#include <QSqlQuery>

#include "database/dates.h"
#include "database/money.h"
#include "database/procedures.h"
#include "database/sql.h"

namespace {

bool fail(QString* error, const QString& text) {
  if (error) *error = text;
  return false;
}

QDateTime readDate(const QString& text) {
  const QString t = text.trimmed();
  static const QRegularExpression re(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
  const auto m = re.match(t);
  if (!m.hasMatch()) return {};
  const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  if (!d.isValid()) return {};
  QTime time(0, 0, 0);
  if (!m.captured(4).isEmpty()) time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
  if (!time.isValid()) return {};
  return QDateTime(d, time);
}

bool cardAddCha(const QSqlDatabase& db, const QVariantList& args, db::ProcResult* result, QString* error) {
  if (args.size() != 7 && args.size() != 8) return fail(error, QStringLiteral("prCardAddCha takes 7 or 8 parameters"));
  auto arg = [&](int i) { return args.at(i).toString().trimmed(); };
  bool keyOk = false;
  const qlonglong n = arg(0).toLongLong(&keyOk);
  if (!keyOk || n < 0) return fail(error, QStringLiteral("prCardAddCha: the card key is no number"));
  const QString card = arg(1);
  if (card.isEmpty()) return fail(error, QStringLiteral("prCardAddCha: empty card number"));
  const QDateTime dt = readDate(arg(2));
  if (!dt.isValid()) return fail(error, QStringLiteral("prCardAddCha: the issue date is no date"));
  qint64 je = 0;
  if (!arg(5).isEmpty()) {
    switch (db::money::parse(arg(5), &je)) {
      case db::money::Parsed::Ok: break;
      case db::money::Parsed::TooLarge:
        return fail(error, QStringLiteral("prCardAddCha: the balance is too large for a money column"));
      case db::money::Parsed::NotNumber: return fail(error, QStringLiteral("prCardAddCha: the balance is no number"));
    }
  }

  // The loaded balance (a change with 8 parameters): the balance is written
  // only when it differs from it.
  qint64 loaded = 0;
  const bool conditional = n != 0 && args.size() == 8;
  if (conditional && db::money::parse(arg(7), &loaded) != db::money::Parsed::Ok)
    return fail(error, QStringLiteral("prCardAddCha: the loaded balance is no number"));
  if (je < 0 && !(conditional && loaded == je))
    return fail(error, db::procedures::refusal(db::money::negativeCardBalance(card)));

  qint64 key = n;
  if (n == 0) {
    key = db::insertReturningKey(
        db, QStringLiteral("INSERT INTO tCard (Card,DT,JBR,GSYZ,JE,LJJE,Remark) VALUES (?,?,?,?,?,0,?)"),
        {card, dates::param(dt), arg(3), arg(4), db::money::param(je), arg(6)}, QStringLiteral("ID"), error);
    if (key < 0) return false;
  } else {
    bool ok = false;
    const bool exists = db::hasRow(db, QStringLiteral("SELECT 1 FROM tCard WHERE ID=?"), {n}, &ok);
    if (!ok) return fail(error, QStringLiteral("prCardAddCha: the card cannot be read"));
    if (!exists) return fail(error, QStringLiteral("prCardAddCha: no card with this key"));
    if (conditional) {
      if (!db::exec(db, QStringLiteral("UPDATE tCard SET Card=?,DT=?,JBR=?,GSYZ=?,Remark=? WHERE ID=?"),
                    {card, dates::param(dt), arg(3), arg(4), arg(6), n}, error))
        return false;
      if (loaded != je) {
        QSqlQuery q(db);
        if (!db::run(q, QStringLiteral("UPDATE tCard SET JE=? WHERE ID=? AND ABS(JE-?)<0.005"),
                     {db::money::param(je), n, db::money::param(loaded)}, error))
          return false;
        if (q.numRowsAffected() < 1)
          return fail(error, QStringLiteral("prCardAddCha: ") + QLatin1String(db::procedures::kStaleBalance));
      }
    } else if (!db::exec(db, QStringLiteral("UPDATE tCard SET Card=?,DT=?,JBR=?,GSYZ=?,JE=?,Remark=? WHERE ID=?"),
                         {card, dates::param(dt), arg(3), arg(4), db::money::param(je), arg(6), n}, error)) {
      return false;
    }
  }
  if (result) {
    result->columns = {QStringLiteral("ID")};
    result->rows = {{key}};
  }
  return true;
}

[[maybe_unused]] const bool registered = [] {
  db::procedures::add(QStringLiteral("prCardAddCha"), cardAddCha);
  return true;
}();

}  // namespace
