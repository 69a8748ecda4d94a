#include "client/registries/UCadProfissionais.h"

#include "client/app/LoginState.h"
#include "client/app/Messages.h"
#include "client/app/Queries.h"
#include "client/app/Services.h"
#include "client/registries/ProfessionalsFile.h"
#include "client/registries/UConversaoJsonObject.h"
#include "client/registries/uClass_Profissionais.h"
#include "client/serverlink/UCM.h"
#include "common/TextFile.h"
#include "common/platform/Locations.h"
#include "common/uFuncoes.h"
#include "ui_UCadPadrao.h"
#include "ui_UCadProfissionais.h"
#include "wireformat/ServerError.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpressionValidator>

#include <limits>

namespace {

// Past the last 32-bit code the operator types one.
QVariant nextCodeOf(const DataSet &highest)
{
    try {
        const qint64 next = qint64(highest.asInteger(QStringLiteral("UCODIGO"))) + 1;
        return next <= std::numeric_limits<qint32>::max() ? QVariant(qint32(next)) : QVariant();
    } catch (const std::exception &) {
        return 1;
    }
}

} // namespace

const RegistryDefinition &TFCadProfissionais::registry()
{
    static const RegistryDefinition kDefinition(TCad_Profiss::metadata(), nextCodeOf);
    return kDefinition;
}

TFCadProfissionais::TFCadProfissionais(QWidget *parent)
    : TFCadPadrao(registry(), parent), m_fields(std::make_unique<Ui::ProfessionalFields>())
{
    setWindowTitle(QStringLiteral("Profissionais"));
    ui()->RelativePanel1->setText(QStringLiteral(" Profissionais"));
    auto *fields = new QWidget(this);
    m_fields->setupUi(fields);
    addFields(fields);
    // Digits only, and nine of them always fit the 32-bit code: what shows is what is saved.
    m_fields->DbCodigo->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_fields->DbCodigo));
    mapEditor(m_fields->DbCodigo, QStringLiteral("CD_MEDICO"));
    mapEditor(m_fields->ENome, QStringLiteral("NM_MEDICO"));
    mapEditor(m_fields->DBEdit4, QStringLiteral("CRM"));
    ui()->JvToolBar1->setToolTip(QStringLiteral("Duplo clique: importar %1").arg(importFile()));
    dsCadDataChange();
}

TFCadProfissionais::~TFCadProfissionais() = default;

QString TFCadProfissionais::importFile()
{
    return platform::professionalsImportFile();
}

void TFCadProfissionais::dsCadDataChange()
{
    TFCadPadrao::dsCadDataChange();
    const bool browsing = fdCad.state() == DataSet::State::Browse;
    ui()->BIncluir->setEnabled(browsing && TemAcesso(4));
    ui()->bAlterar->setEnabled(browsing && TemAcesso(4));
    ui()->bExcluir->setEnabled(browsing && TemAcesso(99));
}

// The file: the default one, or one chosen through "Escolher arquivo..." (then asked again). Empty: not
// confirmed.
QString TFCadProfissionais::confirmImportFile()
{
    QString path = importFile();
    for (;;) {
        switch (services().ask(QStringLiteral("Confirma Importar %1 ?").arg(path),
                               QStringLiteral("Escolher arquivo..."))) {
        case Services::Answer::No:
            return {};
        case Services::Answer::Yes:
            return path;
        case Services::Answer::Other:
            break;
        }
        const QString chosen = QFileDialog::getOpenFileName(
            this, QStringLiteral("Escolher arquivo de profissionais"), QFileInfo(path).absolutePath(),
            QStringLiteral("Arquivos CSV (*.csv *.CSV);;Todos os arquivos (*)"));
        if (!chosen.isEmpty())
            path = QDir::toNativeSeparators(chosen);
    }
}

// Each line goes on its own: a new code through Salvar, a code the company has through Atualizar (a line
// never reaches another company's row: the company is the login's). A refused line shows its own message and
// leaves the others as they are; the end shows the counts and the list is read again.
void TFCadProfissionais::JvToolBar1DblClick()
{
    // The import adds professionals: the same right as Incluir, and never over a row being edited.
    if (!TemAcesso(4) || fdCad.state() != DataSet::State::Browse)
        return;
    const QString path = confirmImportFile();
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MostraMensagem(QStringLiteral("Erro de entrada/saída em %1: %2").arg(path, file.errorString()),
                       MsgErro);
        return;
    }
    const QStringList lines = fileLines(decodeTextFile(file.readAll()));
    file.close();
    const QString company = loginState().CodEmpresa;
    int added = 0;
    int updated = 0;
    QStringList refused;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        const int number = i + 1;
        setWindowTitle(QStringLiteral("%1 - %2").arg(number).arg(line));
        // Refused until it is saved.
        refused.append(QString::number(number));
        const ProfessionalLine fields = splitProfessionalLine(line);
        qint32 code = 0;
        if (!InteiroDecimal(fields.code, code)) {
            MostraMensagem(QStringLiteral("Linha %1: código inválido; linha não importada.").arg(number),
                           MsgAlerta);
            continue;
        }
        if (Apara(fields.name).isEmpty()) {
            MostraMensagem(QStringLiteral("Favor informar Nome."), MsgAlerta);
            continue;
        }
        TCad_Profiss record;
        record.setLoja(company);
        record.setCd_Medico(code);
        record.setNm_Medico(fields.name);
        record.setCRM(fields.crm);
        // A failed check has shown its message; the line is not sent unchecked.
        const std::optional<bool> exists = existsOnServer(record);
        if (!exists)
            continue;
        const bool isNew = !*exists;
        try {
            if (sendRecord(record, isNew).isEmpty()) {
                MostraMensagem(QStringLiteral("Ocorreu um erro : "), MsgAlerta);
                continue;
            }
        } catch (const std::exception &error) {
            MostraMensagem(QStringLiteral("Ocorreu um erro ") + errorMessage(error), MsgInformacao);
            continue;
        }
        refused.removeLast();
        ++(isNew ? added : updated);
    }
    edBuscarKeyPress();
    QString counts = QStringLiteral("OK\nIncluídos: %1; atualizados: %2; recusados: %3")
                         .arg(added)
                         .arg(updated)
                         .arg(refused.size());
    if (!refused.isEmpty())
        counts += (refused.size() == 1 ? QStringLiteral(" (linha ") : QStringLiteral(" (linhas ")) +
                  refused.join(QStringLiteral(", ")) + QLatin1Char(')');
    MostraMensagem(counts + QLatin1Char('.'), MsgInformacao);
}
