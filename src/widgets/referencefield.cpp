/*
 * A line edit that shows a referenced name, keeps the key next to it, and turns typed text into a
 * key. key_ holds the key and userTyped_ records whether the text has changed since the key was
 * set; typing drops the key unless keepKeyWhenTyped_ is set. Leaving the field while editing
 * queues leaveField, which runs lookupNow and emits left() only when the value stands. The pick
 * button, F4 or Alt+Down go through buttonClicked, either to pick() with its picker settings or
 * out as pickRequested(). resolveForSave runs the same look-up with quiet_ set, so say() keeps the
 * message instead of showing it.
 */
#include "widgets/referencefield.h"

#include "core/messages.h"
#include "core/session.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <exception>

#include "widgets/dialogs.h"
#include "widgets/frmgrefer.h"

TReferenceEdit::TReferenceEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  button_->setFocusPolicy(Qt::NoFocus);
  // The button shows an arrow rather than the line edit's text cursor.
  button_->setCursor(Qt::ArrowCursor);
  button_->setText(QStringLiteral("…"));
  button_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  connect(button_, &QToolButton::clicked, this, &TReferenceEdit::buttonClicked);
  connect(this, &QObject::objectNameChanged, this,
          [this](const QString& name) { button_->setObjectName(name + QStringLiteral("Btn")); });
  // textEdited fires only for user edits, not for setText, so setReference never sets userTyped_.
  connect(this, &QLineEdit::textEdited, this, [this](const QString&) {
    userTyped_ = true;
    if (!keepKeyWhenTyped_) key_.clear();
  });
  updateButton();
}

TReferenceEdit::~TReferenceEdit() = default;

void TReferenceEdit::setHelpKeyword(const QString& key) {
  key_ = key;
  // A newly set key resets userTyped_: the current text now counts as belonging to that key.
  userTyped_ = false;
}

void TReferenceEdit::setReference(const QString& key, const QString& name) {
  setText(name);
  setHelpKeyword(key);
}

void TReferenceEdit::clearReference() { setReference(QString(), QString()); }

void TReferenceEdit::setPicker(const GRefer::Settings& settings) { picker_ = settings; }

void TReferenceEdit::clearPicker() { picker_.reset(); }

bool TReferenceEdit::pick() {
  try {
    // The settings are applied before every pick; an exception from them or from the picker lands
    // in the catch below.
    if (picker_) picker_->apply();
    QString key;
    QString name;
    // Without a session, or after Cancel, the field is left unchanged.
    if (!session_ || !TfrmGRefer::Pick(*session_, window(), &key, &name)) return false;
    // An empty list gives an empty key and name: the field is cleared.
    setReference(key, name);
    return true;
  } catch (const std::exception&) {
    Dlg::info(Msg::otherError(), window());
    return false;
  }
}

void TReferenceEdit::setLookup(const ReferenceLookup& lookup, const QString& notFoundMessage) {
  lookup_ = lookup;
  notFoundMessage_ = notFoundMessage;
}

void TReferenceEdit::clearLookup() {
  lookup_ = ReferenceLookup();
  notFoundMessage_.clear();
}

void TReferenceEdit::setEditing(bool editing) { editing_ = editing; }

bool TReferenceEdit::lookupNow() {
  // While a look-up runs, outside editing, or with no look-up set, there is nothing to check and
  // the call counts as success.
  if (inLookup_ || !editing_ || !lookup_.isValid()) return true;
  const QString t = text().trimmed();
  if (t.isEmpty()) return true;
  // Text unchanged since its key was set: a picked "京A1" stays 京A1.
  if (!key_.isEmpty() && !userTyped_) return true;

  inLookup_ = true;
  // A field without a session passes a default-constructed QSqlDatabase.
  last_ = lookup_.lookup(session_ ? session_->db() : QSqlDatabase(), t);
  bool ok = true;
  switch (last_.outcome) {
    case ReferenceLookup::Outcome::Found:
      setReference(last_.key, last_.name);
      emit lookedUp();
      break;
    case ReferenceLookup::Outcome::NotFound:
      say(notFoundMessage_);
      clearReference();
      // The focus returns so the user can correct the text.
      setFocus(Qt::OtherFocusReason);
      ok = false;
      emit lookupFailed();
      break;
    case ReferenceLookup::Outcome::Failed:
      // The field stays as it was.
      say(lookup_.openFailureMessage().isEmpty() ? GRefer::openErrorText(lookup_.table())
                                                : lookup_.openFailureMessage());
      ok = false;
      emit lookupFailed();
      break;
  }
  inLookup_ = false;
  return ok;
}

