#include "client/registries/UClass_Atributos.h"

#include <QStringList>

const TPropriedade *TClasseRegistro::Propriedade(const QString &nome) const
{
    for (const TPropriedade &p : Propriedades) {
        if (p.Nome == nome)
            return &p;
    }
    return nullptr;
}

QString TClasseRegistro::NomeTabela() const
{
    for (const auto &a : Atributos) {
        if (const auto *t = dynamic_cast<const TNome_Tabela *>(a.get()))
            return t->Nome_Tabela();
    }
    return {};
}

QVariant TFuncoes_BD::Valor(const QString &propriedade) const
{
    const TPropriedade *p = Classe().Propriedade(propriedade);
    return p ? p->Ler(*this) : QVariant();
}

namespace {

QString textoDoValor(const QVariant &valor)
{
    if (valor.typeId() == QMetaType::Int)
        return QString::number(valor.toInt());
    return valor.toString();
}

} // namespace

QString TFuncoes_BD::ValidarCampos(const TFuncoes_BD &Classe) const
{
    for (const TPropriedade &p : Classe.Classe().Propriedades) {
        if (!textoDoValor(Valor(p.Nome)).isEmpty())
            continue;
        bool requerido = false;
        for (const auto &a : p.Atributos) {
            if (const auto *r = dynamic_cast<const TRequerido *>(a.get()))
                requerido = r->Requerido();
        }
        // The description counts only when it is the property's last attribute.
        const auto *descricao =
            p.Atributos.isEmpty() ? nullptr : dynamic_cast<const TDescricao *>(p.Atributos.last().get());
        if (descricao && requerido)
            return QStringLiteral("Valor não preenchido : ") + descricao->Descricao();
    }
    return {};
}

bool TFuncoes_BD::Testa_Doc(const TFuncoes_BD &Classe) const
{
    QString pessoa;
    for (const TPropriedade &p : Classe.Classe().Propriedades) {
        const QString valor = textoDoValor(Valor(p.Nome));
        if (p.Nome == QLatin1String("Pessoa") && pessoa.isEmpty()) {
            pessoa = valor == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("J");
        } else if (p.Nome == QLatin1String("CNPJ_CPF")) {
            if (pessoa == QLatin1String("F") && !ValidaCPF(valor))
                return false;
            if (pessoa == QLatin1String("J") && !ValidaCNPJ(valor))
                return false;
        }
    }
    return true;
}

namespace {

// The digits before the check digits, separators skipped.
QList<int> digitosDoCorpo(const QString &numero)
{
    QList<int> d;
    for (qsizetype i = 0; i + 2 < numero.size(); ++i) {
        const QChar c = numero.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw ErroDocumento(
                QStringLiteral("'%1' não é um dígito válido em %2").arg(c).arg(numero).toStdString());
        d.append(c.unicode() - u'0');
    }
    return d;
}

int digitoVerificador(int resto)
{
    return resto < 2 ? 0 : 11 - resto;
}

bool confere(const QString &numero, int soma1, int soma2)
{
    const int c1 = digitoVerificador(soma1 % 11);
    const int c2 = digitoVerificador((soma2 + 2 * c1) % 11);
    return QString::number(c1) + QString::number(c2) == numero.right(2);
}

} // namespace

bool ValidaCPF(const QString &numero)
{
    const QList<int> d = digitosDoCorpo(numero);
    int soma1 = 0;
    int soma2 = 0;
    for (int k = 1; k <= d.size(); ++k) {
        soma1 += d.at(k - 1) * (11 - k);
        soma2 += d.at(k - 1) * (12 - k);
    }
    return confere(numero, soma1, soma2);
}

bool ValidaCNPJ(const QString &numero)
{
    const QList<int> d = digitosDoCorpo(numero);
    int soma1 = 0;
    int soma2 = 0;
    for (int k = 1; k <= d.size(); ++k) {
        soma1 += d.at(k - 1) * (k <= 4 ? 6 - k : 14 - k);
        soma2 += d.at(k - 1) * (k <= 5 ? 7 - k : 15 - k);
    }
    return confere(numero, soma1, soma2);
}
