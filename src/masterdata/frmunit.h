#pragma once
// The partner-unit form (tUnit) with the partner category list.
#include <memory>

#include "widgets/masterform.h"

namespace Ui {
class TfrmUnit;
}

class TfrmUnit : public TMasterDataForm {
  Q_OBJECT
 public:
  explicit TfrmUnit(Session& session, QWidget* parent = nullptr);
  ~TfrmUnit() override;

 private:
  std::unique_ptr<Ui::TfrmUnit> ui;
};
