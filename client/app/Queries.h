#pragma once

#include "client/app/DataSet.h"

#include <QString>

// Runs a query on the server and loads its first data set into table, open on its first row. Never throws:
// a failure shows "Problema de conexão." and the error as an error message, and leaves the table closed and
// empty. Every "%" of the text travels as "@", as the server expects.
void ExecutaConsulta(const QString &sql, DataSet &table);

// Sends a query now, ahead of the ExecutaConsulta of the same text that reads its reply, so that the server
// works on it meanwhile. Never throws or shows anything: false when nothing was sent (no kept connection
// ready, a call in progress), and then ExecutaConsulta sends it as always.
bool sendQueryAhead(const QString &sql);

// Reads the server's date into the login state's DataServidor (time of day dropped). Throws ServerError when
// the query failed (its message has been shown by then).
void CarregaDataServidor();

// Gives unused memory back to the system and lets pending events run. Failures are ignored.
void LiberaMemoria();

// Sends one SQL command the way every caller does: {"COMANDO": sql} to Commandos_SQLs. Returns the server's
// reply text; throws ServerError on a transport or server error. The text goes unchanged ("%" stays).
QString sendCommand(const QString &sql);

// The shared scratch table slot: holds the last table a user put into it, owned by that user (or by the
// slot itself for CarregaDataServidor's table).
DataSet *tConsulta();
void installTConsulta(DataSet *table);
