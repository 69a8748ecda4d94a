#include "client/registries/DoctorsFile.h"

#include "common/Windows1252.h"
#include "common/uFuncoes.h"

#include <QStringDecoder>

QString decodeTextFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString texto = utf8(bytes);
    if (utf8.hasError())
        return fromWindows1252(bytes);
    if (texto.startsWith(QChar(0xFEFF)))
        texto.remove(0, 1);
    return texto;
}

QStringList fileLines(const QString &texto)
{
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        linhas.append(texto.mid(inicio, i - inicio));
        if (c == QLatin1Char('\r') && i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    if (inicio < texto.size())
        linhas.append(texto.mid(inicio));
    return linhas;
}

DoctorLine splitDoctorLine(const QString &linha)
{
    QString resto = linha;
    QString token;
    DoctorLine m;
    m.codigo = SoNumeros(Apara(ExtraiToken(resto, QStringLiteral(";"), token)), false);
    m.nome = Esquerda(Apara(ExtraiToken(resto, QStringLiteral(";"), token)), 40);
    m.crm = Esquerda(Apara(ExtraiToken(resto, QStringLiteral(";"), token)), 20);
    return m;
}
