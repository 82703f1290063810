/*
 * Shows one owner's photographs from a Photos table as a hand-placed column of thumbnail labels
 * beside a large picture, and adds, replaces or deletes them through three buttons. setSpec() must
 * come first, because rebuild() and every command return early without a session; then setOwner(),
 * then rebuild(). rebuild() lists the keys on the GUI thread and hands reading and thumbnail
 * decoding to a pool thread. Results come back as queued calls to blobRead() and decoded(), tagged
 * with generation_; clearThumbs() bumps it, so anything still in flight for an older list is
 * dropped. pending_ counts outstanding worker jobs for waitUntilShown().
 */
#include "widgets/photostrip.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>
#include <optional>

#include "core/session.h"
#include "database/connection.h"
#include "widgets/dialogs.h"
#include "widgets/rights.h"

namespace {

// When this is empty, chooseFile() opens the real file dialog.
PhotoStrip::FileChooser& chooserHook() {
  static PhotoStrip::FileChooser hook;
  return hook;
}

PhotoStrip::WorkerHook& workerHook() {
  static PhotoStrip::WorkerHook hook;
  return hook;
}

// A step of the worker (tests watch which thread does it).
void workerStep(const char* step, qint64 key) {
  // This runs on the worker thread, so the hook sees which thread performs each step.
  if (workerHook()) workerHook()(QString::fromLatin1(step), key);
}

// A dynamic property on each frame label holds its photograph's key; eventFilter() reads it to
// know which thumbnail was clicked.
constexpr char kKeyProperty[] = "photoKey";

// Decodes a JPEG scaled (stretched) to size; a null image when it is no picture.
QImage decodeScaled(const QByteArray& bytes, const QSize& size) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  reader.setAutoTransform(true);
  if (size.isValid()) reader.setScaledSize(size);
  return reader.read();
}

// A strip's settings: the authority codes are the group code followed by
// 01 (add), 02 (replace) and 03 (delete); the messages name the owner.
PhotoStrip::Spec ownerSpec(const Photos::Table& table, const QString& group, const QString& owner,
                           const QString& listFailure, const QString& writeFailure) {
  // For example, group "050602" gives the add code "05060201".
  PhotoStrip::Spec s;
  s.table = table;
  s.addCode = group + QStringLiteral("01");
  s.replaceCode = group + QStringLiteral("02");
  s.deleteCode = group + QStringLiteral("03");
  s.noOwner = QStringLiteral("请先选择%1!").arg(owner);
  s.addQuestion = QStringLiteral("请确认是否增加%1：").arg(owner);
  s.replaceQuestion = QStringLiteral("请确认是否修改%1：").arg(owner);
  s.listFailure = listFailure;
  s.writeFailure = writeFailure;
  return s;
}

// The picture at path for adding or replacing: its bytes once the user has
// answered yes to question (+ " 的图片信息"); empty when no file was chosen,
// the file is refused (the refusal told) or the answer is no.
QByteArray confirmedPicture(const QString& path, const QString& question, QWidget* parent) {
  // An empty path is a cancelled chooser and ends quietly; a refused file shows its refusal before
  // returning empty.
  if (path.isEmpty()) return {};
  QString refusal;
  const QByteArray bytes = PhotoStrip::readJpegFile(path, &refusal);
  if (bytes.isEmpty()) {
    Dlg::info(refusal, parent);
    return {};
  }
  if (!Dlg::confirm(question + QStringLiteral(" 的图片信息"), parent)) return {};
  return bytes;
}

}  // namespace

PhotoStrip::Spec PhotoStrip::driverSpec() {
  return ownerSpec(Photos::drivers(), QStringLiteral("050602"), QStringLiteral("驾驶员"),
                   QStringLiteral("打开驾驶员图像表失败!"), QStringLiteral("打开驾驶员图像表失败!"));
}

PhotoStrip::Spec PhotoStrip::vehicleSpec() {
  return ownerSpec(Photos::vehicles(), QStringLiteral("010202"), QStringLiteral("车牌号"),
                   QStringLiteral("打开车辆表失败!"), QStringLiteral("打开车辆图像表失败!"));
}

