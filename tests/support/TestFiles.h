#pragma once

#include <QByteArray>
#include <QString>

// Files for the tests, and the updater's reply and signing fixtures.

// The reply's 8-byte little-endian length.
QByteArray updateHeader(qint64 length);
// size bytes that differ from one position to the next and with seed, so that a misplaced or lost piece
// shows.
QByteArray pattern(qint64 size, int seed = 1);
// The whole file, or "<missing>" when it cannot be read.
QByteArray readAll(const QString &path);
// Creates or replaces the file with data; false when that fails.
bool writeFile(const QString &path, const QByteArray &data);
// A test-only key or signature made with scripts/sign-update (tests/updater/fixtures/assinatura). A missing
// one ends the test: the checkout is incomplete.
QByteArray signingFixture(const QString &name);
