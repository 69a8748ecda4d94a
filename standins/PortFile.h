#pragma once

#include <QString>

// Writes the port a stand-in server listens on and its process id ("PORT PID" and a line end) to path, whole:
// a program that started the server and polls the file never reads half of it. The file is how a starter
// whose end of the server's standard output is no pipe (a Windows test under Wine) learns the port and the
// process to end. False with the reason in error.
bool writePortFile(const QString &path, quint16 port, QString &error);
