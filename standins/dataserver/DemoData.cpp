/*
 * Writes a fixed set of demo rows into a freshly created database: companies, operators, cards,
 * dependents, professionals, procedures and 36 authorizations dated back from today. Each table is
 * filled by insertRow, one prepared insert per table. Card check digits come from holderCard and
 * luhnDigit, so they depend on the prefix passed in. createSchema calls seed inside its creation
 * transaction, so a thrown DatabaseError undoes every table's rows together.
 */
#include "standins/dataserver/DemoData.h"

#include "common/uFuncoes.h"
#include "standins/dataserver/Database.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Prepares the statement once and reuses it for every row, binding values by position. The first
// prepare or exec failure throws with the driver's text, and the rows after it are not tried.
void insertRow(QSqlDatabase &db, const QString &sql, const QList<QVariantList> &rows)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DatabaseError(q.lastError().text());
    for (const QVariantList &row : rows) {
        for (int i = 0; i < row.size(); ++i)
            q.bindValue(i, row.at(i));
        if (!q.exec())
            throw DatabaseError(q.lastError().text());
    }
}

// Every demo password goes through this one chain, so SENHA and USENHA values are stored in the
// same form.
QString password(const QString &typed)
{
    return CodificaSenha(PreencheDireita(MaiusculasAscii(typed), 6, QLatin1Char(' ')), 6);
}

} // namespace

namespace DemoData {

QChar luhnDigit(const QString &digits)
{
    int add = 0;
    // The digits are walked from the right, and the check digit will be appended there. So the
    // rightmost given digit is the first one doubled.
    bool doubled = true; // the digit left of the check digit is doubled
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits.at(i).digitValue();
        if (doubled) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        add += d;
        doubled = !doubled;
    }
    // The outer % 10 turns a sum that is already a multiple of 10 into '0' instead of 10. Example:
    // "7992739871" sums to 67, giving (10 - 7) % 10 = 3.
    return QChar(u'0' + (10 - add % 10) % 10);
}

// Only the last character, the check digit, is stored (as C_DV and inside CARTAO). A different
// prefix gives different digits for the same rows.
QString holderCard(const QString &prefix, const QString &franchise, const QString &via, const QString &code)
{
    const QString body = prefix + franchise + via + code;
    return body + luhnDigit(body);
}

