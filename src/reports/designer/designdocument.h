#pragma once
// The template being edited in the report designer: the objects, bands and
// page setup, the file it belongs to, the steps that can be undone, and the
// rules an edit must keep so that the file reads back (unique names, texts
// the template reader accepts, totals only in the summary band). No widgets:
// the designer window shows and changes it.
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "reports/engine/reporttemplate.h"

namespace rpt {

class DesignDocument : public QObject {
  Q_OBJECT
 public:
  explicit DesignDocument(QObject* parent = nullptr);

  enum class LoadResult { Loaded, NewReport, Failed };
  // Reads the template file. A missing file gives a new report bound to
  // that path (NewReport); a file that cannot be read or has a syntax error
  // gives Failed with the reason in *error (file and line).
  LoadResult load(const QString& path, const QStringList& fields, QString* error);
  // A new report: title with the company name and the file's name, a column
  // header and a data band with one column per field (as many as fit), and
  // page numbers in the footer.
  void newReport(const QString& title, const QStringList& fields);

  // Writes the template to the file in one step: the old file is replaced
  // only when the new one is complete, so a failed save (full disk,
  // read-only folder) leaves it as it was. On success the document is bound
  // to that path and unmodified.
  bool save(const QString& path, QString* error);
  QString filePath() const { return path_; }

  const ReportTemplate& tpl() const { return tpl_; }
  // The file's text: the comment lines that opened the file as read (what
  // the report's data holds, which memos the program fills), then the
  // template as the writer writes it.
  QByteArray text() const { return header_ + writeTemplate(tpl_); }
  // Whether the template differs from the file (as last read or saved).
  bool isModified() const { return text() != savedText_; }
  // Whether the text reads back; the reader's message otherwise.
  bool check(QString* error) const;

  // ---- edits (each one step that undo() takes back) ----
  // Every edit that breaks a rule changes nothing and returns false with the
  // reason in *error.
  int addObject(ReportObject o);  // returns its index
  void removeObjects(QList<int> indexes);
  // Copies of the objects placed in their bands, offset by `offset` mm,
  // names made unique; returns their new indexes.
  QList<int> pasteObjects(const QList<ReportObject>& objects, QPointF offset);
  // New places; step false: part of the step begun by beginStep().
  void setRects(const QList<int>& indexes, const QList<QRectF>& rects, bool step = true);
  // Puts the objects into another band at the given places (part of the
  // step begun by beginStep()), drawn on top there; returns their new
  // indexes, or nothing (and *error) when a memo's text may not go there.
  QList<int> moveToBand(const QList<int>& indexes, BandKind band, const QList<QRectF>& rects, QString* error);
  // Replaces one object's properties (all but its band) after checking them.
  bool setObject(int index, const ReportObject& o, QString* error);
  // The same for several objects, as one step; nothing changes when one is refused.
  bool setObjects(const QList<int>& indexes, const QList<ReportObject>& objects, QString* error);
  bool addBand(BandKind kind, double height);
  // Removes the band and its objects; the last band cannot be removed.
  bool removeBand(BandKind kind, QString* error);
  bool setBandHeight(BandKind kind, double height, QString* error);
  bool setPage(const PageSetup& page, const FontSpec& defaultFont, QString* error);

  bool canUndo() const { return !undo_.isEmpty(); }
  void undo();
  // Starts one step for a run of changes (a mouse drag): the state before
  // it is what undo() goes back to.
  void beginStep() { pushUndo(); }

  // Rules, for the property editors.
  bool checkName(int index, const QString& name, QString* error) const;
  static bool checkMemoText(const QString& text, BandKind band, QString* error);
  // An attribute value that the one-line format can hold (no '|', no line break).
  static bool checkPlainValue(const QString& what, const QString& value, QString* error);
  // Tidies values the file cannot hold as they are (trailing blanks of texts).
  static void tidy(ReportObject* o);

  static constexpr int kUndoSteps = 100;

 signals:
  // After every change (edit, undo, load).
  void changed();

 private:
  void pushUndo();
  void normalize();  // objects ordered by band, band lists rebuilt
  QString uniqueName(const QString& base) const;
  // Checks (and tidies) new properties for the object at index.
  bool checkObject(int index, ReportObject* o, QString* error) const;

  ReportTemplate tpl_;
  QString path_;
  QByteArray header_;
  QByteArray savedText_;
  QList<ReportTemplate> undo_;
};

}  // namespace rpt
