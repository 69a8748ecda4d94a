#include "tests/support/TestServer.h"

#include <QDir>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace {
// An unset and an empty variable both give fallback, so RZ_PG_PORT set to an empty string still
// yields "5432".
QString env(const char *name, const char *fallback = "")
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}
} // namespace

// Port 0 lets the server pick a free port. A returned 0 means it did not start, and it is passed
// on after a warning with the error text. extra follows the fixed arguments, and the folder goes
// through serverPath so the server sees a path it can open.
quint16 startUpdateServer(ServerProcess &process, const QString &folder, const QStringList &extra)
{
    QString error;
    const quint16 port = process.start(
        QDir(qEnvironmentVariable("RZ_BIN_DIR")).filePath(QStringLiteral("standin-updateserver")),
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--dir"),
                    serverPath(folder), QStringLiteral("--pause"), QStringLiteral("100")} +
            extra,
        error);
    if (!port)
        qWarning("standin-updateserver did not start: %s", qPrintable(error));
    return port;
}

TestServer::~TestServer()
{
    // Runs in the destructor body, so the server process is dropped before any member, and with it
    // the temporary folder and its files, is destroyed.
    stop();
}

bool TestServer::postgresConfigured()
{
    // Only the exact value "1" turns the PostgreSQL cases on; unset, empty or any other value
    // means off.
    return qEnvironmentVariable("RZ_PG") == QLatin1String("1");
}

QString TestServer::executable()
{
    return QDir(qEnvironmentVariable("RZ_BIN_DIR")).filePath(QStringLiteral("standin-dataserver"));
}