PhotoStrip::PhotoStrip(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  scroll_ = new QScrollArea(this);
  scroll_->setObjectName(QStringLiteral("ScrollBox1"));
  scroll_->setFixedWidth(kThumbWidth + 24);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // column_ has no layout: rebuild() places each frame by hand and sets the column's height, which
  // is what the scroll area scrolls.
  column_ = new QWidget;
  column_->setFixedWidth(kThumbWidth);
  scroll_->setWidget(column_);
  left->addWidget(scroll_, 1);
  add_ = new QPushButton(QStringLiteral("增加"), this);
  add_->setObjectName(QStringLiteral("RzBitBtn1"));
  replace_ = new QPushButton(QStringLiteral("编辑"), this);
  replace_->setObjectName(QStringLiteral("RzBitBtn3"));
  delete_ = new QPushButton(QStringLiteral("删除"), this);
  delete_->setObjectName(QStringLiteral("RzBitBtn2"));
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(add_);
  buttons->addWidget(replace_);
  buttons->addWidget(delete_);
  left->addLayout(buttons);
  layout->addLayout(left);
  image_ = new QLabel(this);
  image_->setObjectName(QStringLiteral("Image4"));
  image_->setScaledContents(true);
  image_->setMinimumSize(320, 240);
  image_->setFrameShape(QFrame::StyledPanel);
  layout->addWidget(image_, 1);
  connect(add_, &QPushButton::clicked, this, &PhotoStrip::addPhoto);
  connect(replace_, &QPushButton::clicked, this, &PhotoStrip::replacePhoto);
  connect(delete_, &QPushButton::clicked, this, &PhotoStrip::deletePhoto);
}

PhotoStrip::~PhotoStrip() = default;

// Only a pointer to the session is kept.
void PhotoStrip::setSpec(Session& session, const Spec& spec) {
  session_ = &session;
  spec_ = spec;
}

void PhotoStrip::setOwner(const QString& key, const QString& name) {
  owner_ = key.trimmed();
  ownerName_ = name.trimmed();
}

bool PhotoStrip::hasOwner() const { return !owner_.isEmpty() && owner_ != QLatin1String("-999"); }

// Bumping generation_ first makes every result still queued from earlier workers fail the
// generation test in blobRead() and decoded(). pending_ is zeroed because those stale results will
// no longer decrement it.
void PhotoStrip::clearThumbs() {
  ++generation_;
  pending_ = 0;
  qDeleteAll(frames_);
  frames_.clear();
  keys_.clear();
  blobs_.clear();
  thumbs_.clear();
  current_ = -1;
  largeKey_ = -1;
  large_ = QImage();
  image_->clear();
  column_->setFixedHeight(0);
}

bool PhotoStrip::rebuild() {
  clearThumbs();
  if (!session_) return false;
  bool ok = false;
  // The keys only: the blobs are read by the worker below.
  const QList<qint64> keys = Photos::keys(session_->db(), spec_.table, owner_, &ok);
  if (!ok) {
    Dlg::info(spec_.listFailure, window());
    return false;
  }
  keys_ = keys;
  // For example, 3 keys give 2 × 103 + 99 = 305 pixels, with a 4-pixel gap between frames.
  column_->setFixedHeight(keys_.isEmpty() ? 0 : (keys_.size() - 1) * kThumbStep + kThumbHeight);
  for (int n = 0; n < keys_.size(); ++n) {
    const qint64 key = keys_.at(n);
    auto* frame = new QLabel(column_);
    frame->setObjectName(QStringLiteral("Thumb%1").arg(n));
    frame->setFrameShape(QFrame::Box);
    frame->setScaledContents(true);
    frame->setGeometry(0, n * kThumbStep, kThumbWidth, kThumbHeight);
    frame->setProperty(kKeyProperty, key);
    frame->installEventFilter(this);
    frame->show();
    frames_ << frame;
  }
  if (keys_.isEmpty()) return true;
  // current_ is set before any blob is read; blobRead() shows the large picture when that blob
  // arrives.
  current_ = keys_.first();  // shown as soon as its blob is read
  // One worker job reads every key in list order.
  readAll(keys_, generation_);
  return true;
}

