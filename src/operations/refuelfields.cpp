/*
 * Binds a refuelling form's boxes, found by object name under root, to the refuelling rules.
 * Leaving or picking a box fills in derived figures, checks() refuses a bad record before a save,
 * and completeOnSave() fills what is still zero. The plate and grade proposals run only while
 * adding, and the price, amount and odometer figures only while editing. propose() records in
 * proposedFor_ which vehicle the previous figures belong to, and checks() compares the plate
 * against it, so a save never keeps another vehicle's figures.
 */
#include "operations/refuelfields.h"

#include <QLineEdit>

#include "core/refuelling.h"
#include "core/session.h"
#include "widgets/dialogs.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"

namespace {

template <class W>
W* box(QWidget* root, const char* name) {
  // findChild gives nullptr when no child has that name; the constructor calls methods on each
  // result, so every name must exist under root.
  return root->findChild<W*>(QLatin1String(name));
}

// The box's amount in hundredths; 0 for a blank or unreadable box.
qint64 hundredths(const TNumericEdit* b) {
  bool ok = false;
  const qint64 v = Daily::parseCents(b->text(), &ok);
  return ok ? v : 0;
}

}  // namespace

RefuelFields::RefuelFields(QWidget* root, Session& session, Kind kind, std::function<bool()> adding,
                           std::function<bool()> editing)
    : QObject(root), root_(root), session_(session), kind_(kind), adding_(std::move(adding)), editing_(std::move(editing)) {
  plate = box<TReferenceEdit>(root, "rzbedtCode");
  grade = box<TReferenceEdit>(root, "rzbedtYLPZ");
  handler = box<TReferenceEdit>(root, "rzbedtHandler");
  unit = box<TReferenceEdit>(root, "rzbedtUnit");
  price = box<TNumericEdit>(root, "rznedtPrice");
  money = box<TNumericEdit>(root, "rznedtMoney");
  quantity = box<TNumericEdit>(root, "rznedtQuantity");
  odometer = box<TNumericEdit>(root, "rznedtJYLC");
  prevReading = box<TNumericEdit>(root, "rznedtSCLC");
  prevQuantity = box<TNumericEdit>(root, "rznedtSCJY");
  distance = box<TNumericEdit>(root, "rznedtSCXC");
  consumption = box<TNumericEdit>(root, "rznedtSCHY");
  date = box<TNullableDateEdit>(root, "rzdtpJYDate");
  memo = root->findChild<QLineEdit*>(QStringLiteral("rzedtMemo"));

  // Negative figures can be typed; checks() refuses them where a value must be positive.
  for (TNumericEdit* n : {price, money, quantity, odometer, prevReading, prevQuantity, distance, consumption})
    n->setAllowNegative(true);
  for (TReferenceEdit* r : {plate, grade, handler, unit}) r->setSession(&session);
  // The grade picker and its look-up both work on dictionary category 08 only; the seventh picker
  // member carries that category as a condition.
  grade->setPicker({QStringLiteral("油料品种"), QStringLiteral("tBase"), QStringLiteral("cCode"), QStringLiteral("cName"),
                    QStringLiteral("油品编码"), QStringLiteral("油品名称"), QStringLiteral(" AND cCCode='08'")});
  grade->setLookup(ReferenceLookup::dictionary(QStringLiteral("08")), QStringLiteral("对不起，您输入的油料品种不存在!"));
  TDailyRecordForm::setupStaff(handler);
  TDailyRecordForm::setupUnit(unit, QStringLiteral("01"));

  // Both plate signals propose only while adding, so browsing or editing a saved record leaves its
  // previous figures alone.
  connect(plate, &TReferenceEdit::left, this, [this] {
    if (adding_()) plateLeft();
  });
  // A pick does not leave the box (the button takes no focus): it proposes too.
  connect(plate, &TReferenceEdit::picked, this, [this] {
    if (adding_()) plateLeft();
  });
  connect(grade, &TReferenceEdit::left, this, [this] {
    if (adding_()) gradeLeft();
  });
  // Price and amount share one handler: a change to either recomputes the quantity.
  for (TNumericEdit* n : {price, money})
    connect(n, &QLineEdit::editingFinished, this, [this] {
      if (editing_()) priceOrMoneyLeft();
    });
  connect(odometer, &QLineEdit::editingFinished, this, [this] {
    if (editing_()) odometerLeft();
  });
}

