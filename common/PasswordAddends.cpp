#include "common/PasswordAddends.h"

#include <QStringList>

namespace {
QList<int> &atual()
{
    static QList<int> valores = PasswordAddends::padrao();
    return valores;
}
} // namespace

namespace PasswordAddends {

QList<int> padrao()
{
    return {7, 3, 11, 5, 13, 2};
}

QList<int> atuais()
{
    return atual();
}

void define(const QList<int> &adendos)
{
    atual() = adendos.isEmpty() ? padrao() : adendos;
}

bool analisa(const QString &texto, QList<int> &adendos)
{
    QList<int> lidos;
    const QStringList partes = texto.split(QLatin1Char(','));
    for (const QString &parte : partes) {
        bool ok = false;
        const int valor = parte.trimmed().toInt(&ok);
        if (!ok || valor < 1 || valor > 255)
            return false;
        lidos.append(valor);
    }
    if (lidos.isEmpty())
        return false;
    adendos = lidos;
    return true;
}

QString formata(const QList<int> &adendos)
{
    QStringList partes;
    for (int valor : adendos)
        partes.append(QString::number(valor));
    return partes.join(QLatin1Char(','));
}

} // namespace PasswordAddends
