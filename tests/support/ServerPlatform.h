#pragma once

#include <QString>

class QProcess;

// Ties a server process the test starts to the test's own life: it ends when the test process ends, also
// when the test crashes. Where the system offers no such tie, the test's own cleanup ends it.
void endWithTest(QProcess &process);

// A file or folder name as the server program sees it. Under Wine the servers are the Linux build's programs,
// which need the Unix name of a Windows path; elsewhere the name is unchanged.
QString serverPath(const QString &path);
