#pragma once
// The login's rules: who the typed user is, whether the password fits,
// and the program state a successful login stores.
#include <QString>

class Session;

namespace LoginStore {

// Steps 1-8 of a login on the session's connection. Returns the empty text
// on success (the session's CurUserCode, CurUserName, CurUserPWD, BackupPath
// and PrintDJD are then set), otherwise
// the message to show. The user field matches a user code or the pinyin
// initials of a name; a row whose code matches is preferred.
QString authenticate(Session& session, const QString& userField, const QString& password);

// The main window's caption and the text of its maker panel, from the
// organisation name of Config_ini.ini.
struct Caption {
  QString caption;
  QString makerPanel;
};
Caption captionFor(const QString& organisationName, const QString& versionStr);

// The maker named when no organisation name is configured.
QString makerName();

}  // namespace LoginStore
