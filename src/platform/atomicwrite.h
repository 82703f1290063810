#pragma once
// Replacing a file's content in one step: the bytes go to a hidden file in
// the same folder, are read back and synced, and only then take the old
// file's place. A full disk, a read-only folder or a write cut short leaves
// the old file as it was and no temporary file behind.
//
// (QSaveFile alone is not enough here: when the disk fills up in the middle
// of its buffer, the short write is not reported and commit() puts a cut-off
// file in place of the old one.)
#include <QByteArray>
#include <QString>

namespace AtomicWrite {
// False with the reason in *error (the system's text, without the path).
// The file keeps the old file's permissions (a new one is readable by all),
// or, with ownerOnly, is readable and writable by its owner alone — set
// before it takes the old file's place.
bool write(const QString& path, const QByteArray& bytes, QString* error, bool ownerOnly = false);
}  // namespace AtomicWrite
