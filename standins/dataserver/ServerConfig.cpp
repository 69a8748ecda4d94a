/*
 * Builds the server's configuration from the command line and an optional INI file. parseArguments
 * first collects most options as raw text, then loads the INI named by --config, then applies
 * those values over it. Command-line options therefore win, wherever --config sits on the line. At
 * the end it fills in the SQLite path and the password addends when neither source set them.
 * loadIni checks each key it finds and stops at the first bad one with an error message; keys read
 * before that one are already applied.
 */
#include "standins/dataserver/ServerConfig.h"

#include "common/PasswordAddends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {
// QSettings reads an unquoted INI value containing commas as a string list. Joining with a comma
// gives the text back as a single string, so Adendos=7,3,11 returns "7,3,11". An absent key gives
// the fallback.
QString iniText(const QSettings &ini, const QString &key, const QString &fallback = QString())
{
    const QVariant value = ini.value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// The trimmed text must be an integer from minimum to 65535. On failure portNumber is left
// untouched. Callers pass 0 as the minimum for the server port, where 0 picks a free port, and 1
// for the database port.
bool parsePort(const QString &t, int minimum, int &portNumber)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok || v < minimum || v > 65535)
        return false;
    portNumber = v;
    return true;
}
} // namespace

QString ServerConfig::defaultSqlitePath()
{
    // Beside the executable, so every start from any folder finds the same demo database.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("dataserver.sqlite"));
}

QString ServerConfig::usage()
{
    return QStringLiteral(
        "Usage: standin-dataserver [--port N] [--host ADDR] [--db PATH] [--config FILE] [--threads N] "
        "[--port-file F] [--verbose]\n"
        "Serves the data server's REST calls (http://HOST:PORT/datasnap/rest/TSM/...).\n"
        "  --port N       TCP port, default 540; 0 picks a free port. Prints \"listening on PORT\".\n"
        "  --port-file F  also writes \"PORT PID\" to F once it listens.\n"
        "  --host ADDR    address to listen on, default 127.0.0.1 (0.0.0.0: every interface).\n"
        "  --db PATH      SQLite database file, created and seeded on first start;\n"
        "                 default dataserver.sqlite beside the executable.\n"
        "  --config FILE  INI with [Banco] Tipo=SQLite|PostgreSQL, Arquivo, Host, Porta, Nome,\n"
        "                 DonoUsuario, DonoSenha, ClienteUsuario, ClienteSenha; [Servidor] Porta, Versao,\n"
        "                 Threads and the limits below; [Senha] Adendos=7,3,11,5,13,2; [Cartao] "
        "Prefixo=636019;\n"
        "                 [Demo] Semear=Sim|Não. Command-line options win over the file.\n"
        "                 Limits ([Servidor]): Conexoes=256, PrazoPedido=30 s, EsperaLeitura=10 s,\n"
        "                 EsperaEscrita=10 s, PrazoResposta=60 s, Ocioso=5 s, PedidosPorConexao=100,\n"
        "                 MaxCabecalhos=100, TamanhoCabecalhos=64 KiB, TamanhoCorpo=64 MiB,\n"
        "                 MemoriaCorpos=256 MiB, TempoComando=30 s, TamanhoResposta=64 MiB,\n"
        "                 PrazoBanco=40 s.\n"
        "  --threads N    database workers (statements run at once), default 16.\n"
        "  --verbose      log each request's method and time.\n"
        "  --check        checks the SQLite database file (integrity_check), prints \"ok\" or its\n"
        "                 problems and ends: status 0 when ok.\n"
        "  --time-sql SQL --repeat N\n"
        "                 runs SQL N times on the database alone and prints the median time (benchmarks).\n"
        "  --help         this text.\n");
}

