/*
 * Checks the registry record types with no window or server: each record's JSON as TConvertObjeto
 * writes it, both byte for byte and after a round trip through QJsonDocument, the RecordClass
 * metadata (table, key attributes, property types), the grid and key columns RegistryDefinition
 * draws from that metadata, the filling of a record from a row with its key condition, the
 * TRequerido and TDescricao rules of ValidarCampos, the CPF/CNPJ check of Testa_Doc, and
 * splitProfessionalLine. Each data-driven slot has a _data function that adds named rows and a
 * body that reads them through QFETCH or QTEST. SampleRecord carries the attributes that
 * ValidarCampos and Testa_Doc read, with defaults that pass.
 */
#include "client/registries/ProfessionalsFile.h"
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
    void splitsLine_data();
    void splitsLine();
};

namespace {

// A record with the attributes the system's records leave out, to drive the two validations.
class SampleRecord : public TFuncoes_BD
{
public:
    // The function-local static builds the RecordClass once, on the first call, and every later
    // call returns that same object. Each recordProperty ties a column name to a member pointer
    // and an ordered list of attributes, and that order is what the TRequerido and TDescricao rows
    // of validarCampos depend on. recordFactory<SampleRecord>() is the factory the RecordClass is
    // given.
    static const RecordClass &metadata()
    {
        static const RecordClass kRecordClass{
            QStringLiteral("uTeste"),
            QStringLiteral("TCad_Teste"),
            {attribute<TNome_Tabela>(QStringLiteral("TESTE"))},
            {
                recordProperty(
                    QStringLiteral("Codigo"), &SampleRecord::code,
                    {attribute<TRequerido>(true), attribute<TDescricao>(QStringLiteral("Código"))}),
                recordProperty(
                    QStringLiteral("Nome"), &SampleRecord::name,
                    {attribute<TRequerido>(true), attribute<TDescricao>(QStringLiteral("Nome do cliente"))}),
                // Described, but not last: never reported.
                recordProperty(
                    QStringLiteral("Apelido"), &SampleRecord::nickname,
                    {attribute<TDescricao>(QStringLiteral("Apelido")), attribute<TRequerido>(true)}),
                // The last TRequerido wins.
                recordProperty(QStringLiteral("Obs"), &SampleRecord::notes,
                               {attribute<TRequerido>(true), attribute<TRequerido>(false),
                                attribute<TDescricao>(QStringLiteral("Observação"))}),
                recordProperty(QStringLiteral("Pessoa"), &SampleRecord::person, {}),
                recordProperty(QStringLiteral("CNPJ_CPF"), &SampleRecord::document, {}),
            },
            recordFactory<SampleRecord>()};
        return kRecordClass;
    }
    // Returns the static from metadata(), so every SampleRecord reports the same RecordClass
    // object; fillFromRow compares the system's records by address in the same way.
    const RecordClass &recordClass() const override { return metadata(); }

    // The defaults fill every required property, so the "all filled" row gets an empty message and
    // each other row clears just the one property it names.
    qint32 code = 1;
    QString name = QStringLiteral("ANA");
    QString nickname = QStringLiteral("ANINHA");
    QString notes = QStringLiteral("-");
    // Both are empty by default and have no attributes, so ValidarCampos passes them over;
    // testaDoc sets both before it calls Testa_Doc.
    QString person;
    QString document;
};

} // namespace

// The expected text fixes the "type" as unit name dot class name, an "id" of 1, and the fields
// with an F prefix in declaration order; FCd_Medico is a bare number and the texts are quoted.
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
    // The name mixes an apostrophe, a double quote, a backslash, a tab, Latin accents and a
    // character outside Latin-1, so both JSON escaping and UTF-8 output have to hold. It is
    // checked after parsing rather than byte for byte.
    const QString name = QStringLiteral("JOSÉ D'ÁVILA \"ZÉ\" \\ ção\t€");
    p.setNm_Medico(name);
    // The smallest qint32 is written as -2147483647 - 1 because the literal 2147483648 does not
    // fit an int and would not stay a 32-bit value once negated.
    p.setCd_Medico(-2147483647 - 1);
    const QByteArray json = TConvertObjeto::ObjetoParaJSON(p).value();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject fields = doc.object().value(QStringLiteral("fields")).toObject();
    QCOMPARE(fields.value(QStringLiteral("FNm_Medico")).toString(), name);
    QCOMPARE(fields.value(QStringLiteral("FCd_Medico")).toInteger(), qint64(-2147483647 - 1));
    // FLoja was never set, yet it is still written, as an empty string, and not left out.
    QCOMPARE(fields.value(QStringLiteral("FLoja")).toString(), QString());
}

