#include "../ChildLifetime.h"

// Under Wine the servers are the Linux build's programs, which no job object holds: the tests end them
// themselves, and the CI step ends the Wine session.
void endWithTest(QProcess & /*process*/) {}
