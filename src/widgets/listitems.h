#pragma once
// List items with hidden keys: the display text, trimmed and padded with
// blanks to a width of 100 GBK bytes (300 in the roles list), followed
// directly by the key. The key is also kept in the item's data, so a long
// display text can never yield a wrong key.
#include <QString>

class QListWidget;
class QListWidgetItem;

namespace ListItems {
constexpr int kWidth = 100;
constexpr int kRoleWidth = 300;

QString itemText(const QString& display, const QString& key, int width = kWidth);
// The key read back from an item text: GBK bytes from position width+1 on.
QString keyFromText(const QString& itemText, int width = kWidth);
QListWidgetItem* add(QListWidget* list, const QString& display, const QString& key, int width = kWidth);
QString keyOf(const QListWidgetItem* item, int width = kWidth);
// Index of the item holding key, or -1.
int indexOfKey(const QListWidget* list, const QString& key);
}  // namespace ListItems
