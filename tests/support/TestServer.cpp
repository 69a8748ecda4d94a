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
QString env(const char *nome, const char *padrao = "")
{
    const QString v = qEnvironmentVariable(nome);
    return v.isEmpty() ? QString::fromUtf8(padrao) : v;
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
    para();
}

bool TestServer::postgresConfigurado()
{
    return qEnvironmentVariable("RZ_PG") == QLatin1String("1");
}

QString TestServer::executavel()
{
    return QDir(qEnvironmentVariable("RZ_BIN_DIR")).filePath(QStringLiteral("standin-dataserver"));
}

bool TestServer::executaComoDono(const QString &sql, QString &erro)
{
    const QString nome = QStringLiteral("rz-teste-dono");
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
        db.setHostName(env("RZ_PG_HOST", "127.0.0.1"));
        db.setPort(env("RZ_PG_PORT", "5432").toInt());
        db.setDatabaseName(env("RZ_PG_DB", "rodarezuror"));
        db.setUserName(env("RZ_PG_OWNER", "rz_dono"));
        db.setPassword(env("RZ_PG_OWNER_PASSWORD"));
        if (!db.open()) {
            erro = db.lastError().text();
            ok = false;
        } else {
            QSqlQuery q(db);
            ok = q.exec(sql);
            if (!ok)
                erro = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

bool TestServer::travaAutorizacoes(Backend backend, int ms, QString &erro) const
{
    static std::atomic<int> contador{0};
    const QString nome = QStringLiteral("rz-teste-trava-%1").arg(contador++);
    bool ok = false;
    {
        QSqlDatabase db;
        if (backend == Backend::Sqlite) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nome);
            db.setDatabaseName(arquivoBanco());
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), nome);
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
                erro = q.lastError().text();
            QThread::msleep(static_cast<unsigned long>(ms));
            q.exec(QStringLiteral("ROLLBACK"));
            db.close();
        } else {
            erro = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

QByteArray TestServer::erros()
{
    return m_processo ? m_processo->readAllStandardError() : QByteArray();
}

bool TestServer::zeraPostgres(QString &erro)
{
    return executaComoDono(QStringLiteral("drop table if exists LOJAS, USUARIOS, MC_CARTOES, DEPENDENTES, "
                                          "CS_MEDICOS, CS_PROCEDIMENTOS, AUTORIZACOES"),
                           erro);
}

bool TestServer::inicia(Backend backend, QString &erro, const QStringList &extras, const QVariantMap &ajustes)
{
    if (!m_dir.isValid()) {
        erro = QStringLiteral("no temporary folder");
        return false;
    }
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    const QString ini = m_dir.filePath(QStringLiteral("servidor.ini"));
    {
        QSettings s(ini, QSettings::IniFormat);
        for (auto it = ajustes.cbegin(); it != ajustes.cend(); ++it)
            s.setValue(it.key(), it.value());
    }
    if (backend == Backend::Sqlite) {
        args << QStringLiteral("--db") << serverPath(arquivoBanco());
        if (!ajustes.isEmpty())
            args << QStringLiteral("--config") << serverPath(ini);
    } else {
        if (!zeraPostgres(erro))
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
    args << extras;
    return iniciaProcesso(args, erro);
}

bool TestServer::iniciaNoBancoDe(const TestServer &outro, Backend backend, QString &erro)
{
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    if (backend == Backend::Sqlite)
        args << QStringLiteral("--db") << serverPath(outro.arquivoBanco());
    else
        args << QStringLiteral("--config")
             << serverPath(outro.m_dir.filePath(QStringLiteral("servidor.ini")));
    return iniciaProcesso(args, erro);
}

bool TestServer::iniciaProcesso(const QStringList &args, QString &erro)
{
    m_processo = std::make_unique<QProcess>();
    m_porta = startServerProcess(*m_processo, executavel(), args,
                                 QRegularExpression(QStringLiteral("listening on (\\d+)")), erro);
    return m_porta != 0;
}

void TestServer::para()
{
    if (m_processo && m_processo->state() != QProcess::NotRunning) {
        m_processo->terminate();
        if (!m_processo->waitForFinished(10000)) {
            m_processo->kill();
            m_processo->waitForFinished(5000);
        }
    }
    m_processo.reset();
}