void TReferenceEdit::say(const QString& message) {
  // In quiet mode only the first message is kept; later ones are dropped.
  if (quiet_) {
    if (quietMessage_.isEmpty()) quietMessage_ = message;
    return;
  }
  Dlg::info(message, window());
}

QString TReferenceEdit::resolveForSave() {
  if (text().trimmed().isEmpty() || !editing_ || !lookup_.isValid()) return {};
  // A field that keeps its key under typed text is saved with that key.
  if (keepKeyWhenTyped_ && !key_.isEmpty()) return {};
  quiet_ = true;
  quietMessage_.clear();
  // Handlers of lookedUp() may call refuse() during this call, and its message then lands in
  // quietMessage_.
  const bool ok = lookupNow();
  quiet_ = false;
  QString message = quietMessage_;
  quietMessage_.clear();
  // Found, then refused by the form, or found without a key: never saved keyless.
  if (message.isEmpty() && (!ok || key_.isEmpty())) message = notFoundMessage_;
  return message;
}

void TReferenceEdit::refuse(const QString& message) {
  // leaveField reads refused_ to hold back left().
  refused_ = true;
  say(message);
  clearReference();
  setFocus(Qt::OtherFocusReason);
}

void TReferenceEdit::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Only a move to another widget of this window counts as leaving the field:
  // not the window losing the activation (to another program or to a message
  // box), nor a popup or menu opening over it.
  switch (event->reason()) {
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
      return;
    default:
      break;
  }
  const QWidget* active = QApplication::activeWindow();
  // While another window is active, such as a message box, leaving the field runs no look-up.
  if (active && active != window()) return;
  if (!editing_) return;
  // After the focus change has completed, outside the focus event.
  QMetaObject::invokeMethod(this, &TReferenceEdit::leaveField, Qt::QueuedConnection);
}

void TReferenceEdit::keyPressEvent(QKeyEvent* event) {
  // The keypad modifier is masked out, so Alt+Down on the keypad arrow also counts.
  const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
  const bool opens = (event->key() == Qt::Key_F4 && mods == Qt::NoModifier) ||
                     (event->key() == Qt::Key_Down && mods == Qt::AltModifier);
  if (opens && !button_->isHidden() && button_->isEnabled() && isEnabled()) {
    event->accept();
    buttonClicked();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TReferenceEdit::leaveField() {
  if (!editing_) return;
  refused_ = false;
  // refused_ is reset first, so a refuse() made from a lookedUp() handler during lookupNow stops
  // left().
  const bool ok = looksUpOnLeaving_ ? lookupNow() : true;
  if (ok && !refused_) emit left();
}

void TReferenceEdit::buttonClicked() {
  if (picker_) {
    if (pick()) emit picked();
    return;
  }
  emit pickRequested();
}

void TReferenceEdit::changeEvent(QEvent* event) {
  QLineEdit::changeEvent(event);
  if (event->type() == QEvent::ReadOnlyChange) updateButton();
}

void TReferenceEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  placeButton();
}

void TReferenceEdit::placeButton() {
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  const int h = qMax(0, height() - 2 * frame);
  // The button is at least as wide as it is high. With height 24 and frame 1, h = 22; a 30-wide
  // size hint gives 19, so w = 22.
  const int w = qMax(h, button_->sizeHint().width() / 2 + 4);
  button_->setGeometry(width() - frame - w, frame, w, h);
  // The right text margin keeps text from running under a shown button.
  setTextMargins(0, 0, button_->isHidden() ? 0 : w, 0);
}

void TReferenceEdit::updateButton() {
  // A read-only field shows no pick button.
  button_->setHidden(isReadOnly());
  placeButton();
}
