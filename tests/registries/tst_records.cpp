#include "client/registries/DoctorsFile.h"
#include "client/registries/RegistryDefinition.h"
#include "client/registries/UClass_Atributos.h"
#include "client/registries/UClass_Procedimentos.h"
#include "client/registries/UConversaoJsonObject.h"
#include "client/registries/uClass_Profissionais.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Entity records: their JSON, the attribute-driven validations, and the professionals' import file.
class TestRecords : public QObject
{
    Q_OBJECT
private slots:
    void jsonProfessional();
    void jsonProcedure();
    void jsonEscapesText();
    void metadata();
    void registryColumns_data();
    void registryColumns();
    void fillFromRow_data();
    void fillFromRow();
    void validarCampos_data();
    void validarCampos();
    void testaDoc_data();
    void testaDoc();
    void decodesFile_data();
    void decodesFile();
    void splitsIntoLines_data();
    void splitsIntoLines();
    void splitsLine_data();
    void splitsLine();
};

namespace {

// A record with the attributes the system's records leave out, to drive the two validations.
class TCad_Teste : public TFuncoes_BD
{
public:
    static const RecordClass &metadata()
    {
        static const RecordClass classe{
            QStringLiteral("uTeste"),
            QStringLiteral("TCad_Teste"),
            {attribute<TNome_Tabela>(QStringLiteral("TESTE"))},
            {
                recordProperty(
                    QStringLiteral("Codigo"), &TCad_Teste::FCodigo,
                    {attribute<TRequerido>(true), attribute<TDescricao>(QStringLiteral("Código"))}),
                recordProperty(
                    QStringLiteral("Nome"), &TCad_Teste::FNome,
                    {attribute<TRequerido>(true), attribute<TDescricao>(QStringLiteral("Nome do cliente"))}),
                // Described, but not last: never reported.
                recordProperty(
                    QStringLiteral("Apelido"), &TCad_Teste::FApelido,
                    {attribute<TDescricao>(QStringLiteral("Apelido")), attribute<TRequerido>(true)}),
                // The last TRequerido wins.
                recordProperty(QStringLiteral("Obs"), &TCad_Teste::FObs,
                               {attribute<TRequerido>(true), attribute<TRequerido>(false),
                                attribute<TDescricao>(QStringLiteral("Observação"))}),
                recordProperty(QStringLiteral("Pessoa"), &TCad_Teste::FPessoa, {}),
                recordProperty(QStringLiteral("CNPJ_CPF"), &TCad_Teste::FDoc, {}),
            },
            recordFactory<TCad_Teste>()};
        return classe;
    }
    const RecordClass &recordClass() const override { return metadata(); }

    qint32 FCodigo = 1;
    QString FNome = QStringLiteral("ANA");
    QString FApelido = QStringLiteral("ANINHA");
    QString FObs = QStringLiteral("-");
    QString FPessoa;
    QString FDoc;
};

} // namespace

void TestRecords::jsonProfessional()
{
    TCad_Profiss p;
    p.setLoja(QStringLiteral("001"));
    p.setCd_Medico(7);
    p.setNm_Medico(QStringLiteral("ANA"));
    p.setCRM(QStringLiteral("123"));
    QCOMPARE(TConvertObjeto::ObjetoParaJSON(p).value(),
             QByteArray(R"({"type":"uClass_Profissionais.TCad_Profiss","id":1,"fields":{"FLoja":"001",)"
                        R"("FCd_Medico":7,"FNm_Medico":"ANA","FCRM":"123"}})"));
}

void TestRecords::jsonProcedure()
{
    TCad_Proced p;
    p.setLoja(QStringLiteral("12"));
    p.setCd_Procedimento(QStringLiteral("00000012"));
    p.setNm_Procedimento(QStringLiteral("RAIO X"));
    QCOMPARE(TConvertObjeto::ObjetoParaJSON(p).value(),
             QByteArray(R"({"type":"UClass_Procedimentos.TCad_Proced","id":1,"fields":{"FLoja":"12",)"
                        R"("FCd_Procedimento":"00000012","FNm_Procedimento":"RAIO X"}})"));
}

