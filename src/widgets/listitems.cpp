/*
 * Builds list item texts from a trimmed display padded to a GBK byte width, followed by the key,
 * and reads keys back from the item's UserRole data, or from its text when that data is missing.
 */
#include "widgets/listitems.h"

#include <QListWidget>

#include "platform/gbk.h"

namespace ListItems {

QString itemText(const QString& display, const QString& key, int width) {
  QString d = display.trimmed();
  const int w = Gbk::byteWidth(d);
  // Padding counts GBK bytes, not characters: a two-character Chinese name takes 4 bytes, so width
  // 100 adds 96 blanks. A display already at the width or wider gets no padding, and the key
  // follows it directly.
  if (w < width) d += QString(width - w, QLatin1Char(' '));
  return d + key.trimmed();
}

QString keyFromText(const QString& itemText, int width) {
  const QByteArray bytes = Gbk::encode(itemText.trimmed());
  // A text no longer than width bytes holds no key.
  if (bytes.size() <= width) return {};
  return Gbk::decode(bytes.mid(width)).trimmed();
}

QListWidgetItem* add(QListWidget* list, const QString& display, const QString& key, int width) {
  auto* item = new QListWidgetItem(itemText(display, key, width), list);
  item->setData(Qt::UserRole, key.trimmed());
  return item;
}

QString keyOf(const QListWidgetItem* item, int width) {
  if (!item) return {};
  const QVariant k = item->data(Qt::UserRole);
  // Items made by add() always carry the data, so only items without it have their text parsed.
  if (k.isValid()) return k.toString();
  return keyFromText(item->text(), width);
}

int indexOfKey(const QListWidget* list, const QString& key) {
  for (int i = 0; i < list->count(); ++i)
    if (keyOf(list->item(i)) == key.trimmed()) return i;
  return -1;
}

}  // namespace ListItems
