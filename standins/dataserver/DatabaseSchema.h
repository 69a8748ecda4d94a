#pragma once

#include "standins/dataserver/ServerConfig.h"

class QSqlDatabase;

// Creates the tables on an empty database and seeds the demo data when the settings ask for it; on
// PostgreSQL also the authorization numbers' sequence and the client role's grants. Runs on the owner's
// connection; several servers starting at once on one database create it once.
void createSchema(QSqlDatabase &db, const ServerConfig &config);
