#include "standins/dataserver/DatabaseSchema.h"

#include "standins/dataserver/DatabaseError.h"
#include "standins/dataserver/DemoData.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Advisory lock key of the schema set-up on PostgreSQL (any constant, the same in every server).
constexpr qint64 kSchemaLockPg = 0x527a45737175656dLL;

QString quoteIdentifier(const QString &name)
{
    QString t = name;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace

void createSchema(QSqlDatabase &db, const ServerConfig &config)
{
    const bool sqlite = config.backend == ServerConfig::Backend::Sqlite;
    QSqlQuery q(db);
    auto exec = [&](const QString &sql) {
        if (!q.exec(sql))
            throw DatabaseError(DatabaseError::textOf(q.lastError()));
    };
    // Several servers may start at once on one database: the check and the creation run under one lock
    // (SQLite's write lock, taken by BEGIN IMMEDIATE; on PostgreSQL an advisory lock of the owner's session,
    // which also covers the grants below, since concurrent GRANTs on one object fail).
    bool exists = false;
    if (sqlite) {
        exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        exec(QStringLiteral("select 1 from sqlite_master where type = 'table' and name = 'LOJAS'"));
        exists = q.next();
        if (exists)
            exec(QStringLiteral("COMMIT"));
    } else {
        exec(QStringLiteral("select pg_advisory_lock(%1)").arg(kSchemaLockPg));
        exec(QStringLiteral("select to_regclass('lojas') is not null"));
        exists = q.next() && q.value(0).toBool();
    }
    if (!exists) {
        if (!sqlite && !db.transaction())
            throw DatabaseError(DatabaseError::textOf(db.lastError()));
        try {
            const QString data = sqlite ? QStringLiteral("DATE COLLATE DATAMDY") : QStringLiteral("DATE");
            const QStringList ddl = {
                QStringLiteral(
                    "CREATE TABLE LOJAS (CODIGO VARCHAR(6) NOT NULL PRIMARY KEY, FANTASIA VARCHAR(60), "
                    "NOME VARCHAR(80), STATUS VARCHAR(1), CIDADE VARCHAR(60))"),
                QStringLiteral(
                    "CREATE TABLE USUARIOS (CODIGO INTEGER NOT NULL PRIMARY KEY, SENHA VARCHAR(6), "
                    "USENHA VARCHAR(6), NOME VARCHAR(60), ACESSOS_AUTO VARCHAR(200), STATUS VARCHAR(1), "
                    "FORNECEDORES VARCHAR(200))"),
                QStringLiteral(
                    "CREATE TABLE MC_CARTOES (C_FRANQUIA VARCHAR(2) NOT NULL, C_CODIGO VARCHAR(6) NOT NULL, "
                    "C_VIA VARCHAR(1) NOT NULL, C_DV VARCHAR(1) NOT NULL, NOME VARCHAR(60), "
                    "STATUS VARCHAR(1), CPF VARCHAR(14), CEL_PESSOAL VARCHAR(11), "
                    "PRIMARY KEY (C_FRANQUIA, C_CODIGO, C_VIA))"),
                QStringLiteral(
                    "CREATE TABLE DEPENDENTES (C_FRANQUIA VARCHAR(2) NOT NULL, C_CODIGO VARCHAR(6) NOT NULL, "
                    "CD_DEPENDENTE INTEGER NOT NULL, NOME VARCHAR(60), "
                    "PRIMARY KEY (C_FRANQUIA, C_CODIGO, CD_DEPENDENTE))"),
                QStringLiteral(
                    "CREATE TABLE CS_MEDICOS (LOJA VARCHAR(6) NOT NULL, CD_MEDICO INTEGER NOT NULL, "
                    "NM_MEDICO VARCHAR(70), CRM VARCHAR(20), PRIMARY KEY (LOJA, CD_MEDICO))"),
                QStringLiteral(
                    "CREATE TABLE CS_PROCEDIMENTOS (LOJA VARCHAR(6) NOT NULL, CD_PROCEDIMENTO VARCHAR(8) NOT "
                    "NULL, NM_PROCEDIMENTO VARCHAR(99), PRIMARY KEY (LOJA, CD_PROCEDIMENTO))"),
                QStringLiteral(
                    "CREATE TABLE AUTORIZACOES (AUTORIZACAO INTEGER NOT NULL PRIMARY KEY, LOJA VARCHAR(6) "
                    "NOT NULL, DATA %1 NOT NULL, HORA VARCHAR(5), C_FRANQUIA VARCHAR(2), CARTAO "
                    "VARCHAR(2), C_CODIGO VARCHAR(6), CD_PROCEDIMENTO VARCHAR(8), CD_DEPENDENTE INTEGER, "
                    "CD_MEDICO INTEGER, STATUS VARCHAR(1), USUARIO INTEGER, CELULAR VARCHAR(11))")
                    .arg(data),
                QStringLiteral("CREATE INDEX AUTORIZACOES_LOJA_DATA ON AUTORIZACOES (LOJA, DATA)"),
            };
            for (const QString &s : ddl)
                exec(s);
            if (sqlite) {
                // Dates written by the client as month/day/year are kept in ISO form like the others.
                for (const char *when : {"INSERT", "UPDATE OF DATA"}) {
                    exec(QStringLiteral(
                             "CREATE TRIGGER AUTORIZACOES_DATA_%1 AFTER %2 ON AUTORIZACOES "
                             "WHEN NEW.DATA GLOB '[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]' BEGIN "
                             "UPDATE AUTORIZACOES SET DATA = substr(NEW.DATA, 7, 4) || '-' || "
                             "substr(NEW.DATA, 1, 2) || '-' || substr(NEW.DATA, 4, 2) "
                             "WHERE rowid = NEW.rowid; END")
                             .arg(QLatin1String(when).startsWith(QLatin1String("INS"))
                                      ? QStringLiteral("INS")
                                      : QStringLiteral("UPD"),
                                  QLatin1String(when)));
                }
            }
            if (config.seedDemo)
                DemoData::seed(db, config.cardPrefix, QDate::currentDate());
            if (sqlite)
                exec(QStringLiteral("COMMIT"));
            else if (!db.commit())
                throw DatabaseError(DatabaseError::textOf(db.lastError()));
        } catch (...) {
            if (sqlite)
                q.exec(QStringLiteral("ROLLBACK"));
            else
                db.rollback();
            throw;
        }
    }
    if (!sqlite) {
        // Authorization numbers come from a sequence, which hands each number out once whatever the number
        // of servers on the database. A database made before it existed gets it here, starting after the
        // highest number issued, so the numbering goes on where it was.
        exec(QStringLiteral("select to_regclass('autorizacoes_numero') is not null"));
        if (!(q.next() && q.value(0).toBool())) {
            exec(QStringLiteral(
                "CREATE SEQUENCE AUTORIZACOES_NUMERO AS integer OWNED BY AUTORIZACOES.AUTORIZACAO"));
            exec(QStringLiteral(
                "select setval('autorizacoes_numero', m) from (select max(AUTORIZACAO) as m from "
                "AUTORIZACOES) t where m is not null"));
        }
        // Requests run as the client role: rows only, no DDL, no temporary tables.
        const QString client = quoteIdentifier(config.pgClient.user);
        const QString database = quoteIdentifier(config.pgDatabase);
        exec(QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(database, client));
        exec(QStringLiteral("REVOKE TEMPORARY ON DATABASE %1 FROM PUBLIC").arg(database));
        exec(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        exec(QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(client));
        exec(QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1")
                 .arg(client));
        // nextval, and setval to move past numbers a client command wrote itself.
        exec(QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE AUTORIZACOES_NUMERO TO %1").arg(client));
        exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(kSchemaLockPg));
    }
}