void TestRecords::metadata()
{
    const RecordClass &m = TCad_Profiss::metadata();
    QCOMPARE(m.tableName(), QStringLiteral("CS_MEDICOS"));
    QCOMPARE(TCad_Proced::metadata().tableName(), QStringLiteral("CS_PROCEDIMENTOS"));
    QStringList keys;
    // Gathers, in declaration order, the names of the properties that carry a TChaveKey whose
    // ChaveKey() is true; other attribute types fail the dynamic_cast and are skipped.
    for (const RecordProperty &p : m.properties) {
        for (const auto &a : p.attributes) {
            if (const auto *k = dynamic_cast<const TChaveKey *>(a.get()); k && k->ChaveKey())
                keys << p.name;
        }
    }
    QCOMPARE(keys, QStringList({QStringLiteral("Loja"), QStringLiteral("Cd_Medico")}));
    QCOMPARE(m.property(QStringLiteral("Cd_Medico"))->type, PropertyType::Integer);
    // No property is required: both records always validate.
    TCad_Profiss emptyProfessional;
    QCOMPARE(emptyProfessional.ValidarCampos(emptyProfessional), QString());
    TCad_Proced emptyProcedure;
    QCOMPARE(emptyProcedure.ValidarCampos(emptyProcedure), QString());
    QVERIFY(emptyProfessional.Testa_Doc(emptyProfessional));
}

// The registry's grid, key and name columns as its window shows and queries them, drawn from the record's
// metadata: the grid's order is not the declaration order the JSON keeps.
void TestRecords::registryColumns_data()
{
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QStringList>("grid");
    QTest::addColumn<QString>("codeColumn");
    QTest::addColumn<QString>("nameColumn");
    // Each text is the column name, then its type, then its size for text columns; professionals
    // put CD_MEDICO first, although FLoja comes first in their JSON.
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
    // The definition is built from the metadata alone, with a nullptr second argument.
    const RegistryDefinition definition(procedure ? TCad_Proced::metadata() : TCad_Profiss::metadata(),
                                        nullptr);
    QStringList shown;
    // Turns each MemColumn into one text so that the type and size are compared together; a column
    // that is neither Integer nor String comes out as "other" and cannot match the data column.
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
    QTest::addColumn<bool>("procedure");
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QByteArray>("json"); // empty: the row is refused
    QTest::addColumn<QString>("key");
    // OUTRA is not a column of the record, so it is ignored, and the blank inside "C 1" is kept as
    // typed.
    QTest::newRow("professional")
        << false
        << QVariantMap{{"LOJA", "12"}, {"CD_MEDICO", 7}, {"NM_MEDICO", "ANA"}, {"CRM", "C 1"}, {"OUTRA", "X"}}
        << QByteArray(R"({"type":"uClass_Profissionais.TCad_Profiss","id":1,"fields":{"FLoja":"12",)"
                      R"("FCd_Medico":7,"FNm_Medico":"ANA","FCRM":"C 1"}})")
        << "LOJA = '12' and CD_MEDICO = 7";
    // An empty map gives an invalid QVariant for every column, which the fill turns into empty
    // texts and 0; the key condition is still built from those values.
    QTest::newRow("nulls")
        << false << QVariantMap{}
        << QByteArray(R"({"type":"uClass_Profissionais.TCad_Profiss","id":1,"fields":{"FLoja":"",)"
                      R"("FCd_Medico":0,"FNm_Medico":"","FCRM":""}})")
        << "LOJA = '' and CD_MEDICO = 0";
    // The quote is doubled only in the SQL condition ('1''2'); the JSON keeps it as it was. The
    // procedure's code is quoted as text, while the professional's code is a bare number.
    QTest::newRow("procedure, quote in the company")
        << true << QVariantMap{{"LOJA", "1'2"}, {"CD_PROCEDIMENTO", "00000012"}, {"NM_PROCEDIMENTO", "RX"}}
        << QByteArray(R"({"type":"UClass_Procedimentos.TCad_Proced","id":1,"fields":{"FLoja":"1'2",)"
                      R"("FCd_Procedimento":"00000012","FNm_Procedimento":"RX"}})")
        << "LOJA = '1''2' and CD_PROCEDIMENTO = '00000012'";
    // 2147483648 is one more than the largest qint32, so the fill throws RecordError instead of
    // cutting the value; "7A" is refused in the same way.
    QTest::newRow("code past 32 bits")
        << false << QVariantMap{{"CD_MEDICO", qint64(2147483648)}} << QByteArray() << QString();
    QTest::newRow("code not a number")
        << false << QVariantMap{{"CD_MEDICO", "7A"}} << QByteArray() << QString();
}

