#pragma once

class QProcess;

// Ties a server process the test starts to the test's own life: it ends when the test process ends, also
// when the test crashes. Where the system offers no such tie, the test's own cleanup ends it.
void endWithTest(QProcess &process);
