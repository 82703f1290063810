#pragma once
// The department form: departments are tBase rows of category "01".
#include <memory>

#include "widgets/masterform.h"

namespace Ui {
class TfrmDepartment;
}

class TfrmDepartment : public TMasterDataForm {
  Q_OBJECT
 public:
  explicit TfrmDepartment(Session& session, QWidget* parent = nullptr);
  ~TfrmDepartment() override;

 private:
  std::unique_ptr<Ui::TfrmDepartment> ui;
};