bool TestServer::runAsOwner(const QString &sql, QString &error)
{
    const QString name = QStringLiteral("rz-teste-dono");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(env("RZ_PG_HOST", "127.0.0.1"));
        db.setPort(env("RZ_PG_PORT", "5432").toInt());
        db.setDatabaseName(env("RZ_PG_DB", "rodarezuror"));
        db.setUserName(env("RZ_PG_OWNER", "rz_dono"));
        db.setPassword(env("RZ_PG_OWNER_PASSWORD"));
        // A failed open leaves ok false with the driver's message in error, and no statement is
        // run.
        if (!db.open()) {
            error = db.lastError().text();
            ok = false;
        } else {
            QSqlQuery q(db);
            // The whole of sql goes to a single exec; error is set only when it fails.
            ok = q.exec(sql);
            if (!ok)
                error = q.lastError().text();
            db.close();
        }
    }
    // Runs after the block so that db and q no longer exist; removing a connection that is still
    // referenced makes Qt warn and leaves those handles invalid.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool TestServer::lockAuthorizations(Backend backend, int ms, QString &error) const
{
    // Shared by every call, so each call registers a distinct connection name, e.g.
    // rz-teste-trava-0 then rz-teste-trava-1. It is atomic so that concurrent calls never take the
    // same number.
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("rz-teste-trava-%1").arg(counter++);
    bool ok = false;
    {
        QSqlDatabase db;
        // SQLite opens this server's own file, while PostgreSQL uses the same RZ_PG_* settings and
        // owner role as runAsOwner.
        if (backend == Backend::Sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(databaseFile());
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(env("RZ_PG_HOST", "127.0.0.1"));
            db.setPort(env("RZ_PG_PORT", "5432").toInt());
            db.setDatabaseName(env("RZ_PG_DB", "rodarezuror"));
            db.setUserName(env("RZ_PG_OWNER", "rz_dono"));
            db.setPassword(env("RZ_PG_OWNER_PASSWORD"));
        }
        if (db.open()) {
            QSqlQuery q(db);
            // BEGIN IMMEDIATE takes SQLite's write lock at once, blocking other writers of the
            // file. On PostgreSQL the LOCK inside the transaction holds AUTORIZACOES until
            // rollback. Because of &&, the LOCK is tried only after BEGIN succeeds.
            ok = backend == Backend::Sqlite
                     ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                     : q.exec(QStringLiteral("BEGIN")) &&
                           q.exec(QStringLiteral("LOCK TABLE AUTORIZACOES IN EXCLUSIVE MODE"));
            if (!ok)
                error = q.lastError().text();
            // Holds the lock by blocking this thread for ms milliseconds; the rollback then
            // releases it without changing any row.
            QThread::msleep(static_cast<unsigned long>(ms));
            q.exec(QStringLiteral("ROLLBACK"));
            db.close();
        } else {
            error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

QByteArray TestServer::errors()
{
    // Empty before start and after stop; otherwise whatever readErrors returns with its default
    // argument.
    return m_process ? m_process->readErrors() : QByteArray();
}

bool TestServer::resetPostgres(QString &error)
{
    // "if exists" keeps a first run, with none of these tables yet, from failing.
    return runAsOwner(QStringLiteral("drop table if exists LOJAS, USUARIOS, MC_CARTOES, DEPENDENTES, "
                                     "CS_MEDICOS, CS_PROCEDIMENTOS, AUTORIZACOES"),
                      error);
}

bool TestServer::start(Backend backend, QString &error, const QStringList &extraArgs,
                       const QVariantMap &settings)
{
    // Every later step writes into this folder, so nothing is attempted when it could not be
    // created.
    if (!m_dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    const QString ini = m_dir.filePath(QStringLiteral("servidor.ini"));
    {
        // The block destroys QSettings so its values are written to the file before the server is
        // started.
        QSettings s(ini, QSettings::IniFormat);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            s.setValue(it.key(), it.value());
    }
    if (backend == Backend::Sqlite) {
        args << QStringLiteral("--db") << serverPath(databaseFile());
        // Without settings the SQLite server gets only --db, e.g. --port 0 --db
        // <folder>/teste.sqlite followed by extraArgs.
        if (!settings.isEmpty())
            args << QStringLiteral("--config") << serverPath(ini);
    } else {
        // A failed reset returns at once with runAsOwner's message in error, and no server is
        // started.
        if (!resetPostgres(error))
            return false;
        {
            // A second QSettings on the same file adds the connection keys to the caller's
            // settings; any same-named key given by the caller is overwritten here.
            QSettings s(ini, QSettings::IniFormat);
            s.setValue(QStringLiteral("Banco/Tipo"), QStringLiteral("PostgreSQL"));
            s.setValue(QStringLiteral("Banco/Host"), env("RZ_PG_HOST", "127.0.0.1"));
            s.setValue(QStringLiteral("Banco/Porta"), env("RZ_PG_PORT", "5432"));
            s.setValue(QStringLiteral("Banco/Nome"), env("RZ_PG_DB", "rodarezuror"));
            s.setValue(QStringLiteral("Banco/DonoUsuario"), env("RZ_PG_OWNER", "rz_dono"));
            s.setValue(QStringLiteral("Banco/DonoSenha"), env("RZ_PG_OWNER_PASSWORD"));
            s.setValue(QStringLiteral("Banco/ClienteUsuario"), env("RZ_PG_CLIENT", "rz_cliente"));
            s.setValue(QStringLiteral("Banco/ClienteSenha"), env("RZ_PG_CLIENT_PASSWORD"));
        }
        // Applied once the block has closed, so the file already holds both passwords when it is
        // limited to the owner.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        args << QStringLiteral("--config") << serverPath(ini);
    }
    args << extraArgs;
    return startProcess(args, error);
}

bool TestServer::startOnDatabaseOf(const TestServer &other, Backend backend, QString &error)
{
    // other must have been started with the same backend, since only then does its INI hold the
    // PostgreSQL keys.
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    if (backend == Backend::Sqlite)
        args << QStringLiteral("--db") << serverPath(other.databaseFile());
    else
        args << QStringLiteral("--config")
             << serverPath(other.m_dir.filePath(QStringLiteral("servidor.ini")));
    return startProcess(args, error);
}

bool TestServer::startProcess(const QStringList &args, QString &error)
{
    // Assigning the new ServerProcess destroys any earlier one; m_port becomes 0 when start fails,
    // so port() then reads 0.
    m_process = std::make_unique<ServerProcess>();
    m_port = m_process->start(executable(), args, error);
    return m_port != 0;
}

void TestServer::stop()
{
    // Afterwards errors() returns an empty array; m_port keeps its last value.
    m_process.reset();
}