void PhotoStrip::readAll(const QList<qint64>& keys, quint64 generation) {
  // The photographs are read on a connection of the worker's own (a
  // connection serves the thread that opened it) and each thumbnail is
  // decoded there; the window gets the bytes and the thumbnails.
  ++pending_;
  // The parameters are copied on the GUI thread, and the worker opens its own connection from
  // them. Without adoCon there is no connection, the bytes stay empty, and each thumbnail decodes
  // to a null image, leaving an empty frame.
  const db::Params params = session_->adoCon ? session_->adoCon->params() : db::Params();
  const bool hasParams = session_->adoCon != nullptr;
  const Photos::Table table = spec_.table;
  // The QPointer is only checked inside the queued lambdas on the GUI thread, so a strip destroyed
  // in the meantime receives nothing.
  QPointer<PhotoStrip> self(this);
  QThreadPool::globalInstance()->start([self, params, hasParams, table, keys, generation] {
    std::optional<db::ScopedConnection> c;
    if (hasParams) c.emplace(params);
    for (qint64 key : keys) {
      QByteArray bytes;
      if (c && c->isOpen()) {
        bool read = false;
        workerStep("read", key);
        bytes = Photos::bytes(c->db(), table, key, &read);
      }
      workerStep("decode", key);
      const QImage thumb = decodeScaled(bytes, QSize(kThumbWidth, kThumbHeight));
      // Posting a queued call to the application object runs the lambda on the GUI thread, where
      // widgets may be touched.
      QMetaObject::invokeMethod(
          QCoreApplication::instance(),
          [self, key, bytes, thumb, generation] {
            if (self) self->blobRead(key, bytes, thumb, generation);
          },
          Qt::QueuedConnection);
    }
    // Once the whole list is done, one message decrements pending_ for this readAll, but only if
    // the list was not rebuilt meanwhile. It is queued after every blob message, so any large
    // decode started by blobRead() has already raised pending_ before the count drops.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, generation] {
          if (self && generation == self->generation_) --self->pending_;
        },
        Qt::QueuedConnection);
  });
}

void PhotoStrip::blobRead(qint64 key, const QByteArray& bytes, const QImage& thumb, quint64 generation) {
  // pending_ is left alone here; the bytes are kept so a later click can decode the large picture
  // without reading again.
  if (generation != generation_) return;  // for a list rebuilt since
  blobs_.insert(key, bytes);
  thumbs_.insert(key, thumb);
  const int n = keys_.indexOf(key);
  if (n >= 0 && n < frames_.size()) frames_.at(n)->setPixmap(QPixmap::fromImage(thumb));
  // The largeKey_ test skips a second decode when the large picture of this key is already shown.
  if (key == current_ && largeKey_ != key) showPhoto(key);
}

void PhotoStrip::showPhoto(qint64 key) {
  if (!keys_.contains(key)) return;
  // largeKey_ is reset so largeReady() stays false until the new decode arrives. If the blob has
  // not come yet, blobRead() calls back here, because current_ already equals the key.
  current_ = key;
  largeKey_ = -1;
  large_ = QImage();
  // A photograph whose blob is still being read is shown when it arrives.
  if (blobs_.contains(key)) decode(key, blobs_.value(key), true, generation_);
}

void PhotoStrip::decode(qint64 key, const QByteArray& bytes, bool large, quint64 generation) {
  ++pending_;
  // The size is the label's current size, widened to at least 320×240 in each dimension: a 200×500
  // label decodes at 320×500.
  const QSize size = large ? image_->size().expandedTo(QSize(320, 240)) : QSize(kThumbWidth, kThumbHeight);
  QPointer<PhotoStrip> self(this);
  QThreadPool::globalInstance()->start([self, bytes, size, key, large, generation] {
    workerStep("decode", key);
    const QImage image = decodeScaled(bytes, size);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, image, key, large, generation] {
          if (self) self->decoded(key, image, large, generation);
        },
        Qt::QueuedConnection);
  });
}

void PhotoStrip::decoded(qint64 key, const QImage& image, bool large, quint64 generation) {
  // A stale result returns without decrementing, because clearThumbs() already zeroed pending_. A
  // large result for a key that is no longer current is counted and then dropped.
  if (generation != generation_) return;  // for a list rebuilt since
  --pending_;
  if (large) {
    if (key != current_) return;
    largeKey_ = key;
    large_ = image;
    image_->setPixmap(QPixmap::fromImage(image));
    return;
  }
  thumbs_.insert(key, image);
  const int n = keys_.indexOf(key);
  if (n >= 0 && n < frames_.size()) frames_.at(n)->setPixmap(QPixmap::fromImage(image));
}

