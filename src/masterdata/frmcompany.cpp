/*
 * Edits the own company's name in a fixed-size dialog. On its first show it reads the stored name
 * and initials into the boxes. Each edit of the name box recomputes the initials box. The confirm
 * button checks the right, an empty name and the text refusal, saves the name and closes with
 * accept. Cancel closes with reject.
 */
#include "masterdata/frmcompany.h"

#include <exception>

#include "core/authcatalogue.h"
#include "core/session.h"
#include "database/sql.h"
#include "masterdata/organisationstore.h"
#include "platform/pinyin.h"
#include "ui_frmcompany.h"
#include "widgets/guarded.h"
#include "widgets/commands.h"
#include "widgets/dialogs.h"
#include "widgets/rights.h"

namespace {

// Ties the class name to a factory that builds the dialog with the given widget as parent and the
// given session.
Commands::Registration reg(QStringLiteral("TfrmCompany"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmCompany(s, o); });
}  // namespace

TfrmCompany::TfrmCompany(Session& session, QWidget* parent)
    : QDialog(parent), session_(session), ui(std::make_unique<Ui::TfrmCompany>()) {
  ui->setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  connect(ui->rzedtCompanyName, &QLineEdit::textChanged, this, &TfrmCompany::rzedtCompanyNameChange);
  connect(ui->RzBitBtn1, &QPushButton::clicked, this, &TfrmCompany::RzBitBtn1Click);
  connect(ui->RzBitBtn2, &QPushButton::clicked, this, &TfrmCompany::RzBitBtn2Click);
}

TfrmCompany::~TfrmCompany() = default;

void TfrmCompany::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // showEvent runs on every show, but shown_ lets FormShow load the stored values only the first
  // time, so text typed before a re-show is kept.
  if (!shown_) {
    shown_ = true;
    FormShow();
  }
}

void TfrmCompany::FormShow() {
  Guard::run(this, [&] {
    bool ok = false;
    const Organisation::Company c = Organisation::readCompany(session_.db(), &ok);
    if (!ok) {
      Dlg::info(QStringLiteral("打开基础表失败!"), this);
      return;
    }
    ui->rzedtCompanyName->clear();
    ui->rzedtCompanyNamePY->clear();
    // Setting the name fires rzedtCompanyNameChange, which fills the initials box; the next line
    // then overwrites it with the stored initials, so these two steps must stay in this order.
    ui->rzedtCompanyName->setText(c.name);
    ui->rzedtCompanyNamePY->setText(c.pinyin);
  });
}

void TfrmCompany::rzedtCompanyNameChange() {
  ui->rzedtCompanyNamePY->setText(Pinyin::initials(ui->rzedtCompanyName->text().trimmed()).toUpper());
}

void TfrmCompany::RzBitBtn1Click() {
  Guard::run(this, [&] {
    if (!HasRight(session_, QString::fromLatin1(Auth::kCompanySave), true, this)) return;
    const QString name = ui->rzedtCompanyName->text().trimmed();
    if (name.isEmpty()) {
      Dlg::info(QStringLiteral("单位名称不能为空!"), this);
      return;
    }
    // A non-empty result from db::textRefusal is the reason the name can't be stored, and it is
    // shown as it is.
    if (const QString refusal = db::textRefusal(name); !refusal.isEmpty()) {
      Dlg::info(refusal, this);
      return;
    }
    // Only the name is handed to the store; the initials box here is for display.
    if (!Organisation::saveCompany(session_.db(), name)) {
      Dlg::info(QStringLiteral("更新基础表错误!"), this);
      return;
    }
    Dlg::info(QStringLiteral("操作成功!"), this);
    // accept is reached only after a successful save; each failure above returns and leaves the
    // dialog open for another try.
    accept();
  });
}

void TfrmCompany::RzBitBtn2Click() { reject(); }
