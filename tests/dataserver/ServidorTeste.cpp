#include "ServidorTeste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <csignal>
#include <sys/prctl.h>

namespace {
// An unset or empty variable gives padrao, so the defaults below apply in both cases.
QString env(const char *nome, const char *padrao = "")
{
    const QString v = qEnvironmentVariable(nome);
    return v.isEmpty() ? QString::fromUtf8(padrao) : v;
}
} // namespace

ServidorTeste::~ServidorTeste()
{
    para();
}

// PostgreSQL cases run only when RZ_PG is exactly "1".
bool ServidorTeste::postgresConfigurado()
{
    return qEnvironmentVariable("RZ_PG") == QLatin1String("1");
}

QString ServidorTeste::executavel()
{
    return QDir(qEnvironmentVariable("RZ_BIN_DIR")).filePath(QStringLiteral("standin-dataserver"));
}

bool ServidorTeste::executaComoDono(const QString &sql, QString &erro)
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
            // On failure the driver's text goes to erro and false is returned; the connection is
            // closed on both paths.
            ok = q.exec(sql);
            if (!ok)
                erro = q.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

bool ServidorTeste::zeraPostgres(QString &erro)
{
    // Drops the tables of the server's schema so the next server to start seeds them again; "if
    // exists" lets this run on an empty database too.
    return executaComoDono(QStringLiteral("drop table if exists LOJAS, USUARIOS, MC_CARTOES, DEPENDENTES, "
                                          "CS_MEDICOS, CS_PROCEDIMENTOS, AUTORIZACOES"),
                           erro);
}

bool ServidorTeste::inicia(Backend backend, QString &erro, const QStringList &extras,
                           const QVariantMap &ajustes)
{
    if (!m_dir.isValid()) {
        erro = QStringLiteral("no temporary folder");
        return false;
    }
    // Port 0 lets the server pick a free port, which iniciaProcesso reads back.
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    const QString ini = m_dir.filePath(QStringLiteral("servidor.ini"));
    {
        // This QSettings is destroyed at the end of the block, so the values reach the file before
        // the server reads it.
        QSettings s(ini, QSettings::IniFormat);
        for (auto it = ajustes.cbegin(); it != ajustes.cend(); ++it)
            s.setValue(it.key(), it.value());
    }
    if (backend == Backend::Sqlite) {
        args << QStringLiteral("--db") << arquivoBanco();
        // SQLite reads the ini only when settings were given; an empty ajustes leaves the server
        // on its defaults.
        if (!ajustes.isEmpty())
            args << QStringLiteral("--config") << ini;
    } else {
        // A failed reset stops the start and returns the owner connection's error.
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
        // The file holds both roles' passwords, so only its owner may read or write it.
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        args << QStringLiteral("--config") << ini;
    }
    // Extra arguments come last, after the options chosen here.
    args << extras;
    return iniciaProcesso(args, erro);
}

bool ServidorTeste::iniciaNoBancoDe(const ServidorTeste &outro, Backend backend, QString &erro)
{
    QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
    // The new server opens the same SQLite file, or reads the same ini and so reaches the same
    // PostgreSQL database with the same roles.
    if (backend == Backend::Sqlite)
        args << QStringLiteral("--db") << outro.arquivoBanco();
    else
        args << QStringLiteral("--config") << outro.m_dir.filePath(QStringLiteral("servidor.ini"));
    return iniciaProcesso(args, erro);
}

bool ServidorTeste::iniciaProcesso(const QStringList &args, QString &erro)
{
    // A new QProcess replaces any earlier one. stdout and stderr stay apart so that the error text
    // can be read on its own when the server exits.
    m_processo = std::make_unique<QProcess>();
    m_processo->setProcessChannelMode(QProcess::SeparateChannels);
    // A test that crashes must not leave its server running.
    m_processo->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_processo->start(executavel(), args);
    if (!m_processo->waitForStarted(10000)) {
        erro = m_processo->errorString();
        return false;
    }
    QElapsedTimer relogio;
    relogio.start();
    QByteArray saida;
    while (relogio.elapsed() < 30000) {
        // canReadLine covers output that is already buffered, which waitForReadyRead would not
        // report again.
        if (m_processo->canReadLine() || m_processo->waitForReadyRead(200)) {
            saida += m_processo->readAll();
            const int i = saida.indexOf("listening on ");
            const int fim = saida.indexOf('\n', i);
            if (i >= 0 && fim > i) {
                // 13 is the length of "listening on ": from "listening on 43127\n" the text taken
                // is "43127". A number that does not parse gives 0, and so a failed start.
                m_porta = static_cast<quint16>(saida.mid(i + 13, fim - i - 13).trimmed().toUInt());
                return m_porta != 0;
            }
        }
        // A server that exits before printing the line gives its stderr as the error.
        if (m_processo->state() == QProcess::NotRunning) {
            erro = QString::fromUtf8(m_processo->readAllStandardError());
            return false;
        }
    }
    erro = QStringLiteral("no \"listening on\" line within 30 s");
    return false;
}

void ServidorTeste::para()
{
    if (m_processo && m_processo->state() != QProcess::NotRunning) {
        // terminate asks the server to stop; if it is still running after 10 s it is killed and
        // given 5 s more.
        m_processo->terminate();
        if (!m_processo->waitForFinished(10000)) {
            m_processo->kill();
            m_processo->waitForFinished(5000);
        }
    }
    // The reset also covers a process that had already exited, so a later inicia starts from a new
    // QProcess.
    m_processo.reset();
}
