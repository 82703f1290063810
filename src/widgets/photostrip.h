#pragma once
// The photograph page of the driver and vehicle archives: a column of
// thumbnails (framed, 143 x 99, one every 103 pixels), the large picture
// `Image4` and the buttons `RzBitBtn1` 增加, `RzBitBtn3` 编辑, `RzBitBtn2` 删除
// with their authority codes, questions and messages (Photos::Spec).
//
// The photographs' bytes are read (on a connection of the worker's own) and
// decoded and scaled on worker threads, so a large or slow photograph never
// blocks the window; a blob that is no picture shows an empty frame. Files are checked when they are added or replace a
// photograph: only a complete JPEG is accepted ("对不起，您选择的文件不是有效的JPG图像!"),
// so a stored photograph always decodes.
//
//   strip->setSpec(session, PhotoStrip::driverSpec());
//   strip->setOwner(code, name);   // "-999" or empty: none
//   strip->rebuild();              // on entering the page
#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "core/photostore.h"

class QLabel;
class QPushButton;
class QScrollArea;
class Session;

class PhotoStrip : public QWidget {
  Q_OBJECT
 public:
  struct Spec {
    Photos::Table table;
    QString addCode, replaceCode, deleteCode;
    QString noOwner;        // "请先选择驾驶员!"
    QString addQuestion;    // "请确认是否增加驾驶员：" (+ name + " 的图片信息")
    QString replaceQuestion;
    QString listFailure;    // rebuilding: "打开驾驶员图像表失败!"
    QString writeFailure;   // add and replace: "打开驾驶员图像表失败!"
  };
  static Spec driverSpec();
  static Spec vehicleSpec();

  static constexpr int kThumbWidth = 143;
  static constexpr int kThumbHeight = 99;
  static constexpr int kThumbStep = 103;

  explicit PhotoStrip(QWidget* parent = nullptr);
  ~PhotoStrip() override;

  void setSpec(Session& session, const Spec& spec);
  // The record whose photographs are shown: key and the name the questions
  // use. An empty key or "-999" is none.
  void setOwner(const QString& key, const QString& name);
  QString owner() const { return owner_; }
  bool hasOwner() const;

  // Clears the large picture and its key and builds the thumbnail frames
  // anew from the keys; a worker then reads each photograph's bytes and
  // decodes its thumbnail, and the first is shown as soon as it is read.
  // False (after the list failure message) when the keys cannot be read.
  bool rebuild();
  // The keys of the thumbnails, top to bottom.
  QList<qint64> keys() const { return keys_; }
  // The current photograph (-1: none).
  qint64 currentKey() const { return current_; }
  // Shows the photograph of a thumbnail in the large picture (a click).
  void showPhoto(qint64 key);
  // The pictures decoded so far (thumbnail by key, the large picture).
  bool thumbnailReady(qint64 key) const { return thumbs_.contains(key); }
  bool largeReady() const { return largeKey_ == current_ && current_ >= 0; }
  QImage largeImage() const { return large_; }
  // Waits (processing events) until every thumbnail and the large picture
  // are decoded, at most timeoutMs; true when they are.
  bool waitUntilShown(int timeoutMs = 5000);

  // The buttons' commands (file from the chooser).
  void addPhoto();      // RzBitBtn1
  void replacePhoto();  // RzBitBtn3
  void deletePhoto();   // RzBitBtn2

  // The bytes are a complete JPEG picture.
  static bool isJpeg(const QByteArray& bytes);
  // Reads a chosen file: its bytes, or the message that refuses it.
  static QByteArray readJpegFile(const QString& path, QString* refusal);

  // The file dialog ("JPG文件 (*.jpg)"); tests replace it. An empty answer is a cancel.
  using FileChooser = std::function<QString(QWidget* parent)>;
  static void setFileChooser(FileChooser chooser);
  // Called by the worker threads before each step ("read": a photograph's
  // bytes, "decode": a picture) with the photograph's key; tests check the
  // thread that does the work. Runs on the worker thread.
  using WorkerHook = std::function<void(const QString& step, qint64 key)>;
  static void setWorkerHook(WorkerHook hook);

 signals:
  // A photograph was added, replaced or deleted.
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void readAll(const QList<qint64>& keys, quint64 generation);
  void blobRead(qint64 key, const QByteArray& bytes, const QImage& thumb, quint64 generation);
  void decode(qint64 key, const QByteArray& bytes, bool large, quint64 generation);
  void decoded(qint64 key, const QImage& image, bool large, quint64 generation);
  void clearThumbs();
  QString chooseFile();

  Session* session_ = nullptr;
  Spec spec_;
  QString owner_;
  QString ownerName_;
  QList<qint64> keys_;
  QHash<qint64, QByteArray> blobs_;
  QHash<qint64, QImage> thumbs_;
  QList<QLabel*> frames_;
  qint64 current_ = -1;
  qint64 largeKey_ = -1;
  QImage large_;
  quint64 generation_ = 0;
  int pending_ = 0;

  QScrollArea* scroll_;
  QWidget* column_;
  QLabel* image_;
  QPushButton* add_;
  QPushButton* replace_;
  QPushButton* delete_;
};
