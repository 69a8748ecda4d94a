/*
 * Works the record metadata: finds properties and attributes by scanning lists in declaration
 * order, copies rows into records and builds key conditions through each property's stored reader
 * and writer, and checks required values and CPF or CNPJ check digits, so a record is handled by
 * name without knowing its concrete class.
 */
#include "client/registries/UClass_Atributos.h"

#include "common/uFuncoes.h"

#include <QStringList>

#include <limits>

bool RecordProperty::isKey() const
{
    // Every TChaveKey is looked at, so when there are several the last one decides; with none the
    // property is not a key.
    bool key = false;
    for (const auto &a : attributes) {
        if (const auto *k = dynamic_cast<const TChaveKey *>(a.get()))
            key = k->ChaveKey();
    }
    return key;
}

QString RecordClass::qualifiedName() const
{
    return unit + QLatin1Char('.') + name;
}

const RecordProperty *RecordClass::property(const QString &propertyName) const
{
    for (const RecordProperty &p : properties) {
        if (p.name == propertyName)
            return &p;
    }
    return nullptr;
}

QString RecordClass::tableName() const
{
    for (const auto &a : attributes) {
        if (const auto *t = dynamic_cast<const TNome_Tabela *>(a.get()))
            return t->Nome_Tabela();
    }
    return {};
}

void RecordClass::fill(TFuncoes_BD &record, const RowReader &row) const
{
    for (const RecordProperty &p : properties) {
        const QVariant v = row(p.column);
        if (p.type == PropertyType::Text) {
            p.write(record, v.isValid() ? v.toString() : QString());
            continue;
        }
        // A null integer column keeps n at 0 and ok true, so it is written as 0; non-numeric text,
        // or a number such as 3000000000 that is past qint32, throws.
        qint64 n = 0;
        bool ok = true;
        if (v.isValid())
            n = v.toLongLong(&ok);
        if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max())
            throw RecordError(
                QStringLiteral("%1: valor inválido (%2)").arg(p.column, v.toString()).toStdString());
        p.write(record, qint32(n));
    }
}

QString RecordClass::keyCondition(const TFuncoes_BD &record) const
{
    QStringList parts;
    for (const RecordProperty &p : properties) {
        if (!p.isKey())
            continue;
        const QVariant v = p.read(record);
        parts << p.column + QStringLiteral(" = ") +
                     (p.type == PropertyType::Integer ? QString::number(v.toInt()) : Aspas(v.toString()));
    }
    return parts.join(QStringLiteral(" and "));
}

QVariant TFuncoes_BD::value(const QString &property) const
{
    const RecordProperty *p = recordClass().property(property);
    return p ? p->read(*this) : QVariant();
}

namespace {

QString textOf(const QVariant &value)
{
    if (value.typeId() == QMetaType::Int)
        return QString::number(value.toInt());
    return value.toString();
}

} // namespace

QString TFuncoes_BD::ValidarCampos(const TFuncoes_BD &Classe) const
{
    // Properties come from Classe and values from this record by name, so a name this record lacks
    // reads as invalid, hence empty. An integer reads as a number, 0 included, so it is never
    // empty here.
    for (const RecordProperty &p : Classe.recordClass().properties) {
        if (!textOf(value(p.name)).isEmpty())
            continue;
        bool required = false;
        for (const auto &a : p.attributes) {
            if (const auto *r = dynamic_cast<const TRequerido *>(a.get()))
                required = r->Requerido();
        }
        // The description counts only when it is the property's last attribute.
        const auto *description =
            p.attributes.isEmpty() ? nullptr : dynamic_cast<const TDescricao *>(p.attributes.last().get());
        if (description && required)
            return QStringLiteral("Valor não preenchido : ") + description->Descricao();
    }
    return {};
}

bool TFuncoes_BD::Testa_Doc(const TFuncoes_BD &Classe) const
{
    QString person;
    for (const RecordProperty &p : Classe.recordClass().properties) {
        const QString text = textOf(value(p.name));
        // Only the first Pessoa counts, and only when it is read before CNPJ_CPF: any value but F
        // means J. With no Pessoa first, person stays empty and the document is not checked.
        if (p.name == QLatin1String("Pessoa") && person.isEmpty()) {
            person = text == QLatin1String("F") ? QStringLiteral("F") : QStringLiteral("J");
        } else if (p.name == QLatin1String("CNPJ_CPF")) {
            if (person == QLatin1String("F") && !checkCpf(text))
                return false;
            if (person == QLatin1String("J") && !checkCnpj(text))
                return false;
        }
    }
    return true;
}

namespace {

// The digits before the check digits, separators skipped.
QList<int> bodyDigits(const QString &number)
{
    QList<int> d;
    // Stops two characters short of the end, because those are the check digits, which matches
    // compares as text.
    for (qsizetype i = 0; i + 2 < number.size(); ++i) {
        const QChar c = number.at(i);
        if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.'))
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            throw DocumentError(
                QStringLiteral("'%1' não é um dígito válido em %2").arg(c).arg(number).toStdString());
        d.append(c.unicode() - u'0');
    }
    return d;
}

int checkDigit(int remainder)
{
    return remainder < 2 ? 0 : 11 - remainder;
}

bool matches(const QString &number, int sum1, int sum2)
{
    // Remainders 0 and 1 give check digit 0; the second sum also weighs the first check digit by
    // 2.
    const int c1 = checkDigit(sum1 % 11);
    const int c2 = checkDigit((sum2 + 2 * c1) % 11);
    return QString::number(c1) + QString::number(c2) == number.right(2);
}

} // namespace

bool checkCpf(const QString &number)
{
    const QList<int> d = bodyDigits(number);
    int sum1 = 0;
    int sum2 = 0;
    // Weights run 10 down to 2 and 11 down to 3. For 111.444.777-35: sum1 is 162, remainder 8,
    // check 3; sum2 is 198, plus 6 makes 204, remainder 6, check 5; "35" matches.
    for (int k = 1; k <= d.size(); ++k) {
        sum1 += d.at(k - 1) * (11 - k);
        sum2 += d.at(k - 1) * (12 - k);
    }
    return matches(number, sum1, sum2);
}

bool checkCnpj(const QString &number)
{
    const QList<int> d = bodyDigits(number);
    int sum1 = 0;
    int sum2 = 0;
    for (int k = 1; k <= d.size(); ++k) {
        // Weights run 5 to 2 then 9 to 2 for the first sum, and 6 to 2 then 9 to 3 for the second,
        // over the body digits.
        sum1 += d.at(k - 1) * (k <= 4 ? 6 - k : 14 - k);
        sum2 += d.at(k - 1) * (k <= 5 ? 7 - k : 15 - k);
    }
    return matches(number, sum1, sum2);
}