// Events are processed in 5 ms slices so the queued results can run and lower pending_; the return
// value is true when pending_ has reached 0.
bool PhotoStrip::waitUntilShown(int timeoutMs) {
  QDeadlineTimer deadline(timeoutMs);
  while (pending_ > 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return pending_ == 0;
}

// A press on a frame, the only objects carrying the key property, shows that photograph and is
// consumed; everything else passes on.
bool PhotoStrip::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const QVariant key = watched->property(kKeyProperty);
    if (key.isValid()) {
      showPhoto(key.toLongLong());
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

bool PhotoStrip::isJpeg(const QByteArray& bytes) {
  // SOI at the start and an EOI after it: a truncated file has no EOI.
  if (bytes.size() < 4 || !bytes.startsWith(QByteArray::fromHex("ffd8ff"))) return false;
  // An EOI found before index 3 would overlap the start marker, so a file needs one at index 3 or
  // later. A trial 16×16 decode must then succeed too.
  if (bytes.lastIndexOf(QByteArray::fromHex("ffd9")) < 3) return false;
  return !decodeScaled(bytes, QSize(16, 16)).isNull();
}

QByteArray PhotoStrip::readJpegFile(const QString& path, QString* refusal) {
  QFile file(path);
  // A missing path, a directory or a file that cannot be opened all get the "does not exist"
  // refusal; refusal may be null.
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
    if (refusal) *refusal = QStringLiteral("对不起，您选择的图像文件不存在!");
    return {};
  }
  const QByteArray bytes = file.readAll();
  if (!isJpeg(bytes)) {
    if (refusal) *refusal = QStringLiteral("对不起，您选择的文件不是有效的JPG图像!");
    return {};
  }
  return bytes;
}

void PhotoStrip::setFileChooser(FileChooser chooser) { chooserHook() = std::move(chooser); }

void PhotoStrip::setWorkerHook(WorkerHook hook) { workerHook() = std::move(hook); }

QString PhotoStrip::chooseFile() {
  if (chooserHook()) return chooserHook()(this);
  // The file dialog is filtered to *.jpg files, and a cancel returns an empty path.
  return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("JPG文件 (*.jpg)"));
}

void PhotoStrip::addPhoto() {
  // The checks run in order: session and right, then owner, then file and confirmation, and only
  // then the write. A negative result from add counts as a failure.
  if (!session_ || !HasRight(*session_, spec_.addCode, true, window())) return;
  if (!hasOwner()) {
    Dlg::info(spec_.noOwner, window());
    return;
  }
  const QByteArray bytes = confirmedPicture(chooseFile(), spec_.addQuestion + ownerName_, window());
  if (bytes.isEmpty()) return;
  if (Photos::add(session_->db(), spec_.table, owner_, bytes) < 0) {
    Dlg::info(spec_.writeFailure, window());
    return;
  }
  Dlg::info(QStringLiteral("增加图像信息成功!"), window());
  // Rebuilding reloads the keys, so the new photograph appears in the column.
  rebuild();
  emit changed();
}

void PhotoStrip::replacePhoto() {
  if (!session_ || !HasRight(*session_, spec_.replaceCode, true, window())) return;
  if (current_ < 0) {
    Dlg::info(QStringLiteral("当前无数据,不能编辑!"), window());
    return;
  }
  const QByteArray bytes = confirmedPicture(chooseFile(), spec_.replaceQuestion + ownerName_, window());
  if (bytes.isEmpty()) return;
  // The replace must touch exactly one row; on any other count the list is rebuilt so it shows
  // what the table now holds.
  if (Photos::replace(session_->db(), spec_.table, current_, bytes) != 1) {
    Dlg::info(spec_.writeFailure, window());
    rebuild();
    return;
  }
  Dlg::info(QStringLiteral("修改图像信息成功!"), window());
  rebuild();
  emit changed();
}

void PhotoStrip::deletePhoto() {
  if (!session_ || !HasRight(*session_, spec_.deleteCode, true, window())) return;
  if (current_ < 0) {
    Dlg::info(QStringLiteral("当前无数据,不能删除!"), window());
    return;
  }
  if (!Dlg::confirm(QStringLiteral("请确认是否删除当前图像信息"), window())) return;
  // As with replace, a count other than 1 is a failure and is followed by a rebuild.
  if (Photos::remove(session_->db(), spec_.table, current_) != 1) {
    Dlg::info(QStringLiteral("删除图像失败!"), window());
    rebuild();
    return;
  }
  Dlg::info(QStringLiteral("删除图像成功!"), window());
  rebuild();
  emit changed();
}
