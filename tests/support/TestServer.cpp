#include "tests/support/TestServer.h"

#include "tests/support/ServerPlatform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>

namespace {
QString env(const char *name, const char *fallback = "")
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}
} // namespace

quint16 startServerProcess(QProcess &process, const QString &program, const QStringList &args,
                           const QRegularExpression &portLine, QString &error, int timeoutMs)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    endWithTest(process);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        error = process.errorString();
        return 0;
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    while (clock.elapsed() < timeoutMs) {
        if (process.bytesAvailable() > 0 || process.waitForReadyRead(200)) {
            out += process.readAllStandardOutput();
            // Only whole lines: a port number may arrive in two pieces.
            const QString lines = QString::fromUtf8(out.left(out.lastIndexOf('\n') + 1));
            const QRegularExpressionMatch m = portLine.match(lines);
            if (m.hasMatch()) {
                const quint16 port = static_cast<quint16>(m.captured(1).toUInt());
                if (port == 0)
                    error = QStringLiteral("no port in \"%1\"").arg(m.captured(0));
                return port;
            }
        }
        if (process.state() == QProcess::NotRunning) {
            error = QString::fromUtf8(process.readAllStandardError());
            return 0;
        }
    }
    error = QStringLiteral("no port named within %1 ms").arg(timeoutMs);
    return 0;
}

quint16 startUpdateServer(QProcess &process, const QString &folder, const QStringList &extra)
{
    QString error;
    const quint16 port = startServerProcess(
        process, QDir(qEnvironmentVariable("RZ_BIN_DIR")).filePath(QStringLiteral("standin-updateserver")),
        QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--dir"),
                    serverPath(folder), QStringLiteral("--pause"), QStringLiteral("100")} +
            extra,
        QRegularExpression(QStringLiteral(":(\\d+) serving")), error);
    if (!port)
        qWarning("standin-updateserver did not start: %s", qPrintable(error));
    return port;
}

TestServer::~TestServer()
{
    stop();
}

bool TestServer::postgresConfigured()
{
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
        if (!db.open()) {
            error = db.lastError().text();
            ok = false;
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                error = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool TestServer::lockAuthorizations(Backend backend, int ms, QString &error) const
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("rz-teste-trava-%1").arg(counter++);
    bool ok = false;
    {
        QSqlDatabase db;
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
            ok = backend == Backend::Sqlite
                     ? q.exec(QStringLiteral("BEGIN IMMEDIATE"))
                     : q.exec(QStringLiteral("BEGIN")) &&
                           q.exec(QStringLiteral("LOCK TABLE AUTORIZACOES IN EXCLUSIVE MODE"));
            if (!ok)
                error = q.lastError().text();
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
    return m_process ? m_process->readAllStandardError() : QByteArray();
}

bool TestServer::resetPostgres(QString &error)
{
    return runAsOwner(QStringLiteral("drop table if exists LOJAS, USUARIOS, MC_CARTOES, DEPENDENTES, "
                                     "CS_MEDICOS, CS_PROCEDIMENTOS, AUTORIZACOES"),
                      error);
}

bool TestServer::start(Backend backend, QString &error, const QStringList &extraArgs,
                       const QVariantMap &settings)
{
    if (!m_dir.isValid()) {
        error = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    const QString ini = m_dir.filePath(QStringLiteral("servidor.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            s.setValue(it.key(), it.value());
    }
    if (backend == Backend::Sqlite) {
        args << QStringLiteral("--db") << serverPath(databaseFile());
        if (!settings.isEmpty())
            args << QStringLiteral("--config") << serverPath(ini);
    } else {
        if (!resetPostgres(error))
            return false;
        {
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
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        args << QStringLiteral("--config") << serverPath(ini);
    }
    args << extraArgs;
    return startProcess(args, error);
}

bool TestServer::startOnDatabaseOf(const TestServer &other, Backend backend, QString &error)
{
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
    m_process = std::make_unique<QProcess>();
    m_port = startServerProcess(*m_process, executable(), args,
                                QRegularExpression(QStringLiteral("listening on (\\d+)")), error);
    return m_port != 0;
}

void TestServer::stop()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(10000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    m_process.reset();
}
