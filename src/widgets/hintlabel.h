#pragma once
// A hint label whose text has a rule line of "=" under its heading (the
// return and pick-up dialogs' "提示："): the rule is written for a font in
// which "=" is half as wide as a Chinese character, so twelve of them
// match six characters. In another font the line may be far wider than the
// hint it underlines and push past its column; the rule is made as wide as
// the widest other line in the label's own font.
class QLabel;

namespace HintLabel {
void fitRuleLines(QLabel* label);
}
