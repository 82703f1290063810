#pragma once
// The daily record forms: maintenance (TfrmBYGL), statutory fees (TfrmGFGL),
// violations (TfrmWZGL), annual inspections (TfrmNJGL) and insurance
// (TfrmBXGL), each a configuration of TDailyRecordForm with its own checks.
#include <memory>

#include "widgets/dailyform.h"

namespace Ui {
class TfrmBYGLPanel;
class TfrmGFGLPanel;
class TfrmWZGLPanel;
class TfrmNJGLPanel;
class TfrmBXGLPanel;
}  // namespace Ui

class TfrmBYGL : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmBYGL(Session& session, QWidget* parent = nullptr);
  ~TfrmBYGL() override;

 protected:
  QString checks() override;

 private:
  std::unique_ptr<Ui::TfrmBYGLPanel> ui;
};

class TfrmGFGL : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmGFGL(Session& session, QWidget* parent = nullptr);
  ~TfrmGFGL() override;
  // The payment mode changed (only while adding or editing).
  void rzcmbYLPZChange();

 protected:
  QString checks() override;
  void showDefaults() override;
  void addDefaults() override;
  void setOwnEditing(bool editing) override;

 private:
  std::unique_ptr<Ui::TfrmGFGLPanel> ui;
};

class TfrmWZGL : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmWZGL(Session& session, QWidget* parent = nullptr);
  ~TfrmWZGL() override;

 protected:
  QString checks() override;

 private:
  std::unique_ptr<Ui::TfrmWZGLPanel> ui;
};

class TfrmNJGL : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmNJGL(Session& session, QWidget* parent = nullptr);
  ~TfrmNJGL() override;
  // One year after a day, less one day (the month's last day when the day
  // does not exist next year): 15 March 2024 gives 14 March 2025.
  static QDate defaultValidUntil(const QDate& from);

 protected:
  QString checks() override;
  void showDefaults() override;
  void addDefaults() override;

 private:
  std::unique_ptr<Ui::TfrmNJGLPanel> ui;
};

class TfrmBXGL : public TDailyRecordForm {
  Q_OBJECT
 public:
  explicit TfrmBXGL(Session& session, QWidget* parent = nullptr);
  ~TfrmBXGL() override;

 protected:
  QString checks() override;
  void showDefaults() override;
  void addDefaults() override;

 private:
  std::unique_ptr<Ui::TfrmBXGLPanel> ui;
};
