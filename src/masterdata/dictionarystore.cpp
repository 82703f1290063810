/*
 * Holds the thirteen dictionary categories as one table built on first use, looks a category up by
 * its node text, and turns a category into the Master::Spec the record-form kit runs. Every spec
 * gets the same messages and duplicate wording. The fee category (code "13") also gets
 * feeNameRule, and a category with a table and column gets that pair as its in-use entry for
 * deletes.
 */
#include "masterdata/dictionarystore.h"

#include "core/authcatalogue.h"

namespace Dictionary {

const QList<Category>& categories() {
  // The parameters follow Category's field order, because the braces fill its members in
  // declaration order; two swapped string arguments would still compile and land in the wrong
  // fields.
  auto cat = [](int node, const char16_t* text, const char* cc, const char16_t* codeTitle, const char16_t* nameTitle,
                const char16_t* codeMsg, const char16_t* nameMsg, const char* table, const char* column,
                const char* codeBox, const char* nameBox, const char* pyBox, const char* grid) {
    return Category{node,
                    QString::fromUtf16(text),
                    QString::fromLatin1(cc),
                    QString::fromUtf16(codeTitle),
                    QString::fromUtf16(nameTitle),
                    QString::fromUtf16(codeMsg),
                    QString::fromUtf16(nameMsg),
                    QString::fromLatin1(table),
                    QString::fromLatin1(column),
                    QString::fromLatin1(codeBox),
                    QString::fromLatin1(nameBox),
                    QString::fromLatin1(pyBox),
                    QString::fromLatin1(grid)};
  };
  // Built once on the first call; every later call, and every pointer categoryOf returns, refers
  // to this same list for the rest of the program.
  static const QList<Category> all = {
      cat(1, u"民族信息", "03", u"民族编码", u"民族名称", u"民族编码不能为空!", u"民族名称不能为空!", "tDriver", "cMZ",
          "rzedtMZCode", "rzedtMZName", "rzedtMZPY", "rzdbgrdMZ"),
      cat(2, u"籍贯信息", "04", u"籍贯编码", u"籍贯名称", u"籍贯编码不能为空!", u"籍贯名称不能为空!", "tDriver", "cJG",
          "rzedtJGCode", "rzedtJGName", "rzedtJGPY", "rzdbgrdJG"),
      cat(3, u"车辆品牌", "05", u"品牌编码", u"品牌名称", u"品牌编码不能为空!", u"品牌名称不能为空!", "tCar", "cPPM",
          "rzedtPPCode", "rzedtPPName", "rzedtPPPY", "rzdbgrdPP"),
      cat(4, u"车辆型号", "06", u"型号编码", u"型号名称", u"型号编码不能为空!", u"型号名称不能为空!", "tCar", "cCXM",
          "rzedtXHCode", "rzedtXHName", "rzedtXHPY", "rzdbgrdCLXH"),
      cat(5, u"车辆类型", "07", u"类型编码", u"类型名称", u"类型编码不能为空!", u"类型名称不能为空!", "tCar", "cLBM",
          "rzedtCLLXCode", "rzedtCLLXName", "rzedtCLLXPY", "rzdbgrdCLLX"),
      cat(6, u"油料品种", "08", u"油品编码", u"油品名称", u"油品编码不能为空!", u"油品名称不能为空!", "tJYB", "cPZ",
          "rzedtYPCode", "rzedtYPName", "rzedtYPPY", "rzdbgrdYP"),
      cat(7, u"维修类别", "09", u"类别编码", u"类别名称", u"类别编码不能为空!", u"类别名称不能为空!", "tWXB", "cWXLB",
          "rzedtWXLBCode", "rzedtWXLBName", "rzedtWXLBPY", "rzdbgrdWXLB"),
      cat(8, u"保养类别", "10", u"类别编码", u"类别名称", u"类别编码不能为空!", u"类别名称不能为空!", "tBYB", "cLB",
          "rzedtBYLBCode", "rzedtBYLBName", "rzedtBYLBPY", "rzdbgrdBYLB"),
      cat(9, u"违章类别", "11", u"类别编码", u"类别名称", u"类别编码不能为空!", u"类别名称不能为空!", "tWZB", "cLB",
          "rzedtWZLBCode", "rzedtWZLBName", "rzedtWZLBPY", "rzdbgrdWZLB"),
      cat(10, u"保险类别", "12", u"类别编码", u"类别名称", u"类别编码不能为空!", u"类别名称不能为空!", "tBXB", "cLB",
          "rzedtBXLBCode", "rzedtBXLBName", "rzedtBXLBPY", "rzdbgrdBXLB"),
      cat(11, u"费类信息", "13", u"类别编码", u"类别名称", u"类别编码不能为空!", u"类别名称不能为空!", "tGFB", "cFB",
          "rzedtFLLBCode", "rzedtFLLBName", "rzedtFLLBPY", "rzdbgrdFLLB"),
      cat(12, u"出车原因", "17", u"原因编码", u"出车原因", u"原因编码不能为空!", u"出车原因不能为空!", "tCSCB", "cCCYY",
          "rzedtYYCode", "rzedtYYName", "rzedtYYPYCode", "rzdbgrdCCYY"),
      cat(13, u"目的地信息", "15", u"地点编码", u"地点名称", u"地点编码不能为空!", u"地点名称不能为空!", "", "",
          "rzedtDDCode", "rzedtDDName", "rzedtDWPY", "rzdbgrdDD"),
  };
  return all;
}

const Category* categoryOf(const QString& nodeText) {
  // The thirteen node texts are all different, so at most one category matches.
  for (const Category& c : categories())
    if (c.nodeText == nodeText) return &c;
  return nullptr;
}

QString fixedFeeKinds() { return QStringLiteral("油费/维修费/保养费/违章罚款/年检费/保险费/养路费/路桥费"); }

QString feeNameRule(const QString& name) {
  const QString n = name.trimmed();
  // An empty name is left to the required-field test.
  if (n.isEmpty() || !fixedFeeKinds().contains(n)) return {};
  return QStringLiteral("类别名称:") + n + QStringLiteral(" 系统已经自动添加!");
}

Master::Spec spec(const Category& c) {
  Master::Spec s;
  s.kindWord = c.nodeText;
  s.setBaseCategory(c.category);
  s.setRights(Auth::dictionaryNode(c.node));
  s.codeRequired = c.codeRequired;
  s.nameRequired = c.nameRequired;
  s.duplicatePrefix = QStringLiteral("类型名称:");  // the same words for every category
  s.existenceBeforeDuplicate = true;
  // Category "13" is the 费类信息 node, the only one with the fixed-name rule.
  if (c.category == QLatin1String("13")) s.nameRule = feeNameRule;
  s.openFailure = QStringLiteral("打开数据表失败!");
  s.renumberFailure = QStringLiteral("打开基础表失败!");
  s.updateFailure = QStringLiteral("更新数据表错误!");
  s.deleteQuestion = QStringLiteral("请确认是否删除当前记录");
  s.deleteFailure = QStringLiteral("删除记录失败!");
  s.deleteSuccess = QStringLiteral("删除记录成功!");
  // 目的地信息 has an empty table and column, so it is the one category whose spec has no in-use entry.
  if (!c.inUseTable.isEmpty()) s.inUse = {{c.inUseTable, c.inUseColumn}};
  return s;
}

}  // namespace Dictionary
