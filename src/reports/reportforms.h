#pragma once
// The query and report forms, each a TQueryForm over its definition
// (reports/reportdefs.cpp), opened by the main window by class name.
#include <QList>

#include "reports/queryform.h"

namespace QueryReports {
// Every report's definition, in report number order.
const QList<Def>& all();
// The definition of a form class; nullptr when there is none.
const Def* byClass(const QString& className);
// A plain template for a report: the company name, the title, a header row
// with the aliases and one data row of fields, landscape A4.
QString defaultTemplate(const Def& def);
}  // namespace QueryReports

#define CARROW_QUERY_FORM(Name)                                     \
  class Name : public TQueryForm {                                  \
   public:                                                          \
    explicit Name(Session& session, QWidget* parent = nullptr)      \
        : TQueryForm(session, *QueryReports::byClass(#Name), parent) {} \
  };

CARROW_QUERY_FORM(TfrmCarQuery)
CARROW_QUERY_FORM(TfrmDriverQuery)
CARROW_QUERY_FORM(TfrmCLCCQuery)
CARROW_QUERY_FORM(TfrmJYQuery)
CARROW_QUERY_FORM(TfrmGFQuery)
CARROW_QUERY_FORM(TfrmWXQuery)
CARROW_QUERY_FORM(TfrmBYQuery)
CARROW_QUERY_FORM(TfrmWZQuery)
CARROW_QUERY_FORM(TfrmNJQuery)
CARROW_QUERY_FORM(TfrmBXQuery)
CARROW_QUERY_FORM(TfrmFYMXQuery)

#undef CARROW_QUERY_FORM
