#pragma once

#include <QString>

// Where the files installed beside the program are, found from the running program itself
// (never from where it was built): <prefix>/bin/zeraz reads <prefix>/share/doc/zeraz. The build
// tree has the same layout, so a program run from its build folder finds its own copies.
namespace InstallPaths {

// The folder of the running program; works before the application object exists.
QString programDirectory();
// Tests that run from elsewhere in the build tree stand in for the program's folder (empty:
// the real one again).
void setProgramDirectoryForTesting(const QString& folder);
// The documentation folder of this installation, or empty when it is missing.
QString documentationDirectory();
// A page in the documentation folder, or empty when there is none.
QString documentationFile(const QString& name);

} // namespace InstallPaths
