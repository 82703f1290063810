/*
 * Rewrites each rule line of a label so it is as wide as the label's widest other line, measured
 * in the label's own font.
 */
#include "widgets/hintlabel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

namespace HintLabel {

void fitRuleLines(QLabel* label) {
  const QFontMetrics fm(label->font());
  QStringList lines = label->text().split(QLatin1Char('\n'));
  auto isRule = [](const QString& line) {
    const QString t = line.trimmed();
    // A line counts as a rule only when its trimmed text is not empty and every character in it is
    // '='.
    return !t.isEmpty() && t.count(QLatin1Char('=')) == t.size();
  };
  int widest = 0;
  for (const QString& line : lines)
    if (!isRule(line)) widest = qMax(widest, fm.horizontalAdvance(line));
  const int rule = fm.horizontalAdvance(QLatin1Char('='));
  // If the label has only rule or empty lines, widest stays 0 and the text is left unchanged.
  if (widest <= 0 || rule <= 0) return;
  for (QString& line : lines)
    if (isRule(line)) line = QString(qMax(1, widest / rule), QLatin1Char('='));
  label->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace HintLabel