void TestRecords::jsonEscapesText()
{
    TCad_Profiss p;
    const QString nome = QStringLiteral("JOSÉ D'ÁVILA \"ZÉ\" \\ ção\t€");
    p.setNm_Medico(nome);
    p.setCd_Medico(-2147483647 - 1);
    const QByteArray json = TConvertObjeto::ObjetoParaJSON(p).value();
    QJsonParseError erro;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &erro);
    QCOMPARE(erro.error, QJsonParseError::NoError);
    const QJsonObject campos = doc.object().value(QStringLiteral("fields")).toObject();
    QCOMPARE(campos.value(QStringLiteral("FNm_Medico")).toString(), nome);
    QCOMPARE(campos.value(QStringLiteral("FCd_Medico")).toInteger(), qint64(-2147483647 - 1));
    QCOMPARE(campos.value(QStringLiteral("FLoja")).toString(), QString());
}

void TestRecords::metadata()
{
    const RecordClass &m = TCad_Profiss::metadata();
    QCOMPARE(m.tableName(), QStringLiteral("CS_MEDICOS"));
    QCOMPARE(TCad_Proced::metadata().tableName(), QStringLiteral("CS_PROCEDIMENTOS"));
    QStringList chaves;
    for (const RecordProperty &p : m.properties) {
        for (const auto &a : p.attributes) {
            if (const auto *k = dynamic_cast<const TChaveKey *>(a.get()); k && k->ChaveKey())
                chaves << p.name;
        }
    }
    QCOMPARE(chaves, QStringList({QStringLiteral("Loja"), QStringLiteral("Cd_Medico")}));
    QCOMPARE(m.property(QStringLiteral("Cd_Medico"))->type, PropertyType::Integer);
    // No property is required: both records always validate.
    TCad_Profiss vazio;
    QCOMPARE(vazio.ValidarCampos(vazio), QString());
    TCad_Proced vazio2;
    QCOMPARE(vazio2.ValidarCampos(vazio2), QString());
    QVERIFY(vazio.Testa_Doc(vazio));
}

// The registry's grid, key and name columns as its window shows and queries them, drawn from the record's
// metadata: the grid's order is not the declaration order the JSON keeps.
void TestRecords::registryColumns_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QString>("codeColumn");
    QTest::addColumn<QString>("nameColumn");
    QTest::newRow("professionals") << false
                                   << QStringList{QStringLiteral("CD_MEDICO integer"),
                                                  QStringLiteral("CRM text 20"),
                                                  QStringLiteral("NM_MEDICO text 70"),
                                                  QStringLiteral("LOJA text 20")}
                                   << QStringLiteral("CD_MEDICO") << QStringLiteral("NM_MEDICO");
    QTest::newRow("procedures") << true
                                << QStringList{QStringLiteral("LOJA text 6"),
                                               QStringLiteral("CD_PROCEDIMENTO text 8"),
                                               QStringLiteral("NM_PROCEDIMENTO text 99")}
                                << QStringLiteral("CD_PROCEDIMENTO") << QStringLiteral("NM_PROCEDIMENTO");
}

void TestRecords::registryColumns()
{
    QFETCH(bool, procedure);
    QFETCH(QStringList, grid);
    QFETCH(QString, codeColumn);
    QFETCH(QString, nameColumn);
    const RegistryDefinition definition(procedure ? TCad_Proced::metadata() : TCad_Profiss::metadata(),
                                        nullptr);
    QStringList shown;
    for (const MemColumn &c : definition.fields) {
        if (c.type == FieldType::Integer)
            shown << c.name + QStringLiteral(" integer");
        else if (c.type == FieldType::String)
            shown << QStringLiteral("%1 text %2").arg(c.name).arg(c.size);
        else
            shown << c.name + QStringLiteral(" other");
    }
    QCOMPARE(shown, grid);
    QCOMPARE(definition.companyColumn, QStringLiteral("LOJA"));
    QCOMPARE(definition.codeColumn, codeColumn);
    QCOMPARE(definition.nameColumn, nameColumn);
}

