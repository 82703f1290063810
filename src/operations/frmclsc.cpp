/*
 * Shows and saves the return part of one trip in a modal dialog. The static open reads the trip
 * row and picks first return or recorded return from whether its stored return date is set. It
 * tests "020104" only for a first return, fills the reason list, calls load and runs the dialog
 * modally; openLatest first finds the vehicle's latest open trip. load fills the read-only
 * departure boxes and either proposes a return or shows the stored one. RzBitBtn1Click records the
 * return through Trips::recordReturn, RzBitBtn3Click clears it through Trips::clearReturn, and
 * both accept the dialog on success.
 */
#include "operations/frmclsc.h"

#include <QFocusEvent>
#include <QSqlQuery>

#include "core/dailystore.h"
#include "core/session.h"
#include "database/dates.h"
#include "database/money.h"
#include "database/sql.h"
#include "operations/tripstore.h"
#include "platform/clock.h"
#include "ui_frmclsc.h"
#include "widgets/commands.h"
#include "widgets/dailyform.h"
#include "widgets/dialogs.h"
#include "widgets/entermoveson.h"
#include "widgets/guarded.h"
#include "widgets/hintlabel.h"
#include "widgets/modal.h"
#include "widgets/nullabledateedit.h"
#include "widgets/numericedit.h"
#include "widgets/referencefield.h"
#include "widgets/rights.h"
#include "widgets/toolbarkeys.h"

namespace {

// Group-box titles: load shows the first for a trip not yet returned (FirstReturn) and the second
// for a recorded return.
const QString kFirstCaption = QStringLiteral("车辆出车信息   (状态：未收车)");
const QString kRecordedCaption = QStringLiteral("车辆出车信息   (状态：已收车)");

// Trip rows arrive with lower-case keys, so the given column name is lowered before the look-up:
// "cCode" reads "ccode". A missing column gives an empty string.
QString textOf(const QVariantMap& row, const char* column) {
  return row.value(QString::fromLatin1(column).toLower()).toString().trimmed();
}

// An invalid parse, such as a null column, gives empty text rather than a made-up date.
QString dateTimeText(const QVariant& v) {
  const QDateTime d = dates::parse(v);
  return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// A null or invalid value gives an empty box rather than "0", so an unset odometer reading stays
// blank.
QString shortest(const QVariant& v) {
  return v.isNull() || !v.isValid() ? QString() : TNumericEdit::shortestText(v.toDouble());
}

}  // namespace

TfrmCLSC::TfrmCLSC(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmCLSC>()) {
  ui->setupUi(this);
  setObjectName(QStringLiteral("TfrmCLSC"));
  // The departure part is only shown here, never edited. Each widget in this list is cast to
  // QLineEdit, so each must be one.
  for (QWidget* w : std::initializer_list<QWidget*>{ui->rzbedtCode, ui->rzdtpJYDate, ui->rzbedtHandler, ui->rzbedtYCR,
                                                    ui->rzedtSXR, ui->rzbedtMDD, ui->rznedtCCLC, ui->rzedtYJHCDate})
    static_cast<QLineEdit*>(w)->setReadOnly(true);
  ui->rzmemSXYY->setReadOnly(true);
  ui->rzcmbCCYY->setEnabled(false);
  ui->rzdtpSCTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  // The distance box is only written by code, by rznedtSCLCExit and load.
  ui->rznedtBCXC->setEnabled(false);
  // The filter lets leaving the return odometer recompute the distance (see eventFilter).
  ui->rznedtSCLC->installEventFilter(this);
  // Enter moves on from box to box, the time box included (memos aside).
  EnterMovesOn::install(this);
  HintLabel::fitRuleLines(ui->RzLabel1);
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmCLSC::RzBitBtn1Click);
  connect(ui->RzBitBtn3, &QPushButton::clicked, this, &TfrmCLSC::RzBitBtn3Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmCLSC::RzBitBtn2Click);
  // 保存 and 退出 by their keys; Enter on the focused button presses it.
  // 删除 clears the recorded return of the one record shown: there is no list
  // to delete from, and in a box Del is the box's key, so it has no key.
  ToolbarKeys::bind(ui->RzBitBtn1, ToolbarKeys::Save);
  ToolbarKeys::enterPresses(ui->RzBitBtn3);
  ToolbarKeys::bind(ui->RzBitBtn2, ToolbarKeys::Exit);
}

