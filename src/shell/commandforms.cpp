#include "shell/commandforms.h"

#include "shell/frmabout.h"
#include "shell/frmconnectset.h"
#include "shell/frmother.h"

namespace CommandForms {

const Table& builtIn() {
  static const Table table = {
      {QStringLiteral("Connection"), form<TfrmConnectSet>()},
      {QStringLiteral("Options"), form<TfrmOther>()},
      {QStringLiteral("About"), form<TfrmAbout>()},
  };
  return table;
}

}  // namespace CommandForms