void RefuelFields::plateLeft() {
  const QString failure = propose();
  if (!failure.isEmpty()) Dlg::info(failure, root_->window());
}

QString RefuelFields::propose() {
  const QString key = plate->helpKeyword().trimmed();
  // A blank plate proposes nothing and leaves proposedFor_ as it was.
  if (key.isEmpty()) return {};
  const Refuel::Previous p = Refuel::previous(session_.db(), key.toLongLong());
  // On a failed look-up the boxes and proposedFor_ keep their old values, so checks() proposes
  // again on save.
  if (!p.ok) return p.failure;
  prevReading->setText(Refuel::shortest(p.reading));
  // A vehicle without a refuelling has no previous quantity: never another
  // vehicle's.
  if (p.quantity)
    prevQuantity->setText(Refuel::shortest(*p.quantity));
  else
    prevQuantity->clear();
  proposedFor_ = key;
  return {};
}

void RefuelFields::gradeLeft() {
  const QString key = grade->helpKeyword().trimmed();
  if (key.isEmpty()) return;
  bool ok = false;
  const auto last = Refuel::lastPrice(session_.db(), key, &ok);
  if (!ok) {
    Dlg::info(QStringLiteral("打开加油表失败!"), root_->window());
    return;
  }
  // A grade never priced before proposes 0.
  price->setText(last ? Refuel::shortest(*last) : QStringLiteral("0"));
  // The grade is left by moving on to the price, which has taken the focus
  // (and selected its text) before this runs: the proposal is selected
  // again, so that a price typed now replaces it rather than landing in it.
  if (price->hasFocus()) price->selectAll();
}

void RefuelFields::priceOrMoneyLeft() {
  // Blanks become 0 before they are read; a price of 0 leaves the quantity as it is, because it
  // would divide by zero. An amount of 100.00 and a price of 5.00 reach quantityFor as 10000 and
  // 500.
  if (price->isBlank()) price->setText(QStringLiteral("0"));
  if (money->isBlank()) money->setText(QStringLiteral("0"));
  const qint64 p = hundredths(price);
  if (p != 0) quantity->setText(Refuel::quantityFor(hundredths(money), p));
}

void RefuelFields::odometerLeft() {
  // Nothing is derived without both readings; a blank previous quantity counts as 0. The
  // comparison is in hundredths, so 1200.5 against 1200.50 is equal.
  if (odometer->isBlank() || prevReading->isBlank()) return;
  if (prevQuantity->isBlank()) prevQuantity->setText(QStringLiteral("0"));
  const qint64 now = hundredths(odometer), before = hundredths(prevReading);
  if (now < before) {
    Dlg::info(QStringLiteral("本次加油里程不能小于上次加油里程!"), root_->window());
    return;
  }
  const Refuel::Derived d = Refuel::derive(now, before, hundredths(prevQuantity));
  distance->setText(d.distance);
  consumption->setText(d.consumption);
}