TfrmCLSC::~TfrmCLSC() = default;

bool TfrmCLSC::eventFilter(QObject* watched, QEvent* event) {
  // Every event is still passed on to QDialog, so the box loses focus as usual after the distance
  // is recomputed.
  if (watched == ui->rznedtSCLC && event->type() == QEvent::FocusOut) rznedtSCLCExit();
  return QDialog::eventFilter(watched, event);
}

// Names become the item texts and codes the item data, ordered by code. The list is cleared only
// after the query ran, so a failed query leaves it unchanged and returns false after the message.
bool TfrmCLSC::fillReasons() {
  QSqlQuery q(session_.db());
  if (!db::run(q, QStringLiteral("SELECT cCode,cName FROM tBase WHERE cCCode='17' ORDER BY cCode"))) {
    Dlg::info(QStringLiteral("打开车辆表失败!"), this);
    return false;
  }
  ui->rzcmbCCYY->clear();
  while (q.next()) ui->rzcmbCCYY->addItem(q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
  return true;
}

void TfrmCLSC::load(const QVariantMap& trip, Mode mode, Opener opener) {
  // The trip key and vehicle id kept here are what the save and the clear later pass to Trips.
  mode_ = mode;
  tripKey_ = trip.value(QStringLiteral("autoid")).toLongLong();
  carId_ = trip.value(QStringLiteral("icarid")).toLongLong();
  ui->rzbedtCode->setReference(QString::number(carId_), textOf(trip, "cCode"));
  ui->rzdtpJYDate->setText(dateTimeText(trip.value(QStringLiteral("dtccdate"))));
  ui->rzbedtHandler->setText(textOf(trip, "cDriverName"));
  ui->rzbedtYCR->setText(textOf(trip, "cYCR"));
  ui->rzedtSXR->setText(textOf(trip, "cSXRY"));
  ui->rzbedtMDD->setText(textOf(trip, "cMDD"));
  ui->rznedtCCLC->setText(shortest(trip.value(QStringLiteral("dcclc"))));
  ui->rzedtYJHCDate->setText(dateTimeText(trip.value(QStringLiteral("dtyjhcdate"))));
  ui->rzcmbCCYY->setEditText(textOf(trip, "cCCYYName"));
  ui->rzmemSXYY->setPlainText(textOf(trip, "cCCSM"));
  const bool first = mode == Mode::FirstReturn;
  ui->RzGroupBox1->setTitle(first ? kFirstCaption : kRecordedCaption);
  ui->RzBitBtn1->setText(first ? QStringLiteral(" 收 车") : QStringLiteral(" 保 存"));
  // 删除 is enabled only for a recorded return, since a first return has nothing stored to clear.
  ui->RzBitBtn3->setEnabled(!first);
  if (first) {
    const QDateTime now = Clock::now();
    // Only the 收车 button proposes today's date. DoubleClick and Board leave it blank, and
    // RzBitBtn1Click refuses a blank date with "收车时间不能为空!". The return reading starts at the
    // departure reading and the distance at "0".
    ui->rzdtpSCDate->setDate(opener == Opener::Button ? now.date() : QDate());
    ui->rzdtpSCTime->setTime(now.time());
    ui->rznedtSCLC->setText(ui->rznedtCCLC->text());
    ui->rznedtBCXC->setText(QStringLiteral("0"));
    ui->rzedtTFWZ->clear();
    ui->rzmemMemo->clear();
  } else {
    const QDateTime back = dates::parse(trip.value(QStringLiteral("dtscdate")));
    ui->rzdtpSCDate->setDate(back.date());
    ui->rzdtpSCTime->setTime(back.time());
    ui->rznedtSCLC->setText(shortest(trip.value(QStringLiteral("dsclc"))));
    // The distance is the stored return reading minus the departure reading: 12345.5 and 12300
    // give "45.5".
    ui->rznedtBCXC->setText(TNumericEdit::shortestText(trip.value(QStringLiteral("dsclc")).toDouble() -
                                                       trip.value(QStringLiteral("dcclc")).toDouble()));
    // A recorded return shows its place and remark, whichever opener.
    ui->rzedtTFWZ->setText(textOf(trip, "cTFWZ"));
    ui->rzmemMemo->setPlainText(textOf(trip, "cMemo"));
  }
}

// Returns -1 in three cases: the trip can no longer be read (after goneMessage), "020104" is
// refused, or the reason list fails. Otherwise it returns the Modal::exec result.
int TfrmCLSC::open(Session& session, qint64 tripKey, Opener opener, QWidget* parent) {
  const QVariantMap trip = Trips::tripRow(session.db(), tripKey);
  if (trip.isEmpty()) {
    Dlg::info(Daily::goneMessage(), parent);
    return -1;
  }
  // The mode is the stored trip's, whatever the grid showed when the opener
  // was chosen: a returned trip opens as a recorded return (saving it needs
  // "020105"), an open one as a first return, which needs "020104".
  const bool returned = !trip.value(QStringLiteral("dtscdate")).isNull() &&
                        !trip.value(QStringLiteral("dtscdate")).toString().trimmed().isEmpty();
  // A recorded return opens without a right test; its save tests "020105" in RzBitBtn1Click.
  if (!returned && !HasRight(session, QStringLiteral("020104"), true, parent)) return -1;
  TfrmCLSC f(session, parent);
  if (!f.fillReasons()) return -1;
  f.load(trip, returned ? Mode::RecordedReturn : Mode::FirstReturn, opener);
  return Modal::exec(&f);
}

// ok false means the read failed, and a negative key means the vehicle has no open trip. The board
// always opens with Opener::Board, so the return date starts blank.
int TfrmCLSC::openLatest(Session& session, qint64 carId, QWidget* parent) {
  bool ok = false;
  const qint64 key = Trips::latestOpenTrip(session.db(), carId, &ok);
  if (!ok) {
    Dlg::info(QStringLiteral("打开出车表失败!"), parent);
    return -1;
  }
  if (key < 0) {
    Dlg::info(QStringLiteral("对不起，当前车牌号无对应的出车记录!"), parent);
    return -1;
  }
  return open(session, key, Opener::Board, parent);
}

void TfrmCLSC::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // FormShow runs only on the first show, not on a later re-show.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmCLSC::keyPressEvent(QKeyEvent* event) {
  // The dialog always edits: Esc never closes it and drops what was typed
  // (退 出 and the close box do); Enter on a button presses it.
  if (escapeIgnored(event, true)) return;
  if (enterPressesButton(event, this)) return;
  QDialog::keyPressEvent(event);
}