void TestRecords::fillFromRow_data()
{
    QTest::addColumn<bool>("procedimento");
    QTest::addColumn<QVariantMap>("linha");
    QTest::addColumn<QByteArray>("json"); // empty: the row is refused
    QTest::addColumn<QString>("chave");
    QTest::newRow("professional")
        << false
        << QVariantMap{{"LOJA", "12"}, {"CD_MEDICO", 7}, {"NM_MEDICO", "ANA"}, {"CRM", "C 1"}, {"OUTRA", "X"}}
        << QByteArray(R"({"type":"uClass_Profissionais.TCad_Profiss","id":1,"fields":{"FLoja":"12",)"
                      R"("FCd_Medico":7,"FNm_Medico":"ANA","FCRM":"C 1"}})")
        << "LOJA = '12' and CD_MEDICO = 7";
    QTest::newRow("nulls")
        << false << QVariantMap{}
        << QByteArray(R"({"type":"uClass_Profissionais.TCad_Profiss","id":1,"fields":{"FLoja":"",)"
                      R"("FCd_Medico":0,"FNm_Medico":"","FCRM":""}})")
        << "LOJA = '' and CD_MEDICO = 0";
    QTest::newRow("procedure, quote in the company")
        << true << QVariantMap{{"LOJA", "1'2"}, {"CD_PROCEDIMENTO", "00000012"}, {"NM_PROCEDIMENTO", "RX"}}
        << QByteArray(R"({"type":"UClass_Procedimentos.TCad_Proced","id":1,"fields":{"FLoja":"1'2",)"
                      R"("FCd_Procedimento":"00000012","FNm_Procedimento":"RX"}})")
        << "LOJA = '1''2' and CD_PROCEDIMENTO = '00000012'";
    QTest::newRow("code past 32 bits")
        << false << QVariantMap{{"CD_MEDICO", qint64(2147483648)}} << QByteArray() << QString();
    QTest::newRow("code not a number")
        << false << QVariantMap{{"CD_MEDICO", "7A"}} << QByteArray() << QString();
}

// A record filled from a row by its columns, its JSON, and the key's condition the delete and the check use.
void TestRecords::fillFromRow()
{
    QFETCH(bool, procedimento);
    QFETCH(QVariantMap, linha);
    QFETCH(QByteArray, json);
    QFETCH(QString, chave);
    const RecordClass &classe = procedimento ? TCad_Proced::metadata() : TCad_Profiss::metadata();
    const std::unique_ptr<TFuncoes_BD> registro = classe.create();
    const RowReader ler = [&linha](const QString &coluna) { return linha.value(coluna); };
    if (json.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(RecordError, classe.fill(*registro, ler));
        return;
    }
    classe.fill(*registro, ler);
    QCOMPARE(&registro->recordClass(), &classe);
    QCOMPARE(TConvertObjeto::ObjetoParaJSON(*registro).value(), json);
    QCOMPARE(classe.keyCondition(*registro), chave);
}

void TestRecords::validarCampos_data()
{
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("all filled") << QString() << QString();
    QTest::newRow("name empty") << "Nome"
                                << "Valor não preenchido : Nome do cliente";
    // Zero is text "0": filled.
    QTest::newRow("code zero") << "Codigo" << QString();
    QTest::newRow("description not last") << "Apelido" << QString();
    QTest::newRow("last TRequerido false") << "Obs" << QString();
}

void TestRecords::validarCampos()
{
    QFETCH(QString, campo);
    QFETCH(QString, esperado);
    TCad_Teste r;
    if (campo == QLatin1String("Nome"))
        r.FNome.clear();
    else if (campo == QLatin1String("Codigo"))
        r.FCodigo = 0;
    else if (campo == QLatin1String("Apelido"))
        r.FApelido.clear();
    else if (campo == QLatin1String("Obs"))
        r.FObs.clear();
    QCOMPARE(r.ValidarCampos(r), esperado);
}

