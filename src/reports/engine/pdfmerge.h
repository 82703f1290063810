#pragma once
// Joins PDF files written by QPdfWriter into one, pages in any order: how a
// long report written in parts at the same time becomes one file. Only
// for files as QPdfWriter writes them (a plain cross-reference table, every
// object in order, a page tree of one level); fonts stay with the part
// that embedded them.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

namespace rpt {

class PdfJoiner {
 public:
  explicit PdfJoiner(QIODevice* out);
  // Adds a part (its pages are referred to by the part's index, in the order
  // they are in it). False with a message when it is not a PDF as QPdfWriter
  // writes it, or on a write error.
  bool addPart(const QByteArray& pdf);
  // Ends the file: the pages as listed, each (part index, page index in part).
  bool finish(const QList<QPair<int, int>>& pageOrder);
  QString errorString() const { return error_; }

 private:
  bool write(const QByteArray& bytes);
  bool fail(const QString& why);

  QIODevice* out_;
  qint64 pos_ = 0;
  int next_ = 1;                // the next object number
  QList<qint64> offsets_;       // by object number
  QList<QList<int>> kids_;      // per part: its pages' new object numbers
  QByteArray info_;             // the first part's document information
  int pagesNumber_ = 0;         // the joined page tree's object number, reserved
  QString error_;
};

}  // namespace rpt
