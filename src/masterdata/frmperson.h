#pragma once
// The staff form (tPerson, listed from vPerson) with the department reference.
#include <memory>

#include "widgets/masterform.h"

namespace Ui {
class TfrmPerson;
}

class TfrmPerson : public TMasterDataForm {
  Q_OBJECT
 public:
  explicit TfrmPerson(Session& session, QWidget* parent = nullptr);
  ~TfrmPerson() override;

 private:
  std::unique_ptr<Ui::TfrmPerson> ui;
};