void TestRecords::testaDoc_data()
{
    QTest::addColumn<QString>("pessoa");
    QTest::addColumn<QString>("documento");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<bool>("erro");
    QTest::newRow("CPF punctuated") << "F"
                                    << "529.982.247-25" << true << false;
    QTest::newRow("CPF digits") << "F"
                                << "52998224725" << true << false;
    QTest::newRow("CPF wrong 2nd digit") << "F"
                                         << "529.982.247-24" << false << false;
    QTest::newRow("CPF wrong 1st digit") << "F"
                                         << "52998224735" << false << false;
    QTest::newRow("CPF letter in body") << "F"
                                        << "5299822A725" << false << true;
    QTest::newRow("CPF letters as check digits") << "F"
                                                 << "529982247AB" << false << false;
    QTest::newRow("CNPJ punctuated") << "J"
                                     << "11.222.333/0001-81" << true << false;
    QTest::newRow("CNPJ digits") << "J"
                                 << "11222333000181" << true << false;
    QTest::newRow("CNPJ wrong") << "J"
                                << "11.222.333/0001-82" << false << false;
    QTest::newRow("CNPJ letter in body") << "J"
                                         << "11.222.33X/0001-81" << false << true;
    // Anything but "F" is a company.
    QTest::newRow("other person type") << "X"
                                       << "11222333000181" << true << false;
    QTest::newRow("CPF checked as CNPJ") << "J"
                                         << "52998224725" << false << false;
}

void TestRecords::testaDoc()
{
    QFETCH(QString, pessoa);
    QFETCH(QString, documento);
    QFETCH(bool, valido);
    QFETCH(bool, erro);
    TCad_Teste r;
    r.FPessoa = pessoa;
    r.FDoc = documento;
    if (erro) {
        QVERIFY_THROWS_EXCEPTION(DocumentError, r.Testa_Doc(r));
        return;
    }
    QCOMPARE(r.Testa_Doc(r), valido);
}

void TestRecords::decodesFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("texto");
    QTest::newRow("utf-8") << QByteArray("JOS\xC3\x89;A\xC3\xA7\xC3\xA3o") << QStringLiteral("JOSÉ;Ação");
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF"
                                             "1;ANA")
                               << QStringLiteral("1;ANA");
    QTest::newRow("windows-1252") << QByteArray("JOS\xC9;A\xE7\xE3o") << QStringLiteral("JOSÉ;Ação");
    QTest::newRow("windows-1252 euro") << QByteArray("\x80 10") << QStringLiteral("€ 10");
    QTest::newRow("ascii") << QByteArray("1;ANA;CRM") << QStringLiteral("1;ANA;CRM");
}

void TestRecords::decodesFile()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, texto);
    QCOMPARE(decodeTextFile(bytes), texto);
}

void TestRecords::splitsIntoLines_data()
{
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("linhas");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("crlf lf cr") << "a\r\nb\nc\rd" << QStringList({"a", "b", "c", "d"});
    QTest::newRow("final end") << "a\r\n" << QStringList({"a"});
    QTest::newRow("blank line kept") << "a\n\nb" << QStringList({"a", "", "b"});
}

void TestRecords::splitsIntoLines()
{
    QFETCH(QString, texto);
    QFETCH(QStringList, linhas);
    QCOMPARE(fileLines(texto), linhas);
}

void TestRecords::splitsLine_data()
{
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("crm");
    QTest::newRow("plain") << "12;ANA LIMA;CRM 55"
                           << "12"
                           << "ANA LIMA"
                           << "CRM 55";
    QTest::newRow("blanks around") << "  12 ;  ANA LIMA  ;\tCRM 55 "
                                   << "12"
                                   << "ANA LIMA"
                                   << "CRM 55";
    QTest::newRow("digits mixed with letters") << "1a2-b3;X;Y"
                                               << "123"
                                               << "X"
                                               << "Y";
    QTest::newRow("no separator") << "77"
                                  << "77"
                                  << ""
                                  << "";
    QTest::newRow("fourth field ignored") << "5;B;C;D;E"
                                          << "5"
                                          << "B"
                                          << "C";
    QTest::newRow("45-character name")
        << QStringLiteral("9;") + QString(45, QLatin1Char('N')) + QStringLiteral(";1") << "9"
        << QString(40, QLatin1Char('N')) << "1";
    QTest::newRow("long council number") << QStringLiteral("9;N;") + QString(25, QLatin1Char('7')) << "9"
                                         << "N" << QString(20, QLatin1Char('7'));
    QTest::newRow("accents") << "3;JOSÉ AÇÃO;º1"
                             << "3"
                             << "JOSÉ AÇÃO"
                             << "º1";
}

void TestRecords::splitsLine()
{
    QFETCH(QString, linha);
    const DoctorLine m = splitDoctorLine(linha);
    QTEST(m.code, "codigo");
    QTEST(m.name, "nome");
    QTEST(m.crm, "crm");
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
