#include "tests/support/ServerPlatform.h"

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

void endWithTest(QProcess &process)
{
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

QString serverPath(const QString &path)
{
    return path;
}