void seed(QSqlDatabase &db, const QString &prefix, const QDate &today)
{
    const QString anyPath = QString(120, QLatin1Char('X'));
    // BRUNO's ACESSOS_AUTO differs from the other operators' only at positions 1 and 2.
    QString noRegistries = QString(40, QLatin1Char('X'));
    noRegistries[1] = QLatin1Char('N');
    noRegistries[2] = QLatin1Char('N');

    insertRow(
        db,
        QStringLiteral("insert into LOJAS (CODIGO, FANTASIA, NOME, STATUS, CIDADE) values (?, ?, ?, ?, ?)"),
        {{QStringLiteral("12"), QStringLiteral("CLINICA SAO LUCAS"), QStringLiteral("Clínica São Lucas Ltda"),
          QStringLiteral("1"), QStringLiteral("CURITIBA")},
         {QStringLiteral("15"), QStringLiteral("LABORATORIO VIDA"), QStringLiteral("Laboratório Vida S/A"),
          QStringLiteral("1"), QStringLiteral("LONDRINA")},
         {QStringLiteral("20"), QStringLiteral("ODONTO SORRISO"), QStringLiteral("Odonto Sorriso Ltda"),
          QStringLiteral("0"), QStringLiteral("MARINGA")}});

    // Only operator 8 has a USENHA value; the others bind a null string. Operator 9 is the only
    // one with STATUS "1".
    insertRow(db,
              QStringLiteral(
                  "insert into USUARIOS (CODIGO, SENHA, USENHA, NOME, ACESSOS_AUTO, STATUS, FORNECEDORES) "
                  "values (?, ?, ?, ?, ?, ?, ?)"),
              {{7, password(QStringLiteral("ana123")), QVariant(QMetaType(QMetaType::QString)),
                QStringLiteral("ANA PAULA SOUZA"), anyPath, QStringLiteral("0"), QStringLiteral("12,15,20")},
               {8, password(QStringLiteral("bruno")), password(QStringLiteral("velha")),
                QStringLiteral("BRUNO LIMA"), noRegistries, QStringLiteral("0"), QStringLiteral("12")},
               {9, password(QStringLiteral("carlos")), QVariant(QMetaType(QMetaType::QString)),
                QStringLiteral("CARLOS MENDES"), anyPath, QStringLiteral("1"), QStringLiteral("12")},
               {1234, password(QStringLiteral("diana")), QVariant(QMetaType(QMetaType::QString)),
                QStringLiteral("DIANA ROCHA"), anyPath, QStringLiteral("0"), QStringLiteral("15")}});

    struct Cartao
    {
        const char *franchise, *via, *code, *name, *status, *cpf, *mobile;
    };
    const Cartao cards[] = {
        {"91", "1", "000123", "MARIA DA SILVA", "1", "52998224725", "41998765432"},
        {"91", "1", "000456", "JOSE PEREIRA", "2", "11144477735", "4133334444"},
        {"92", "2", "000789", "ANTONIA SANTOS", "1", "39053344705", "11987654321"},
    };
    QList<QVariantList> rows;
    for (const Cartao &c : cards) {
        const QString number =
            holderCard(prefix, QLatin1String(c.franchise), QLatin1String(c.via), QLatin1String(c.code));
        // The columns follow the insert's order, so via comes after the code here, not before it
        // as in the card number.
        rows.append({QLatin1String(c.franchise), QLatin1String(c.code), QLatin1String(c.via),
                     QString(number.back()), QLatin1String(c.name), QLatin1String(c.status),
                     QLatin1String(c.cpf), QLatin1String(c.mobile)});
    }
    insertRow(db,
              QStringLiteral("insert into MC_CARTOES (C_FRANQUIA, C_CODIGO, C_VIA, C_DV, NOME, STATUS, CPF, "
                             "CEL_PESSOAL) values (?, ?, ?, ?, ?, ?, ?, ?)"),
              rows);

    insertRow(db,
              QStringLiteral(
                  "insert into DEPENDENTES (C_FRANQUIA, C_CODIGO, CD_DEPENDENTE, NOME) values (?, ?, ?, ?)"),
              {{QStringLiteral("91"), QStringLiteral("000123"), 1, QStringLiteral("JOAO DA SILVA")},
               {QStringLiteral("91"), QStringLiteral("000123"), 2, QStringLiteral("LUCIA DA SILVA")},
               {QStringLiteral("91"), QStringLiteral("000456"), 1, QStringLiteral("PEDRO PEREIRA")}});

    insertRow(db,
              QStringLiteral("insert into CS_MEDICOS (LOJA, CD_MEDICO, NM_MEDICO, CRM) values (?, ?, ?, ?)"),
              {{QStringLiteral("12"), 1, QStringLiteral("ANTONIO SILVA"), QStringLiteral("CRM-PR 12345")},
               {QStringLiteral("12"), 2, QStringLiteral("BEATRIZ COSTA"), QStringLiteral("CRM-PR 23456")},
               {QStringLiteral("12"), 3, QStringLiteral("CARLOS SILVEIRA"), QStringLiteral("CRM-PR 34567")},
               {QStringLiteral("20"), 1, QStringLiteral("DENISE OLIVEIRA"), QStringLiteral("CRO-PR 4567")}});

    insertRow(db,
              QStringLiteral(
                  "insert into CS_PROCEDIMENTOS (LOJA, CD_PROCEDIMENTO, NM_PROCEDIMENTO) values (?, ?, ?)"),
              {{QStringLiteral("12"), QStringLiteral("00000001"), QStringLiteral("CONSULTA ELETIVA")},
               {QStringLiteral("12"), QStringLiteral("00000002"), QStringLiteral("RETORNO DE CONSULTA")},
               {QStringLiteral("12"), QStringLiteral("10101012"), QStringLiteral("CONSULTA EM CONSULTORIO")},
               {QStringLiteral("15"), QStringLiteral("40301630"), QStringLiteral("HEMOGRAMA COMPLETO")},
               {QStringLiteral("15"), QStringLiteral("40302040"), QStringLiteral("GLICOSE")},
               {QStringLiteral("20"), QStringLiteral("81000065"), QStringLiteral("LIMPEZA DENTARIA")}});

    // Authorizations spread over the last three months, fixed pattern so every start gives the same shape.
    QList<QVariantList> authorizations;
    // Computed with the same prefix as the MC_CARTOES rows, so each authorization's CARTAO (via +
    // check digit) matches its card.
    const QString dv123 =
        holderCard(prefix, QStringLiteral("91"), QStringLiteral("1"), QStringLiteral("000123")).back();
    const QString dv789 =
        holderCard(prefix, QStringLiteral("92"), QStringLiteral("2"), QStringLiteral("000789")).back();
    // Numbers 1 to 36 are written explicitly. On PostgreSQL, createSchema then starts the new
    // sequence at the highest one, so the next number drawn is 37.
    int number = 1;
    for (int i = 0; i < 36; ++i) {
        // Integer division spaces the rows about 2.5 days apart. i = 0 gives yesterday, and i = 35
        // gives 35 * 5 / 2 + 1 = 88 days ago.
        const QDate data = today.addDays(-(i * 5 / 2) - 1);
        // Every fourth row (i = 3, 7, 11, …) goes to company 15, which has no professionals and
        // uses procedure 40301630. That makes 9 of the 36 rows.
        const bool company12 = i % 4 != 3;
        const QString supplier = company12 ? QStringLiteral("12") : QStringLiteral("15");
        const bool dependent = i % 3 == 1;
        const bool outro = i % 5 == 2;
        const QString franchise = outro ? QStringLiteral("92") : QStringLiteral("91");
        const QString code = outro ? QStringLiteral("000789") : QStringLiteral("000123");
        const QString card = outro ? QStringLiteral("2") + dv789 : QStringLiteral("1") + dv123;
        // Only rows of card 91/000123 get a dependent, numbered 1 or 2 as seeded in DEPENDENTES.
        // For example, i = 1 gives 2 and i = 4 gives 1. Card 92/000789 has no dependents, so its
        // rows keep 0.
        const int dep = dependent && !outro ? 1 + i % 2 : 0;
        const QString proc = company12 ? (i % 2 ? QStringLiteral("00000001") : QStringLiteral("10101012"))
                                       : QStringLiteral("40301630");
        // Company 12's rows cycle through its professionals 1 to 3; company 15's rows use 0.
        const int professional = company12 ? 1 + i % 3 : 0;
        const QString status =
            i == 7 ? QStringLiteral("C") : (i == 11 ? QStringLiteral("0") : QStringLiteral("1"));
        // The hour runs from 08 to 17 and the minute is (i * 7) % 60. For example, i = 9 gives
        // "17:03" and i = 35 gives "13:05".
        const QString hour = QStringLiteral("%1:%2")
                                 .arg(8 + i % 10, 2, 10, QLatin1Char('0'))
                                 .arg((i * 7) % 60, 2, 10, QLatin1Char('0'));
        // The mobile number is left empty on rows made for a dependent.
        authorizations.append({number++, supplier, data, hour, franchise, card, code, proc, dep, professional,
                               status, 7, dep ? QString() : QStringLiteral("41998765432")});
    }
    insertRow(db,
              QStringLiteral(
                  "insert into AUTORIZACOES (AUTORIZACAO, LOJA, DATA, HORA, C_FRANQUIA, CARTAO, C_CODIGO, "
                  "CD_PROCEDIMENTO, CD_DEPENDENTE, CD_MEDICO, STATUS, USUARIO, CELULAR) "
                  "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              authorizations);
}

} // namespace DemoData