// Sets help and returns true at once when --help or -h is met; the caller then prints the usage
// instead of starting.
bool ServerConfig::parseArguments(const QStringList &args, QString &error, bool &help)
{
    help = false;
    QString portArg;
    QString dbArg;
    QString threadsArg;
    QString hostArg;
    QString repeatArg;
    bool verboseArg = false;
    QString configArg;
    // Starts at 1 because the first argument is the program itself.
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Consumes the following argument as the option's value, advancing i so it is not read as
        // an option. Fails when the option is last on the line.
        auto value = [&](QString &target) {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option %1 needs a value").arg(a);
                return false;
            }
            target = args.at(++i);
            return true;
        };
        // An unknown option placed before --help has already failed; options after it are never
        // examined.
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            help = true;
            return true;
        }
        if (a == QLatin1String("--port")) {
            if (!value(portArg))
                return false;
        } else if (a == QLatin1String("--port-file")) {
            // This option, together with --time-sql, --canned-reply and --canned-query, is written
            // straight into its member. loadIni never sets these, so the load order does not
            // matter for them.
            if (!value(portFile))
                return false;
        } else if (a == QLatin1String("--db")) {
            if (!value(dbArg))
                return false;
        } else if (a == QLatin1String("--config")) {
            if (!value(configArg))
                return false;
        } else if (a == QLatin1String("--threads")) {
            if (!value(threadsArg))
                return false;
        } else if (a == QLatin1String("--host")) {
            if (!value(hostArg))
                return false;
        } else if (a == QLatin1String("--time-sql")) {
            if (!value(timeSql))
                return false;
        } else if (a == QLatin1String("--repeat")) {
            if (!value(repeatArg))
                return false;
        } else if (a == QLatin1String("--verbose")) {
            verboseArg = true;
        } else if (a == QLatin1String("--http-floor")) {
            httpFloor = true;
        } else if (a == QLatin1String("--canned-reply")) {
            if (!value(cannedReplyFile))
                return false;
        } else if (a == QLatin1String("--canned-query")) {
            if (!value(cannedQuery))
                return false;
        } else if (a == QLatin1String("--check")) {
            check = true;
        } else {
            error = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
    }
    // The two canned options must come together or not at all.
    if (cannedReplyFile.isEmpty() != cannedQuery.isEmpty()) {
        error = QStringLiteral("--canned-reply and --canned-query go together");
        return false;
    }
    // The INI is loaded before any command-line value is applied, so the command line overrides
    // whatever the file set.
    if (!configArg.isEmpty() && !loadIni(configArg, error))
        return false;
    if (!portArg.isEmpty()) {
        int p = 0;
        if (!parsePort(portArg, 0, p)) {
            error = QStringLiteral("--port wants 0 to 65535, got %1").arg(portArg);
            return false;
        }
        port = static_cast<quint16>(p);
    }
    if (!dbArg.isEmpty()) {
        // --db also switches the backend to SQLite, even when the INI chose PostgreSQL.
        sqlitePath = dbArg;
        backend = Backend::Sqlite;
    }
    if (!threadsArg.isEmpty()) {
        bool ok = false;
        threads = threadsArg.toInt(&ok);
        if (!ok || threads < 1 || threads > 256) {
            error = QStringLiteral("--threads wants 1 to 256");
            return false;
        }
    }
    // The flag can only turn verbose on, never off.
    if (verboseArg)
        verbose = true;
    if (!hostArg.isEmpty())
        host = hostArg;
    if (!timeSql.isEmpty()) {
        bool ok = false;
        // With --time-sql and no --repeat, repeat becomes 20 and ok is never consulted. Given text
        // such as "abc" fails through ok, and "0" fails the lower bound. A --repeat without
        // --time-sql is never checked.
        repeat = repeatArg.isEmpty() ? 20 : repeatArg.toInt(&ok);
        if ((!repeatArg.isEmpty() && !ok) || repeat < 1) {
            error = QStringLiteral("--repeat wants a positive number");
            return false;
        }
    }
    // The default file beside the executable is used only when neither --db nor [Banco] Arquivo
    // set a path.
    if (sqlitePath.isEmpty())
        sqlitePath = defaultSqlitePath();
    if (passwordAddends.isEmpty())
        passwordAddends = PasswordAddends::defaults();
    return true;
}

