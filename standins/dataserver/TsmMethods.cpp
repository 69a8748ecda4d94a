#include "standins/dataserver/TsmMethods.h"

#include "common/uFuncoes.h"
#include "standins/dataserver/DataSetListWriter.h"
#include "standins/dataserver/JsonParameter.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <utility>

namespace {

// The server class's method table; those not below in chama() answer that they are not provided.
const QStringList &metodosDaTabela()
{
    static const QStringList nomes = {QStringLiteral("DSServerModuleCreate"),
                                      QStringLiteral("DSServerModuleDestroy"),
                                      QStringLiteral("XML"),
                                      QStringLiteral("EchoString"),
                                      QStringLiteral("ReverseString"),
                                      QStringLiteral("Salvar"),
                                      QStringLiteral("Atualizar"),
                                      QStringLiteral("Excluir"),
                                      QStringLiteral("Pesquisar"),
                                      QStringLiteral("Pesquisar_Cache"),
                                      QStringLiteral("Busca_Objeto"),
                                      QStringLiteral("Busca_Objeto_Cache"),
                                      QStringLiteral("Letra_Maiscula"),
                                      QStringLiteral("Commandos_SQLs"),
                                      QStringLiteral("Comandos_SQL_Lista_Objetos"),
                                      QStringLiteral("Salvar_Foto"),
                                      QStringLiteral("Retorna_DataSets"),
                                      QStringLiteral("Retorna_DataSets_Cache"),
                                      QStringLiteral("DownloadFile"),
                                      QStringLiteral("DownloadFile_Cache"),
                                      QStringLiteral("UploadFile"),
                                      QStringLiteral("Salvar_Documento"),
                                      QStringLiteral("Repara_Sequencia"),
                                      QStringLiteral("Salvar_DML"),
                                      QStringLiteral("Download_QualquerArquivo"),
                                      QStringLiteral("Download_QualquerArquivo_Cache"),
                                      QStringLiteral("Download_File_JSON"),
                                      QStringLiteral("pUploadFileJSON"),
                                      QStringLiteral("Versao"),
                                      QStringLiteral("Exec_Autoriza_Solavi")};
    return nomes;
}

// The database away, full or lost during a commit: a text of our own with a reference, the driver's text
// (host and port included) with the same reference in the server's log only.
RestReply falhaDoBanco(const QString &metodo, const DatabaseError &e)
{
    using Tipo = DatabaseError::Tipo;
    if (e.tipo() == Tipo::Comando)
        return RestReply::erro(e.mensagem());
    // Random start, so that the references of several servers (and of a restarted one) do not meet.
    static std::atomic<quint32> proxima{QRandomGenerator::system()->bounded(10000000u, 90000000u)};
    const quint32 referencia = proxima++;
    std::fprintf(stderr, "%s standin-dataserver: referência %u, %s: %s\n",
                 QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8().constData(), referencia,
                 metodo.toUtf8().constData(), e.mensagem().toUtf8().constData());
    std::fflush(stderr);
    const bool autorizacao = metodo == QLatin1String("Exec_Autoriza_Solavi");
    QString texto;
    switch (e.tipo()) {
    case Tipo::SemEspaco:
        texto = autorizacao
                    ? QStringLiteral("Não foi possível gravar a autorização: o banco de dados está sem "
                                     "espaço.")
                    : QStringLiteral("Não foi possível concluir: o banco de dados está sem espaço.");
        break;
    case Tipo::Incerto:
        texto = autorizacao ? QStringLiteral("O banco de dados não confirmou a gravação da autorização; ela "
                                             "pode ter sido registrada. Confira no Relatório Autorizações "
                                             "antes de repetir.")
                            : QStringLiteral("O banco de dados não confirmou a gravação; ela pode ter sido "
                                             "registrada. Confira antes de repetir.");
        break;
    default:
        texto = QStringLiteral("Banco de dados indisponível; tente novamente em instantes.");
        break;
    }
    return RestReply::erro(texto + QStringLiteral(" (referência %1)").arg(referencia));
}

bool soDigitos(const QString &s)
{
    if (s.isEmpty())
        return false;
    return std::all_of(s.cbegin(), s.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString oitoDigitos(const QString &codigo)
{
    const QString t = codigo.trimmed();
    return t.size() >= 8 ? t.right(8) : PreencheEsquerda(t, 8, QLatin1Char('0'));
}

} // namespace

RestReply RestReply::resultado(const QJsonValue &valor)
{
    RestReply r;
    r.status = 200;
    QJsonObject o;
    o.insert(QStringLiteral("result"), QJsonArray{valor});
    r.corpo = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

RestReply RestReply::erro(const QString &mensagem, int status)
{
    RestReply r;
    r.status = status;
    QJsonObject o;
    o.insert(QStringLiteral("error"), mensagem);
    r.corpo = QJsonDocument(o).toJson(QJsonDocument::Compact);
    return r;
}

TsmMethods::TsmMethods(Database &banco, ServerConfig config) : m_banco(banco), m_config(std::move(config)) {}

QString TsmMethods::nomeServidor(const QString &verbo, const QString &metodo)
{
    if (metodo.size() >= 2 && metodo.startsWith(QLatin1Char('"')) && metodo.endsWith(QLatin1Char('"')))
        return metodo.mid(1, metodo.size() - 2);
    if (verbo == QLatin1String("POST"))
        return QStringLiteral("update") + metodo;
    if (verbo == QLatin1String("PUT"))
        return QStringLiteral("accept") + metodo;
    if (verbo == QLatin1String("DELETE"))
        return QStringLiteral("cancel") + metodo;
    return metodo;
}

RestReply TsmMethods::chama(const QString &verbo, const QString &metodo, const QStringList &parametros,
                            QByteArray corpo)
{
    const QString nome = nomeServidor(verbo, metodo);
    // The request's deadline; whatever the statement left behind (an open transaction) ends with it.
    const Database::Pedido pedido(m_banco);
    auto parametro = [&](int i) { return i < parametros.size() ? parametros.at(i) : QString(); };
    // A JSON parameter travels in the body; without a body, in the URL.
    auto parametroJson = [&] {
        return corpo.isEmpty() && !parametros.isEmpty() ? parametros.first().toUtf8() : std::move(corpo);
    };
    try {
        if (nome == QLatin1String("Pesquisar"))
            return pesquisar(parametros);
        if (nome == QLatin1String("Commandos_SQLs"))
            return commandosSqls(parametroJson());
        if (nome == QLatin1String("Salvar"))
            return salva(parametroJson(), false);
        if (nome == QLatin1String("Atualizar"))
            return salva(parametroJson(), true);
        if (nome == QLatin1String("Versao"))
            return RestReply::resultado(m_config.versao);
        if (nome == QLatin1String("EchoString"))
            return RestReply::resultado(parametro(0));
        if (nome == QLatin1String("ReverseString")) {
            QString s = parametro(0);
            std::reverse(s.begin(), s.end());
            return RestReply::resultado(s);
        }
        if (nome == QLatin1String("Exec_Autoriza_Solavi"))
            return RestReply::resultado(
                autoriza(parametro(0), parametro(1), parametro(2), parametro(3), parametro(4), parametro(5)));
        if (metodosDaTabela().contains(nome))
            return RestReply::erro(
                QStringLiteral("O método TSM.%1 não é fornecido por este servidor").arg(nome));
        return RestReply::erro(QStringLiteral("Método TSM.%1 não encontrado").arg(nome));
    } catch (const DatabaseError &e) {
        return falhaDoBanco(nome, e);
    } catch (const std::exception &e) {
        return RestReply::erro(QString::fromUtf8(e.what()));
    }
}

RestReply TsmMethods::pesquisar(const QStringList &parametros)
{
    if (parametros.isEmpty() || parametros.first().trimmed().isEmpty())
        return RestReply::erro(QStringLiteral("Consulta vazia"));
    // The client sends "@" wherever the query means "%".
    QString sql = parametros.first();
    sql.replace(QLatin1Char('@'), QLatin1Char('%'));
    return RestReply::resultado(
        DataSetListWriter::escreve(m_banco.consultaBinaria(sql, QStringLiteral("Consulta"))));
}

RestReply TsmMethods::commandosSqls(QByteArray corpo)
{
    QString comando;
    {
        JsonParameter parametro;
        parametro.parse(corpo);
        const JsonParameter::Value v = parametro.member("COMANDO");
        if (v.type == JsonParameter::Value::Type::String)
            comando = v.toText();
    }
    // The statement's text is all that is needed from here on: the body's memory goes back first.
    corpo = QByteArray();
    if (std::all_of(comando.cbegin(), comando.cend(), [](QChar c) { return c.isSpace(); }))
        return RestReply::erro(
            QStringLiteral("Comando não informado: esperado um objeto JSON com \"COMANDO\""));
    // SQLite takes a statement as UTF-16 and counts those bytes against its largest value: a longer one
    // would fail with no clear reason.
    const qint64 maximo = qMin<qint64>(qint64(m_config.tamanhoResposta) << 20, 1000000000);
    if (m_banco.backend() == ServerConfig::Backend::Sqlite && qint64(comando.size()) * 2 > maximo)
        return RestReply::erro(
            QStringLiteral("Comando grande demais: o banco de dados aceita até %1 MiB de texto "
                           "(%2 caracteres)")
                .arg(maximo >> 20)
                .arg(maximo / 2));
    const int linhas = m_banco.comando(comando);
    return RestReply::resultado(QStringLiteral("OK - %1 registro(s) afetado(s)").arg(qMax(linhas, 0)));
}

RestReply TsmMethods::salva(QByteArray corpo, bool atualiza)
{
    JsonParameter parametro;
    parametro.parse(corpo);
    const JsonParameter::Value tipoJson = parametro.member("type");
    const QString tipo = tipoJson.type == JsonParameter::Value::Type::String ? tipoJson.toText() : QString();
    const QString classe = tipo.section(QLatin1Char('.'), -1);
    auto texto = [&](const char *campo) { return parametro.field(campo).toText(); };

    QString tabela;
    QString colunaCodigo;
    QString colunaNome;
    QVariantList chave; // LOJA, code
    QVariantList resto; // the other columns, in the order of colunasResto
    QStringList colunasResto;
    const QString loja = texto("FLoja").trimmed();
    if (classe == QLatin1String("TCad_Profiss")) {
        tabela = QStringLiteral("CS_MEDICOS");
        colunaCodigo = QStringLiteral("CD_MEDICO");
        const JsonParameter::Value cod = parametro.field("FCd_Medico");
        qint32 codigo = 0;
        if (!cod.toInt32(codigo) &&
            !(cod.type == JsonParameter::Value::Type::String && InteiroDecimal(cod.toText(), codigo)))
            return RestReply::erro(QStringLiteral("FCd_Medico deve ser um número inteiro"));
        chave = {loja, codigo};
        colunasResto = {QStringLiteral("NM_MEDICO"), QStringLiteral("CRM")};
        resto = {texto("FNm_Medico"), texto("FCRM")};
    } else if (classe == QLatin1String("TCad_Proced")) {
        tabela = QStringLiteral("CS_PROCEDIMENTOS");
        colunaCodigo = QStringLiteral("CD_PROCEDIMENTO");
        const QString codigo = texto("FCd_Procedimento").trimmed();
        if (codigo.isEmpty() || codigo.size() > 8)
            return RestReply::erro(QStringLiteral("FCd_Procedimento deve ter de 1 a 8 caracteres"));
        chave = {loja, codigo};
        colunasResto = {QStringLiteral("NM_PROCEDIMENTO")};
        resto = {texto("FNm_Procedimento")};
    } else {
        return RestReply::erro(QStringLiteral("Classe não suportada: %1")
                                   .arg(tipo.isEmpty() ? QStringLiteral("(sem tipo)") : tipo));
    }
    if (loja.isEmpty() || loja.size() > 6)
        return RestReply::erro(QStringLiteral("FLoja deve ter de 1 a 6 caracteres"));

    const QString insert =
        QStringLiteral("insert into %1 (LOJA, %2, %3) values (?, ?, %4)")
            .arg(tabela, colunaCodigo, colunasResto.join(QStringLiteral(", ")),
                 QStringList(colunasResto.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    // One transaction: the answer is given once the COMMIT succeeded.
    RestReply resposta;
    m_banco.transacao([&] {
        if (atualiza) {
            QStringList sets;
            for (const QString &c : colunasResto)
                sets << c + QStringLiteral(" = ?");
            QSqlQuery q = m_banco.executa(QStringLiteral("update %1 set %2 where LOJA = ? and %3 = ?")
                                              .arg(tabela, sets.join(QStringLiteral(", ")), colunaCodigo),
                                          resto + chave);
            if (q.numRowsAffected() > 0) {
                resposta = RestReply::resultado(QStringLiteral("Registro alterado com sucesso."));
                return;
            }
            // Older clients' import sent new rows through Atualizar: an absent key is inserted.
        } else {
            // A new row never replaces one that exists: two operators adding the same code at once.
            QSqlQuery q = m_banco.executa(
                QStringLiteral("select count(*) from %1 where LOJA = ? and %2 = ?").arg(tabela, colunaCodigo),
                chave);
            if (q.next() && q.value(0).toLongLong() > 0) {
                resposta = RestReply::erro(QStringLiteral("Registro já cadastrado: %1 %2 %3 na loja %4.")
                                               .arg(tabela, colunaCodigo, chave.at(1).toString(), loja));
                return;
            }
        }
        m_banco.executa(insert, chave + resto);
        resposta = RestReply::resultado(QStringLiteral("Registro incluído com sucesso."));
    });
    return resposta;
}

QString TsmMethods::autoriza(const QString &codFor, const QString &usuario, const QString &cartao,
                             const QString &valor, const QString &parcela, const QString &msg)
{
    Q_UNUSED(parcela)
    const QString loja = codFor.trimmed();
    if (loja.isEmpty())
        return QStringLiteral("ESTABELECIMENTO NAO INFORMADO");
    {
        QSqlQuery q = m_banco.executa(QStringLiteral("select STATUS from LOJAS where CODIGO = ?"), {loja});
        if (!q.next())
            return QStringLiteral("ESTABELECIMENTO INEXISTENTE");
        if (q.value(0).toString().trimmed() != QLatin1String("1"))
            return QStringLiteral("ESTABELECIMENTO INATIVO");
    }
    qint32 operador = 0;
    if (!InteiroDecimal(usuario, operador))
        return QStringLiteral("OPERADOR NAO AUTORIZADO");
    {
        QSqlQuery q =
            m_banco.executa(QStringLiteral("select STATUS from USUARIOS where CODIGO = ?"), {operador});
        if (!q.next() || q.value(0).toString().trimmed() == QLatin1String("1"))
            return QStringLiteral("OPERADOR NAO AUTORIZADO");
    }

    // The card: a holder's 16 digits starting with the issuer prefix, or a dependent's 14.
    const QString numero = cartao.trimmed();
    if (!soDigitos(numero))
        return QStringLiteral("CARTAO INVALIDO");
    QString franquia;
    QString codigo;
    QString viaDv;
    int dependente = 0;
    if (numero.size() == 16 && numero.startsWith(m_config.prefixoCartao)) {
        franquia = numero.mid(6, 2);
        codigo = numero.mid(9, 6);
        const QString via = numero.mid(8, 1);
        const QString dv = numero.mid(15, 1);
        QSqlQuery q = m_banco.executa(QStringLiteral("select STATUS from MC_CARTOES where C_FRANQUIA = ? and "
                                                     "C_CODIGO = ? and C_VIA = ? and C_DV = ?"),
                                      {franquia, codigo, via, dv});
        if (!q.next())
            return QStringLiteral("CARTAO INEXISTENTE");
        if (q.value(0).toString().trimmed() != QLatin1String("1"))
            return QStringLiteral("CARTAO BLOQUEADO");
        viaDv = via + dv;
    } else if (numero.size() == 14) {
        franquia = numero.left(2);
        codigo = numero.mid(2, 6);
        dependente = numero.mid(8, 6).toInt();
        QSqlQuery q =
            m_banco.executa(QStringLiteral("select NOME from DEPENDENTES where CD_DEPENDENTE = ? and "
                                           "C_FRANQUIA = ? and C_CODIGO = ?"),
                            {dependente, franquia, codigo});
        if (dependente <= 0 || !q.next())
            return QStringLiteral("CARTAO INEXISTENTE");
        // A dependent uses the card while the holder has an active one.
        QSqlQuery t =
            m_banco.executa(QStringLiteral("select C_VIA, C_DV from MC_CARTOES where C_FRANQUIA = ? and "
                                           "C_CODIGO = ? and STATUS = '1' order by C_VIA desc"),
                            {franquia, codigo});
        if (!t.next())
            return QStringLiteral("CARTAO BLOQUEADO");
        viaDv = t.value(0).toString() + t.value(1).toString();
    } else {
        return QStringLiteral("CARTAO INVALIDO");
    }

    if (valor == QLatin1String("-88"))
        return QStringLiteral("00");
    if (valor != QLatin1String("0"))
        return QStringLiteral("OPERACAO INVALIDA");

    // 15 blanks | procedure 8 | professional 8 | dependent 8 | phone 11
    if (msg.size() != 54 || msg.left(15) != QString(15, QLatin1Char(' ')) || msg.at(15) != QLatin1Char('|') ||
        msg.at(24) != QLatin1Char('|') || msg.at(33) != QLatin1Char('|') || msg.at(42) != QLatin1Char('|'))
        return QStringLiteral("MENSAGEM INVALIDA");
    const QString procedimento = msg.mid(16, 8);
    const QString medico = msg.mid(25, 8);
    const QString depMsg = msg.mid(34, 8);
    const QString fone = msg.mid(43, 11);
    if (!soDigitos(procedimento) || !soDigitos(medico) || !soDigitos(depMsg))
        return QStringLiteral("MENSAGEM INVALIDA");
    if (depMsg.toInt() != dependente)
        return QStringLiteral("DEPENDENTE NAO CONFERE");

    QString codigoProcedimento;
    {
        QSqlQuery q = m_banco.executa(
            QStringLiteral("select CD_PROCEDIMENTO from CS_PROCEDIMENTOS where LOJA = ?"), {loja});
        while (q.next()) {
            const QString c = q.value(0).toString();
            if (oitoDigitos(c) == procedimento) {
                codigoProcedimento = c;
                break;
            }
        }
    }
    if (codigoProcedimento.isEmpty())
        return QStringLiteral("PROCEDIMENTO NAO CADASTRADO");

    const int codigoMedico = medico.toInt();
    {
        QSqlQuery q =
            m_banco.executa(QStringLiteral("select CD_MEDICO from CS_MEDICOS where LOJA = ?"), {loja});
        bool algum = false;
        bool achou = false;
        while (q.next()) {
            algum = true;
            achou = achou || q.value(0).toInt() == codigoMedico;
        }
        // "00000000" stands for no professional, allowed only where the supplier has none.
        if (algum ? !achou : codigoMedico != 0)
            return QStringLiteral("PROFISSIONAL NAO CADASTRADO");
    }

    const QString digitosFone = fone.trimmed();
    if (dependente == 0) {
        if (!soDigitos(digitosFone) || (digitosFone.size() != 10 && digitosFone.size() != 11) ||
            fone.left(digitosFone.size()) != digitosFone)
            return QStringLiteral("CELULAR INVALIDO");
    } else if (!digitosFone.isEmpty() && !soDigitos(digitosFone)) {
        return QStringLiteral("CELULAR INVALIDO");
    }

    const QDateTime agora = QDateTime::currentDateTime();
    const int autorizacao = m_banco.insereAutorizacao(
        {loja, agora.date(), agora.time().toString(QStringLiteral("HH:mm")), franquia, viaDv, codigo,
         codigoProcedimento, dependente, codigoMedico, QStringLiteral("1"), operador,
         digitosFone.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(digitosFone)});
    return QStringLiteral("00;%1;AUTORIZADO").arg(autorizacao);
}