// A record filled from a row by its columns, its JSON, and the key's condition the delete and the check use.
void TestRecords::fillFromRow()
{
    QFETCH(bool, procedure);
    QFETCH(QVariantMap, row);
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    const RecordClass &recordClass = procedure ? TCad_Proced::metadata() : TCad_Profiss::metadata();
    const std::unique_ptr<TFuncoes_BD> record = recordClass.create();
    // The reader captures row by reference, so it is valid only while this slot runs.
    const RowReader read = [&row](const QString &column) { return row.value(column); };
    if (json.isEmpty()) {
        QVERIFY_THROWS_EXCEPTION(RecordError, recordClass.fill(*record, read));
        return;
    }
    recordClass.fill(*record, read);
    QCOMPARE(&record->recordClass(), &recordClass);
    QCOMPARE(TConvertObjeto::ObjetoParaJSON(*record).value(), json);
    QCOMPARE(recordClass.keyCondition(*record), key);
}

void TestRecords::validarCampos_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("expected");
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
    QFETCH(QString, property);
    QFETCH(QString, expected);
    // Clears only the property that the row names; the empty name of "all filled" matches no
    // branch, so the record keeps its defaults.
    SampleRecord r;
    if (property == QLatin1String("Nome"))
        r.name.clear();
    else if (property == QLatin1String("Codigo"))
        r.code = 0;
    else if (property == QLatin1String("Apelido"))
        r.nickname.clear();
    else if (property == QLatin1String("Obs"))
        r.notes.clear();
    // The record is passed to its own ValidarCampos; a failure reads "Valor não preenchido : "
    // followed by the TDescricao, for example "Nome do cliente".
    QCOMPARE(r.ValidarCampos(r), expected);
}

void TestRecords::testaDoc_data()
{
    QTest::addColumn<QString>("person");
    QTest::addColumn<QString>("document");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("error");
    // valid is what Testa_Doc returns and error means it throws DocumentError. Punctuated and
    // digit-only forms are both accepted; a letter in the body throws, while letters only in the
    // last two places return false.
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
    // Eleven digits checked as a company document fail, so the person type decides which check
    // runs, not the length.
    QTest::newRow("CPF checked as CNPJ") << "J"
                                         << "52998224725" << false << false;
}

void TestRecords::testaDoc()
{
    QFETCH(QString, person);
    QFETCH(QString, document);
    QFETCH(bool, valid);
    QFETCH(bool, error);
    SampleRecord r;
    r.person = person;
    r.document = document;
    if (error) {
        QVERIFY_THROWS_EXCEPTION(DocumentError, r.Testa_Doc(r));
        return;
    }
    QCOMPARE(r.Testa_Doc(r), valid);
}

void TestRecords::splitsLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("crm");
    // The expected results show the rules: the code keeps only digits ("1a2-b3" gives "123"),
    // blanks and tabs around each field are cut, missing fields come back empty, fields after the
    // third are dropped, the name stops at 40 characters (45 give 40), the council number stops at
    // 20 (25 give 20), and accents are kept.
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
    QFETCH(QString, line);
    const ProfessionalLine fields = splitProfessionalLine(line);
    // QTEST compares each field with the data column of the same name.
    QTEST(fields.code, "code");
    QTEST(fields.name, "name");
    QTEST(fields.crm, "crm");
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, because no widget is created here.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