bool ServerConfig::loadIni(const QString &path, QString &error)
{
    // A missing file is reported here; QSettings would otherwise read it as empty and fall back to
    // defaults without a word.
    if (!QFileInfo::exists(path)) {
        error = QStringLiteral("settings file %1 not found").arg(path);
        return false;
    }
    const QSettings ini(path, QSettings::IniFormat);
    // Tipo defaults to SQLite and is compared case-insensitively; postgres is accepted as another
    // spelling of postgresql.
    const QString type =
        iniText(ini, QStringLiteral("Banco/Tipo"), QStringLiteral("SQLite")).trimmed().toLower();
    if (type == QLatin1String("sqlite")) {
        backend = Backend::Sqlite;
    } else if (type == QLatin1String("postgresql") || type == QLatin1String("postgres")) {
        backend = Backend::Postgres;
    } else {
        error = QStringLiteral("[Banco] Tipo must be SQLite or PostgreSQL");
        return false;
    }
    const QString sqliteFile = iniText(ini, QStringLiteral("Banco/Arquivo")).trimmed();
    // A relative Arquivo is resolved against the INI file's folder, not the working directory.
    // Arquivo=data/x.sqlite in conf/server.ini becomes conf/data/x.sqlite.
    if (!sqliteFile.isEmpty())
        sqlitePath =
            QFileInfo(sqliteFile).isRelative() ? QFileInfo(path).dir().filePath(sqliteFile) : sqliteFile;
    // Passing the current value as the fallback keeps it whenever the key is absent.
    pgHost = iniText(ini, QStringLiteral("Banco/Host"), pgHost).trimmed();
    if (ini.contains(QStringLiteral("Banco/Porta")) &&
        !parsePort(iniText(ini, QStringLiteral("Banco/Porta")), 1, pgPort)) {
        error = QStringLiteral("[Banco] Porta is not a port number");
        return false;
    }
    pgDatabase = iniText(ini, QStringLiteral("Banco/Nome"), pgDatabase).trimmed();
    // When absent, the user names fall back to fixed names and the passwords to empty text.
    pgOwner.user = iniText(ini, QStringLiteral("Banco/DonoUsuario"), QStringLiteral("rz_dono")).trimmed();
    pgOwner.password = iniText(ini, QStringLiteral("Banco/DonoSenha"));
    pgClient.user =
        iniText(ini, QStringLiteral("Banco/ClienteUsuario"), QStringLiteral("rz_cliente")).trimmed();
    pgClient.password = iniText(ini, QStringLiteral("Banco/ClienteSenha"));

    // Checked with contains first, so an absent key keeps the current port rather than failing to
    // parse.
    if (ini.contains(QStringLiteral("Servidor/Porta"))) {
        int p = 0;
        if (!parsePort(iniText(ini, QStringLiteral("Servidor/Porta")), 0, p)) {
            error = QStringLiteral("[Servidor] Porta is not a port number");
            return false;
        }
        port = static_cast<quint16>(p);
    }
    version = iniText(ini, QStringLiteral("Servidor/Versao"), version);
    host = iniText(ini, QStringLiteral("Servidor/Endereco"), host).trimmed();
    if (ini.contains(QStringLiteral("Servidor/Threads"))) {
        bool ok = false;
        threads = iniText(ini, QStringLiteral("Servidor/Threads")).toInt(&ok);
        if (!ok || threads < 1 || threads > 256) {
            error = QStringLiteral("[Servidor] Threads wants 1 to 256");
            return false;
        }
    }
    // Each entry names an INI key, the int field it sets, and the inclusive bounds its value must
    // fall within.
    const struct
    {
        const char *key;
        int *target;
        int minimum;
        int maximum;
    } limits[] = {
        {"Servidor/Conexoes", &connections, 1, 100000},
        {"Servidor/PrazoPedido", &requestDeadline, 1, 3600},
        {"Servidor/EsperaLeitura", &readPause, 1, 3600},
        {"Servidor/EsperaEscrita", &writePause, 1, 3600},
        {"Servidor/PrazoResposta", &replyDeadline, 1, 3600},
        {"Servidor/Ocioso", &idle, 1, 3600},
        {"Servidor/PedidosPorConexao", &requestsPerConnection, 1, 100000},
        {"Servidor/MaxCabecalhos", &maxHeaderLines, 1, 10000},
        {"Servidor/TamanhoCabecalhos", &headerSize, 1, 1024},
        {"Servidor/TamanhoCorpo", &bodySize, 1, 1024},
        {"Servidor/MemoriaCorpos", &bodyMemory, 1, 65536},
        {"Servidor/TempoComando", &statementTime, 1, 86400},
        {"Servidor/PrazoBanco", &databaseDeadline, 1, 55},
        {"Servidor/TamanhoResposta", &replySize, 1, 1024},
    };
    // Absent keys are skipped. The first value that is not an integer within bounds stops the
    // load, leaving fields from earlier entries already written.
    for (const auto &l : limits) {
        const QString key = QLatin1String(l.key);
        if (!ini.contains(key))
            continue;
        bool ok = false;
        const int v = iniText(ini, key).trimmed().toInt(&ok);
        if (!ok || v < l.minimum || v > l.maximum) {
            // Splits the key at its slash, so a bad Conexoes reads "[Servidor] Conexoes wants 1 to
            // 100000".
            error = QStringLiteral("[%1] %2 wants %3 to %4")
                        .arg(key.section(QLatin1Char('/'), 0, 0), key.section(QLatin1Char('/'), 1),
                             QString::number(l.minimum), QString::number(l.maximum));
            return false;
        }
        *l.target = v;
    }
    // PasswordAddends::parse decides validity; the addends are replaced only when the whole list
    // parses.
    if (ini.contains(QStringLiteral("Senha/Adendos"))) {
        QList<int> parsed;
        if (!PasswordAddends::parse(iniText(ini, QStringLiteral("Senha/Adendos")), parsed)) {
            error = QStringLiteral("[Senha] Adendos wants numbers 1 to 255 separated by commas");
            return false;
        }
        passwordAddends = parsed;
    }
    if (ini.contains(QStringLiteral("Cartao/Prefixo"))) {
        const QString prefix = iniText(ini, QStringLiteral("Cartao/Prefixo")).trimmed();
        // Exactly six ASCII digits, anchored at both ends; the pattern is compiled once and shared
        // across calls.
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        if (!sixDigits.match(prefix).hasMatch()) {
            error = QStringLiteral("[Cartao] Prefixo wants six digits");
            return false;
        }
        cardPrefix = prefix;
    }
    // Seeding defaults to on. Only Não or Nao, in any case, turns it off, so values such as "no"
    // or "0" still seed.
    const QString seedText = iniText(ini, QStringLiteral("Demo/Semear"), QStringLiteral("Sim")).trimmed();
    seedDemo = seedText.compare(QStringLiteral("Não"), Qt::CaseInsensitive) != 0 &&
               seedText.compare(QStringLiteral("Nao"), Qt::CaseInsensitive) != 0;
    return true;
}