void TfrmCLSC::FormShow() { ui->rzdtpSCDate->setFocus(); }

void TfrmCLSC::rznedtSCLCExit() {
  Guard::run(this, [&] {
    // A blank box becomes "0". Both readings are parsed to cents so the difference is exact:
    // 12345.67 back and 12300.00 out give 4567 cents, shown as "45.67". A blank departure counts
    // as 0. If either text fails to parse, the distance box keeps its old text.
    if (ui->rznedtSCLC->text().trimmed().isEmpty()) ui->rznedtSCLC->setText(QStringLiteral("0"));
    bool a = false, b = false;
    const qint64 back = Daily::parseCents(ui->rznedtSCLC->text(), &a);
    const qint64 out = Daily::parseCents(ui->rznedtCCLC->text().isEmpty() ? QStringLiteral("0") : ui->rznedtCCLC->text(), &b);
    if (a && b) ui->rznedtBCXC->setText(TNumericEdit::shortestText(static_cast<double>(back - out) / 100.0));
  });
}

void TfrmCLSC::RzBitBtn1Click() {
  Guard::run(this, [&] {
    // Checks run in this order: the right (recorded return only), blank reading to "0", the date,
    // the too-large reading, other format errors, back below out, typed references, the
    // confirmation, and only then the write.
    if (mode_ == Mode::RecordedReturn && !HasRight(session_, QStringLiteral("020105"), true, this)) return;
    if (ui->rznedtSCLC->text().trimmed().isEmpty()) ui->rznedtSCLC->setText(QStringLiteral("0"));
    if (ui->rzdtpSCDate->text().trimmed().isEmpty()) {
      Dlg::info(QStringLiteral("收车时间不能为空!"), this);
      return;
    }
    bool a = false, b = false;
    const qint64 back = Daily::parseCents(ui->rznedtSCLC->text(), &a);
    const QString outText = ui->rznedtCCLC->text().trimmed();
    // A blank departure reading counts as 0; b is then left false but only tested when that text
    // is not empty.
    const qint64 out = outText.isEmpty() ? 0 : Daily::parseCents(outText, &b);
    // A reading beyond the bound of the numbers stored says so (as every
    // number box of the records does), never "其它错误!" as a bad date.
    if (!a && Daily::tooLarge(ui->rznedtSCLC->text())) {
      ui->rznedtSCLC->setFocus();
      Dlg::info(db::money::tooLarge(), this);
      return;
    }
    if (!a || (!outText.isEmpty() && !b) || !ui->rzdtpSCDate->isValid()) {
      Dlg::info(QStringLiteral("其它错误!"), this);
      return;
    }
    // Equal readings pass, giving a distance of 0; for example 100 back against 120 out is
    // refused.
    if (back < out) {
      Dlg::info(QStringLiteral("收车里程不能小于出车里程!"), this);
      return;
    }
    // Reference boxes typed but not left are looked up first, as in every dialog.
    if (const QString typed = TDailyRecordForm::lookUpTyped(this); !typed.isEmpty()) {
      Dlg::info(typed, this);
      return;
    }
    if (!Dlg::confirm(QStringLiteral("请确认是否进行保存"), this, QStringLiteral("提示"))) return;
    Trips::Return r;
    // The return date and the separate time box are combined into one date-time.
    r.when = QDateTime(ui->rzdtpSCDate->date(), ui->rzdtpSCTime->time());
    r.odometerCents = back;
    r.place = ui->rzedtTFWZ->text();
    r.memo = ui->rzmemMemo->toPlainText();
    const Daily::Outcome o =
        Trips::recordReturn(session_.db(), tripKey_, carId_, mode_ == Mode::FirstReturn, r);
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    Dlg::info(Daily::savedMessage(), this);
    // Accepted tells the opener to reload its list.
    accept();
  });
}

void TfrmCLSC::RzBitBtn3Click() {
  Guard::run(this, [&] {
    // Needs "020106" and a confirmation. The button is reachable only for a recorded return,
    // because load disables it otherwise.
    if (!HasRight(session_, QStringLiteral("020106"), true, this)) return;
    if (!Dlg::confirm(QStringLiteral("请确认是否删除当前车牌的收车信息"), this, QStringLiteral("提示"))) return;
    const Daily::Outcome o = Trips::clearReturn(session_.db(), tripKey_, carId_);
    if (!o.ok) {
      Dlg::info(o.message, this);
      return;
    }
    Dlg::info(Daily::savedMessage(), this);
    accept();
  });
}

// 退出 gives Rejected and saves nothing.
void TfrmCLSC::RzBitBtn2Click() { reject(); }
