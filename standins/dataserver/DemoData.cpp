#include "standins/dataserver/DemoData.h"

#include "common/uFuncoes.h"
#include "standins/dataserver/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

void insere(QSqlDatabase &db, const QString &sql, const QList<QVariantList> &linhas)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text());
    for (const QVariantList &linha : linhas) {
        for (int i = 0; i < linha.size(); ++i)
            q.bindValue(i, linha.at(i));
        if (!q.exec())
            throw DatabaseError(q.lastError().text());
    }
}

QString senha(const QString &typed)
{
    return CodificaSenha(PreencheDireita(MaiusculasAscii(typed), 6, QLatin1Char(' ')), 6);
}

} // namespace

namespace DemoData {

QChar digitoLuhn(const QString &digitos)
{
    int soma = 0;
    bool dobra = true; // the digit left of the check digit is doubled
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        int d = digitos.at(i).digitValue();
        if (dobra) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        soma += d;
        dobra = !dobra;
    }
    return QChar(u'0' + (10 - soma % 10) % 10);
}

QString cartaoTitular(const QString &prefixo, const QString &franquia, const QString &via,
                      const QString &codigo)
{
    const QString corpo = prefixo + franquia + via + codigo;
    return corpo + digitoLuhn(corpo);
}

void semeia(QSqlDatabase &db, const QString &prefixo, const QDate &hoje)
{
    const QString todos = QString(120, QLatin1Char('X'));
    QString semCadastro = QString(40, QLatin1Char('X'));
    semCadastro[1] = QLatin1Char('N');
    semCadastro[2] = QLatin1Char('N');

    insere(
        db,
        QStringLiteral("insert into LOJAS (CODIGO, FANTASIA, NOME, STATUS, CIDADE) values (?, ?, ?, ?, ?)"),
        {{QStringLiteral("12"), QStringLiteral("CLINICA SAO LUCAS"), QStringLiteral("Clínica São Lucas Ltda"),
          QStringLiteral("1"), QStringLiteral("CURITIBA")},
         {QStringLiteral("15"), QStringLiteral("LABORATORIO VIDA"), QStringLiteral("Laboratório Vida S/A"),
          QStringLiteral("1"), QStringLiteral("LONDRINA")},
         {QStringLiteral("20"), QStringLiteral("ODONTO SORRISO"), QStringLiteral("Odonto Sorriso Ltda"),
          QStringLiteral("0"), QStringLiteral("MARINGA")}});

    insere(db,
           QStringLiteral(
               "insert into USUARIOS (CODIGO, SENHA, USENHA, NOME, ACESSOS_AUTO, STATUS, FORNECEDORES) "
               "values (?, ?, ?, ?, ?, ?, ?)"),
           {{7, senha(QStringLiteral("ana123")), QVariant(QMetaType(QMetaType::QString)),
             QStringLiteral("ANA PAULA SOUZA"), todos, QStringLiteral("0"), QStringLiteral("12,15,20")},
            {8, senha(QStringLiteral("bruno")), senha(QStringLiteral("velha")), QStringLiteral("BRUNO LIMA"),
             semCadastro, QStringLiteral("0"), QStringLiteral("12")},
            {9, senha(QStringLiteral("carlos")), QVariant(QMetaType(QMetaType::QString)),
             QStringLiteral("CARLOS MENDES"), todos, QStringLiteral("1"), QStringLiteral("12")},
            {1234, senha(QStringLiteral("diana")), QVariant(QMetaType(QMetaType::QString)),
             QStringLiteral("DIANA ROCHA"), todos, QStringLiteral("0"), QStringLiteral("15")}});

    struct Cartao
    {
        const char *franquia, *via, *codigo, *nome, *status, *cpf, *celular;
    };
    const Cartao cartoes[] = {
        {"91", "1", "000123", "MARIA DA SILVA", "1", "52998224725", "41998765432"},
        {"91", "1", "000456", "JOSE PEREIRA", "2", "11144477735", "4133334444"},
        {"92", "2", "000789", "ANTONIA SANTOS", "1", "39053344705", "11987654321"},
    };
    QList<QVariantList> linhas;
    for (const Cartao &c : cartoes) {
        const QString numero =
            cartaoTitular(prefixo, QLatin1String(c.franquia), QLatin1String(c.via), QLatin1String(c.codigo));
        linhas.append({QLatin1String(c.franquia), QLatin1String(c.codigo), QLatin1String(c.via),
                       QString(numero.back()), QLatin1String(c.nome), QLatin1String(c.status),
                       QLatin1String(c.cpf), QLatin1String(c.celular)});
    }
    insere(db,
           QStringLiteral("insert into MC_CARTOES (C_FRANQUIA, C_CODIGO, C_VIA, C_DV, NOME, STATUS, CPF, "
                          "CEL_PESSOAL) values (?, ?, ?, ?, ?, ?, ?, ?)"),
           linhas);

    insere(db,
           QStringLiteral(
               "insert into DEPENDENTES (C_FRANQUIA, C_CODIGO, CD_DEPENDENTE, NOME) values (?, ?, ?, ?)"),
           {{QStringLiteral("91"), QStringLiteral("000123"), 1, QStringLiteral("JOAO DA SILVA")},
            {QStringLiteral("91"), QStringLiteral("000123"), 2, QStringLiteral("LUCIA DA SILVA")},
            {QStringLiteral("91"), QStringLiteral("000456"), 1, QStringLiteral("PEDRO PEREIRA")}});

    insere(db, QStringLiteral("insert into CS_MEDICOS (LOJA, CD_MEDICO, NM_MEDICO, CRM) values (?, ?, ?, ?)"),
           {{QStringLiteral("12"), 1, QStringLiteral("ANTONIO SILVA"), QStringLiteral("CRM-PR 12345")},
            {QStringLiteral("12"), 2, QStringLiteral("BEATRIZ COSTA"), QStringLiteral("CRM-PR 23456")},
            {QStringLiteral("12"), 3, QStringLiteral("CARLOS SILVEIRA"), QStringLiteral("CRM-PR 34567")},
            {QStringLiteral("20"), 1, QStringLiteral("DENISE OLIVEIRA"), QStringLiteral("CRO-PR 4567")}});

    insere(db,
           QStringLiteral(
               "insert into CS_PROCEDIMENTOS (LOJA, CD_PROCEDIMENTO, NM_PROCEDIMENTO) values (?, ?, ?)"),
           {{QStringLiteral("12"), QStringLiteral("00000001"), QStringLiteral("CONSULTA ELETIVA")},
            {QStringLiteral("12"), QStringLiteral("00000002"), QStringLiteral("RETORNO DE CONSULTA")},
            {QStringLiteral("12"), QStringLiteral("10101012"), QStringLiteral("CONSULTA EM CONSULTORIO")},
            {QStringLiteral("15"), QStringLiteral("40301630"), QStringLiteral("HEMOGRAMA COMPLETO")},
            {QStringLiteral("15"), QStringLiteral("40302040"), QStringLiteral("GLICOSE")},
            {QStringLiteral("20"), QStringLiteral("81000065"), QStringLiteral("LIMPEZA DENTARIA")}});

    // Authorizations spread over the last three months, fixed pattern so every start gives the same shape.
    QList<QVariantList> autorizacoes;
    const QString dv123 =
        cartaoTitular(prefixo, QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000123")).back();
    const QString dv789 =
        cartaoTitular(prefixo, QStringLiteral("92"), QStringLiteral("2"), QStringLiteral("000789")).back();
    int numero = 1;
    for (int i = 0; i < 36; ++i) {
        const QDate data = hoje.addDays(-(i * 5 / 2) - 1);
        const bool doze = i % 4 != 3;
        const QString loja = doze ? QStringLiteral("12") : QStringLiteral("15");
        const bool dependente = i % 3 == 1;
        const bool outro = i % 5 == 2;
        const QString franquia = outro ? QStringLiteral("92") : QStringLiteral("91");
        const QString codigo = outro ? QStringLiteral("000789") : QStringLiteral("000123");
        const QString cartao = outro ? QStringLiteral("2") + dv789 : QStringLiteral("1") + dv123;
        const int dep = dependente && !outro ? 1 + i % 2 : 0;
        const QString proc = doze ? (i % 2 ? QStringLiteral("00000001") : QStringLiteral("10101012"))
                                  : QStringLiteral("40301630");
        const int medico = doze ? 1 + i % 3 : 0;
        const QString status =
            i == 7 ? QStringLiteral("C") : (i == 11 ? QStringLiteral("0") : QStringLiteral("1"));
        const QString hora = QStringLiteral("%1:%2")
                                 .arg(8 + i % 10, 2, 10, QLatin1Char('0'))
                                 .arg((i * 7) % 60, 2, 10, QLatin1Char('0'));
        autorizacoes.append({numero++, loja, data, hora, franquia, cartao, codigo, proc, dep, medico, status,
                             7, dep ? QString() : QStringLiteral("41998765432")});
    }
    insere(db,
           QStringLiteral(
               "insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, "
               "CD_PROCEDIMENTO, CD_DEPENDENTE, CD_MEDICO, STATUS, USUARIO, CELULAR) "
               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           autorizacoes);
}

} // namespace DemoData
