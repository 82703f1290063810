#pragma once
// The photographs of drivers (tDriverImg, owner cCode) and vehicles
// (tCarImg, owner iPID): JPEG files' bytes kept in the database. Listing
// returns only keys, so showing a record's photographs reads each blob once,
// when its picture is wanted. Every value is bound.
#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace Photos {

struct Table {
  QString table;        // tDriverImg, tCarImg
  QString ownerColumn;  // cCode, iPID
  bool ownerIsNumber;   // iPID holds the vehicle key as a number
};
Table drivers();
Table vehicles();

// The keys (AutoID) of an owner's photographs with a picture, in key order.
// *ok false when the statement failed.
QList<qint64> keys(const QSqlDatabase& db, const Table& t, const QString& owner, bool* ok);
// The bytes of one photograph; empty with *ok false when it cannot be read.
QByteArray bytes(const QSqlDatabase& db, const Table& t, qint64 key, bool* ok);
// Adds a photograph; its new key, or -1 on failure.
qint64 add(const QSqlDatabase& db, const Table& t, const QString& owner, const QByteArray& jpeg);
// Replaces the bytes of a photograph: 1 when replaced, 0 when no such row, -1 on failure.
int replace(const QSqlDatabase& db, const Table& t, qint64 key, const QByteArray& jpeg);
// Deletes a photograph: 1 when deleted, 0 when no such row, -1 on failure.
int remove(const QSqlDatabase& db, const Table& t, qint64 key);

}  // namespace Photos
