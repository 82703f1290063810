#pragma once
// The query and report forms, each a TQueryForm over its definition
// (reports/reportdefs.cpp), opened by the main window by class name.
#include <QList>

#include "platform/edition.h"
#include "reports/queryform.h"

namespace QueryReports {
// Every report's definition, in report number order.
const QList<Def>& all();
// The definition of a form class; nullptr when there is none.
const Def* byClass(const QString& className);
// A template for a report laid out for its content (rpt::listTemplate): the
// company name, the title, a header row with the aliases and one data row
// of fields, each column as wide as its widest value.
QString defaultTemplate(const Def& def);
// The income report of carrowhub, or of carrowdesk (no department filter,
// column or join).
const Def& incomeReport(bool desk);
}  // namespace QueryReports

// Each form is its definition's window under its own class name.
class TfrmCarQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmCarQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmCarQuery")), parent) {}
};
class TfrmDriverQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmDriverQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmDriverQuery")), parent) {}
};
class TfrmCLCCQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmCLCCQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmCLCCQuery")), parent) {}
};
class TfrmJYQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmJYQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmJYQuery")), parent) {}
};
class TfrmGFQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmGFQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmGFQuery")), parent) {}
};
class TfrmWXQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmWXQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmWXQuery")), parent) {}
};
class TfrmBYQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmBYQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmBYQuery")), parent) {}
};
class TfrmWZQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmWZQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmWZQuery")), parent) {}
};
class TfrmNJQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmNJQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmNJQuery")), parent) {}
};
class TfrmBXQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmBXQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmBXQuery")), parent) {}
};
class TfrmFYMXQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmFYMXQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmFYMXQuery")), parent) {}
};
class TfrmFYTJQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TfrmFYTJQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TfrmFYTJQuery")), parent) {}
};
// The income report of the running program (carrowdesk: without departments).
class TFrmInQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TFrmInQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, QueryReports::incomeReport(Edition::isDesk()), parent) {}
};
class TFrmJYKCZQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TFrmJYKCZQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TFrmJYKCZQuery")), parent) {}
};
class TFrmDeptQuery : public TQueryForm {
  Q_OBJECT
 public:
  explicit TFrmDeptQuery(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TFrmDeptQuery")), parent) {}
};
class TFrmYbb : public TQueryForm {
  Q_OBJECT
 public:
  explicit TFrmYbb(Session& session, QWidget* parent = nullptr)
      : TQueryForm(session, *QueryReports::byClass(QStringLiteral("TFrmYbb")), parent) {}
};
