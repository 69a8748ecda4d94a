#include "standins/dataserver/ServerConfig.h"

#include "common/PasswordAddends.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace {
QString texto(const QSettings &ini, const QString &chave, const QString &padrao = QString())
{
    const QVariant valor = ini.value(chave);
    if (!valor.isValid())
        return padrao;
    if (valor.typeId() == QMetaType::QStringList)
        return valor.toStringList().join(QLatin1Char(','));
    return valor.toString();
}

bool lePorta(const QString &t, int minimo, int &porta)
{
    bool ok = false;
    const int v = t.trimmed().toInt(&ok);
    if (!ok || v < minimo || v > 65535)
        return false;
    porta = v;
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
        "[--verbose]\n"
        "Serves the data server's REST calls (http://HOST:PORT/datasnap/rest/TSM/...).\n"
        "  --port N       TCP port, default 540; 0 picks a free port. Prints \"listening on PORT\".\n"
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

bool ServerConfig::parseArguments(const QStringList &args, QString &erro, bool &ajuda)
{
    ajuda = false;
    QString portaArg;
    QString dbArg;
    QString threadsArg;
    QString hostArg;
    QString repeatArg;
    bool verboseArg = false;
    QString configArg;
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        auto valor = [&](QString &destino) {
            if (i + 1 >= args.size()) {
                erro = QStringLiteral("option %1 needs a value").arg(a);
                return false;
            }
            destino = args.at(++i);
            return true;
        };
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            ajuda = true;
            return true;
        }
        if (a == QLatin1String("--port")) {
            if (!valor(portaArg))
                return false;
        } else if (a == QLatin1String("--db")) {
            if (!valor(dbArg))
                return false;
        } else if (a == QLatin1String("--config")) {
            if (!valor(configArg))
                return false;
        } else if (a == QLatin1String("--threads")) {
            if (!valor(threadsArg))
                return false;
        } else if (a == QLatin1String("--host")) {
            if (!valor(hostArg))
                return false;
        } else if (a == QLatin1String("--time-sql")) {
            if (!valor(medirSql))
                return false;
        } else if (a == QLatin1String("--repeat")) {
            if (!valor(repeatArg))
                return false;
        } else if (a == QLatin1String("--verbose")) {
            verboseArg = true;
        } else if (a == QLatin1String("--check")) {
            verificar = true;
        } else {
            erro = QStringLiteral("unknown option %1").arg(a);
            return false;
        }
    }
    if (!configArg.isEmpty() && !loadIni(configArg, erro))
        return false;
    if (!portaArg.isEmpty()) {
        int p = 0;
        if (!lePorta(portaArg, 0, p)) {
            erro = QStringLiteral("--port wants 0 to 65535, got %1").arg(portaArg);
            return false;
        }
        port = static_cast<quint16>(p);
    }
    if (!dbArg.isEmpty()) {
        sqlitePath = dbArg;
        backend = Backend::Sqlite;
    }
    if (!threadsArg.isEmpty()) {
        bool ok = false;
        threads = threadsArg.toInt(&ok);
        if (!ok || threads < 1 || threads > 256) {
            erro = QStringLiteral("--threads wants 1 to 256");
            return false;
        }
    }
    if (verboseArg)
        verbose = true;
    if (!hostArg.isEmpty())
        host = hostArg;
    if (!medirSql.isEmpty()) {
        bool ok = false;
        repeticoes = repeatArg.isEmpty() ? 20 : repeatArg.toInt(&ok);
        if ((!repeatArg.isEmpty() && !ok) || repeticoes < 1) {
            erro = QStringLiteral("--repeat wants a positive number");
            return false;
        }
    }
    if (sqlitePath.isEmpty())
        sqlitePath = defaultSqlitePath();
    if (adendosSenha.isEmpty())
        adendosSenha = PasswordAddends::defaults();
    return true;
}

