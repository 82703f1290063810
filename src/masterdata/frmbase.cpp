#include "masterdata/frmbase.h"

#include <QLineEdit>
#include <QTabBar>
#include <QTableView>
#include <QTreeWidget>

#include "masterdata/dictionarystore.h"
#include "ui_frmbase.h"
#include "widgets/commands.h"
#include "widgets/frmfilter.h"
#include "widgets/listbinding.h"

namespace {
Commands::Registration reg(QStringLiteral("TfrmBase"),
                           [](QWidget* o, Session& s) -> QDialog* { return new TfrmBase(s, o); });
}

TfrmBase::TfrmBase(Session& session, QWidget* parent)
    : TMasterDataForm(session, parent), ui(std::make_unique<Ui::TfrmBase>()) {
  ui->setupUi(this);
  // Only the page of the selected category shows; the tree chooses it.
  ui->RzPageControl1->tabBar()->hide();
  // Nor does Tab stop at the hidden page tabs (it would stay in the tree).
  ui->RzPageControl1->setFocusPolicy(Qt::NoFocus);
  ui->RzPageControl1->tabBar()->setFocusPolicy(Qt::NoFocus);
  ui->RzTreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
  ui->RzTreeView1->setRootIsDecorated(false);
  ui->RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  setPage(pageOf(0), Dictionary::spec(Dictionary::categories().first()));
  connect(ui->RzTreeView1, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* node, QTreeWidgetItem*) { RzTreeView1Change(node); });
  // The tree only chooses the category the grid shows (through the signal
  // above). While adding or editing the category stays: neither keys nor
  // clicks in the tree switch it (the typed entry would be lost without a word).
  ListBinding::bind(ui->RzTreeView1, {}, ListBinding::Role::Chooser, [this] { return mode() != Master::Mode::Browse; });
}

TfrmBase::~TfrmBase() = default;

TMasterDataForm::Page TfrmBase::pageOf(int index) const {
  const Dictionary::Category& c = Dictionary::categories().at(index);
  Page p;
  p.grid = findChild<QTableView*>(c.grid);
  p.code = findChild<QLineEdit*>(c.codeBox);
  p.name = findChild<QLineEdit*>(c.nameBox);
  p.pinyin = findChild<QLineEdit*>(c.pinyinBox);
  p.columns = {{QStringLiteral("cCode"), c.codeTitle},
               {QStringLiteral("cName"), c.nameTitle},
               {QStringLiteral("cPYCode"), QStringLiteral("拼音简码")}};
  return p;
}

QString TfrmBase::currentCategory() const { return store().spec().kindWord; }

void TfrmBase::FormShow() {
  guarded([&] {
    setBrowsing(true);
    if (baseKind_.isEmpty()) baseKind_ = QStringLiteral("民族信息");
    if (!selectCategory(baseKind_)) selectCategory(Dictionary::categories().first().nodeText);
  });
}

bool TfrmBase::selectCategory(const QString& nodeText) {
  // An entry being added or edited keeps its category.
  if (mode() != Master::Mode::Browse) return false;
  for (int i = 0; i < ui->RzTreeView1->topLevelItemCount(); ++i) {
    QTreeWidgetItem* node = ui->RzTreeView1->topLevelItem(i);
    if (node->text(0) != nodeText) continue;
    if (ui->RzTreeView1->currentItem() == node)
      RzTreeView1Change(node);  // selecting it again still opens it afresh
    else
      ui->RzTreeView1->setCurrentItem(node);
    return true;
  }
  return false;
}

void TfrmBase::RzTreeView1Change(QTreeWidgetItem* node) {
  if (!node) return;
  guarded([&] {
    if (mode() != Master::Mode::Browse) {
      // Adding or editing: the shown category stays current in the tree.
      const QSignalBlocker still(ui->RzTreeView1);
      ui->RzTreeView1->setCurrentItem(ui->RzTreeView1->topLevelItem(ui->RzPageControl1->currentIndex()));
      return;
    }
    const int index = ui->RzTreeView1->indexOfTopLevelItem(node);
    if (index < 0 || index >= Dictionary::categories().size()) return;
    const Dictionary::Category& c = Dictionary::categories().at(index);
    // Leaving a category drops its filter and the new one's.
    ClearBaseFilter(currentCategory());
    ClearBaseFilter(c.nodeText);
    ui->RzPageControl1->setCurrentIndex(index);
    setPage(pageOf(index), Dictionary::spec(c));
    TMasterDataForm::FormShow();
  });
}

void TfrmBase::done(int result) {
  baseKind_.clear();
  TMasterDataForm::done(result);
}
