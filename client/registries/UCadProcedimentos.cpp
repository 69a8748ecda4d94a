#include "client/registries/UCadProcedimentos.h"

#include "client/app/LoginState.h"
#include "client/registries/UClass_Procedimentos.h"
#include "common/uFuncoes.h"
#include "ui_UCadPadrao.h"
#include "ui_UCadProcedimentos.h"

namespace {

QVariant nextCodeOf(const DataSet &highest)
{
    QVariant value;
    try {
        value = highest.value(QStringLiteral("UCODIGO"));
    } catch (const std::exception &) {
        value = QVariant();
    }
    return TFCadProcedimentos::nextCode(value);
}

} // namespace

const RegistryDefinition &TFCadProcedimentos::registry()
{
    static const RegistryDefinition kDefinition(TCad_Proced::metadata(), nextCodeOf);
    return kDefinition;
}

TFCadProcedimentos::TFCadProcedimentos(QWidget *parent)
    : TFCadPadrao(registry(), parent), m_fields(std::make_unique<Ui::ProcedureFields>())
{
    setWindowTitle(QStringLiteral("Procedimentos"));
    ui()->RelativePanel1->setText(QStringLiteral(" Procedimentos"));
    auto *fields = new QWidget(this);
    m_fields->setupUi(fields);
    addFields(fields);
    mapEditor(m_fields->DbCodigo, QStringLiteral("CD_PROCEDIMENTO"));
    mapEditor(m_fields->ENome, QStringLiteral("NM_PROCEDIMENTO"));
    dsCadDataChange();
}

TFCadProcedimentos::~TFCadProcedimentos() = default;

QString TFCadProcedimentos::nextCode(const QVariant &highest)
{
    qint32 n = 0;
    if (!highest.isValid() || !InteiroDecimal(highest.toString(), n) || n < 0 || n >= 99999999)
        return QStringLiteral("00000001");
    return NumeroComZeros(8, 0, double(n) + 1);
}

void TFCadProcedimentos::dsCadDataChange()
{
    TFCadPadrao::dsCadDataChange();
    const bool browsing = fdCad.state() == DataSet::State::Browse;
    ui()->BIncluir->setEnabled(browsing && TemAcesso(5));
    ui()->bAlterar->setEnabled(browsing && TemAcesso(5));
    // Delete comes back whenever the list is browsed again, as it is when the window opens: procedures have
    // no delete right of their own, and an edit must not take the button away until the window is reopened.
    ui()->bExcluir->setEnabled(browsing);
}