bool ServerConfig::loadIni(const QString &path, QString &erro)
{
    if (!QFileInfo::exists(path)) {
        erro = QStringLiteral("settings file %1 not found").arg(path);
        return false;
    }
    const QSettings ini(path, QSettings::IniFormat);
    const QString tipo =
        texto(ini, QStringLiteral("Banco/Tipo"), QStringLiteral("SQLite")).trimmed().toLower();
    if (tipo == QLatin1String("sqlite")) {
        backend = Backend::Sqlite;
    } else if (tipo == QLatin1String("postgresql") || tipo == QLatin1String("postgres")) {
        backend = Backend::Postgres;
    } else {
        erro = QStringLiteral("[Banco] Tipo must be SQLite or PostgreSQL");
        return false;
    }
    const QString arquivo = texto(ini, QStringLiteral("Banco/Arquivo")).trimmed();
    if (!arquivo.isEmpty())
        sqlitePath = QFileInfo(arquivo).isRelative() ? QFileInfo(path).dir().filePath(arquivo) : arquivo;
    pgHost = texto(ini, QStringLiteral("Banco/Host"), pgHost).trimmed();
    if (ini.contains(QStringLiteral("Banco/Porta")) &&
        !lePorta(texto(ini, QStringLiteral("Banco/Porta")), 1, pgPort)) {
        erro = QStringLiteral("[Banco] Porta is not a port number");
        return false;
    }
    pgBanco = texto(ini, QStringLiteral("Banco/Nome"), pgBanco).trimmed();
    pgDono.usuario = texto(ini, QStringLiteral("Banco/DonoUsuario"), QStringLiteral("rz_dono")).trimmed();
    pgDono.senha = texto(ini, QStringLiteral("Banco/DonoSenha"));
    pgCliente.usuario =
        texto(ini, QStringLiteral("Banco/ClienteUsuario"), QStringLiteral("rz_cliente")).trimmed();
    pgCliente.senha = texto(ini, QStringLiteral("Banco/ClienteSenha"));

    if (ini.contains(QStringLiteral("Servidor/Porta"))) {
        int p = 0;
        if (!lePorta(texto(ini, QStringLiteral("Servidor/Porta")), 0, p)) {
            erro = QStringLiteral("[Servidor] Porta is not a port number");
            return false;
        }
        port = static_cast<quint16>(p);
    }
    versao = texto(ini, QStringLiteral("Servidor/Versao"), versao);
    host = texto(ini, QStringLiteral("Servidor/Endereco"), host).trimmed();
    if (ini.contains(QStringLiteral("Servidor/Threads"))) {
        bool ok = false;
        threads = texto(ini, QStringLiteral("Servidor/Threads")).toInt(&ok);
        if (!ok || threads < 1 || threads > 256) {
            erro = QStringLiteral("[Servidor] Threads wants 1 to 256");
            return false;
        }
    }
    const struct
    {
        const char *chave;
        int *destino;
        int minimo;
        int maximo;
    } limites[] = {
        {"Servidor/Conexoes", &conexoes, 1, 100000},
        {"Servidor/PrazoPedido", &prazoPedido, 1, 3600},
        {"Servidor/EsperaLeitura", &esperaLeitura, 1, 3600},
        {"Servidor/EsperaEscrita", &esperaEscrita, 1, 3600},
        {"Servidor/PrazoResposta", &prazoResposta, 1, 3600},
        {"Servidor/Ocioso", &ocioso, 1, 3600},
        {"Servidor/PedidosPorConexao", &pedidosPorConexao, 1, 100000},
        {"Servidor/MaxCabecalhos", &maxCabecalhos, 1, 10000},
        {"Servidor/TamanhoCabecalhos", &tamanhoCabecalhos, 1, 1024},
        {"Servidor/TamanhoCorpo", &tamanhoCorpo, 1, 1024},
        {"Servidor/MemoriaCorpos", &memoriaCorpos, 1, 65536},
        {"Servidor/TempoComando", &tempoComando, 1, 86400},
        {"Servidor/PrazoBanco", &prazoBanco, 1, 55},
        {"Servidor/TamanhoResposta", &tamanhoResposta, 1, 1024},
    };
    for (const auto &l : limites) {
        const QString chave = QLatin1String(l.chave);
        if (!ini.contains(chave))
            continue;
        bool ok = false;
        const int v = texto(ini, chave).trimmed().toInt(&ok);
        if (!ok || v < l.minimo || v > l.maximo) {
            erro = QStringLiteral("[%1] %2 wants %3 to %4")
                       .arg(chave.section(QLatin1Char('/'), 0, 0), chave.section(QLatin1Char('/'), 1),
                            QString::number(l.minimo), QString::number(l.maximo));
            return false;
        }
        *l.destino = v;
    }
    if (ini.contains(QStringLiteral("Senha/Adendos"))) {
        QList<int> lidos;
        if (!PasswordAddends::parse(texto(ini, QStringLiteral("Senha/Adendos")), lidos)) {
            erro = QStringLiteral("[Senha] Adendos wants numbers 1 to 255 separated by commas");
            return false;
        }
        adendosSenha = lidos;
    }
    if (ini.contains(QStringLiteral("Cartao/Prefixo"))) {
        const QString prefixo = texto(ini, QStringLiteral("Cartao/Prefixo")).trimmed();
        static const QRegularExpression seisDigitos(QStringLiteral("^[0-9]{6}$"));
        if (!seisDigitos.match(prefixo).hasMatch()) {
            erro = QStringLiteral("[Cartao] Prefixo wants six digits");
            return false;
        }
        prefixoCartao = prefixo;
    }
    const QString semear = texto(ini, QStringLiteral("Demo/Semear"), QStringLiteral("Sim")).trimmed();
    seedDemo = semear.compare(QStringLiteral("Não"), Qt::CaseInsensitive) != 0 &&
               semear.compare(QStringLiteral("Nao"), Qt::CaseInsensitive) != 0;
    return true;
}
