#pragma once
// Where a program keeps its local files: beside its executable
// (Sys.dll, Config_ini.ini, image/, rpt/, data/). Tests point it elsewhere.
#include <QString>

namespace AppPaths {
QString programDir();
void setProgramDir(const QString& dir);  // tests; empty restores the default
QString file(const QString& name);       // programDir()/name
QString executablePath();
}  // namespace AppPaths