QString RefuelFields::checks() {
  auto refuse = [](QWidget* w, const char* text) {
    w->setFocus();
    return QString::fromUtf8(text);
  };
  if (TDailyRecordForm::blank(plate)) return refuse(plate, "车牌号不能为空!");
  if (TDailyRecordForm::blank(date)) return refuse(date, "加油日期不能为空!");
  if (TDailyRecordForm::blank(grade)) return refuse(grade, "油料品种不能为空!");
  // Tested by value: "0.00" is as zero as "0" (and a price of 0 would divide by zero).
  // Below zero is refused as well: a negative amount paid by card would credit the card.
  if (TDailyRecordForm::zeroOrBad(price)) return refuse(price, "单价不能为空或零!");
  if (hundredths(price) < 0) return refuse(price, "单价不能为负数!");
  if (TDailyRecordForm::zeroOrBad(money)) return refuse(money, "金额不能为空或零!");
  if (hundredths(money) < 0) return refuse(money, "金额不能为负数!");
  if (TDailyRecordForm::zeroOrBad(quantity)) return refuse(quantity, "数量不能为空或零!");
  if (hundredths(quantity) < 0) return refuse(quantity, "数量不能为负数!");
  // The quick form counts as adding without asking the callback.
  const bool adding = kind_ == Kind::Quick || adding_();
  if (adding) {
    // The figures follow the vehicle saved: a plate typed just before the
    // save is looked up now, and a plate picked or changed since the last
    // proposal is proposed for again.
    if (const QString typed = plate->resolveForSave(); !typed.isEmpty()) {
      plate->setFocus();
      return typed;
    }
    // Only a plate that differs from the last proposal is proposed for again; a blank previous
    // quantity then becomes 0, as when the odometer is left.
    if (plate->helpKeyword().trimmed() != proposedFor_) {
      const QString failure = propose();
      if (!failure.isEmpty()) return failure;
      if (prevQuantity->isBlank()) prevQuantity->setText(QStringLiteral("0"));
    }
  }
  // This test runs after any new proposal, so it compares against the saved vehicle's previous
  // reading; while editing it is skipped.
  if (adding && hundredths(odometer) < hundredths(prevReading))
    return refuse(odometer, "本次加油里程不能小于上次加油里程!");
  return {};
}

void RefuelFields::completeOnSave() {
  // Full form: a zero amount becomes price times quantity, with 5.00 and 40.00 passed as 500 and
  // 4000. Quick form: a zero quantity becomes amount over price when the price is not 0. Distance
  // and consumption are always recomputed.
  const qint64 p = hundredths(price), q = hundredths(quantity);
  if (kind_ == Kind::Full && hundredths(money) == 0) money->setText(Refuel::shortest(Refuel::amountFor(p, q)));
  if (kind_ == Kind::Quick && q == 0 && p != 0) quantity->setText(Refuel::quantityFor(hundredths(money), p));
  if (prevQuantity->isBlank()) prevQuantity->setText(QStringLiteral("0"));
  const Refuel::Derived d = Refuel::derive(hundredths(odometer), hundredths(prevReading), hundredths(prevQuantity));
  distance->setText(d.distance);
  consumption->setText(d.consumption);
}

QList<TDailyRecordForm::Field> RefuelFields::fields() const {
  using Role = TDailyRecordForm::Field::Role;
  // In the record's insert order; only grade and unit carry a fourth column name (cName, cUName).
  return {{grade, QStringLiteral("cPZ"), Role::Code, QStringLiteral("cName")},
          {quantity, QStringLiteral("dQuantity"), Role::Decimal, {}},
          {price, QStringLiteral("dPrice"), Role::Decimal, {}},
          {money, QStringLiteral("dMoney"), Role::Money, {}},
          {handler, QStringLiteral("cHandler"), Role::Handler, {}},
          {unit, QStringLiteral("cDWBH"), Role::Unit, QStringLiteral("cUName")},
          {odometer, QStringLiteral("dDQLC"), Role::Decimal, {}},
          {prevReading, QStringLiteral("dSCLC"), Role::Decimal, {}},
          {distance, QStringLiteral("dSCXC"), Role::Decimal, {}},
          {prevQuantity, QStringLiteral("dSCYL"), Role::Decimal, {}},
          {consumption, QStringLiteral("dSCYH"), Role::Decimal, {}},
          {memo, QStringLiteral("cMemo"), Role::Plain, {}}};
}
