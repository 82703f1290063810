#pragma once
// The system dictionary: the thirteen categories of tBase that TfrmBase
// keeps, in the order of its tree, each as a Master::Spec for the record-form
// kit (list, code proposal, save steps, in-use check, delete).
#include <QList>
#include <QString>

#include "widgets/masterstore.h"

namespace Dictionary {

struct Category {
  int node;              // 1..13, the tree's order (authority codes "0505" + node + op)
  QString nodeText;      // node text = page caption = BaseKind ("民族信息")
  QString category;      // tBase.cCCode ("03")
  QString codeTitle;     // grid titles and labels ("民族编码")
  QString nameTitle;     // ("民族名称")
  QString codeRequired;  // "民族编码不能为空!"
  QString nameRequired;
  QString inUseTable;    // the delete guard (empty: none)
  QString inUseColumn;
  // Component names of the category's page.
  QString codeBox, nameBox, pinyinBox, grid;
};

const QList<Category>& categories();
// The category of a node text; nullptr when none has it.
const Category* categoryOf(const QString& nodeText);

// The fixed cost kinds the system supplies itself, as the fee page's note
// lists them.
QString fixedFeeKinds();  // "油费/维修费/保养费/违章罚款/年检费/保险费/养路费/路桥费"
// The fee categories' rule: a name that occurs within the fixed list is
// refused ("类别名称:" + name + " 系统已经自动添加!"); empty when it passes.
QString feeNameRule(const QString& name);

Master::Spec spec(const Category& c);

}  // namespace Dictionary
