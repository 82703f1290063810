#pragma once
// "Start with the system": the user's XDG autostart entry
// $XDG_CONFIG_HOME/autostart/VAZAVUV.desktop (~/.config/autostart when the
// variable is unset or not an absolute path). While starting with the system
// is on, the entry's Exec holds the executable's full path; switched off, the
// entry holds the empty value (Hidden=true, empty Exec).
#include <QString>

namespace Autostart {
// Full path of the entry file.
QString entryPath();
// The executable path in the entry; empty when the file is missing, hidden
// or its Exec is empty.
QString value();
// Writes the entry with the path (quoted as Desktop Entry files require when
// needed); an empty path writes the empty value. False when the file cannot
// be written.
bool setValue(const QString& executablePath);
// Writes only when value() is empty or differs from the path. True when the
// entry holds the path afterwards.
bool renew(const QString& executablePath);
}  // namespace Autostart
