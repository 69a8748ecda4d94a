#include "client/reports/IniFile.h"

#include "common/Windows1252.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

QString nomeDaSecao(const QString &linha)
{
    const QString t = linha.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype fim = t.indexOf(QLatin1Char(']'));
    return fim < 0 ? QString() : t.mid(1, fim - 1).trimmed();
}

bool ehSecao(const QString &linha)
{
    const QString t = linha.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']'));
}

} // namespace

IniFile::IniFile(QString caminho) : m_caminho(std::move(caminho))
{
    QFile f(m_caminho);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QString texto = decodifica(f.readAll());
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_linhas = texto.split(QLatin1Char('\n'));
    if (!m_linhas.isEmpty() && m_linhas.last().isEmpty())
        m_linhas.removeLast();
}

QString IniFile::decodifica(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                      : QStringConverter::Utf16BE);
        return d.decode(bytes.mid(2));
    }
    const QByteArray corpo = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString texto = utf8.decode(corpo);
    if (!utf8.hasError())
        return texto;
    return fromWindows1252(corpo);
}

qsizetype IniFile::secao(const QString &nome) const
{
    for (qsizetype i = 0; i < m_linhas.size(); ++i) {
        if (ehSecao(m_linhas.at(i)) && nomeDaSecao(m_linhas.at(i)).compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

qsizetype IniFile::fimDaSecao(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_linhas.size() && !ehSecao(m_linhas.at(i)))
        ++i;
    return i;
}

qsizetype IniFile::chave(qsizetype header, const QString &nome) const
{
    const qsizetype fim = fimDaSecao(header);
    for (qsizetype i = header + 1; i < fim; ++i) {
        const QString t = m_linhas.at(i).trimmed();
        if (t.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype igual = t.indexOf(QLatin1Char('='));
        if (igual > 0 && t.left(igual).trimmed().compare(nome, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::leTexto(const QString &secaoNome, const QString &chaveNome, const QString &padrao) const
{
    const qsizetype s = secao(secaoNome);
    if (s < 0)
        return padrao;
    const qsizetype k = chave(s, chaveNome);
    if (k < 0)
        return padrao;
    const QString &linha = m_linhas.at(k);
    QString valor = linha.mid(linha.indexOf(QLatin1Char('=')) + 1).trimmed();
    if (valor.size() >= 2 && (valor.front() == QLatin1Char('"') || valor.front() == QLatin1Char('\'')) &&
        valor.back() == valor.front())
        valor = valor.mid(1, valor.size() - 2);
    return valor;
}

int IniFile::leInteiro(const QString &secaoNome, const QString &chaveNome, int padrao) const
{
    bool ok = false;
    const int v = leTexto(secaoNome, chaveNome, QString()).toInt(&ok, 10);
    return ok ? v : padrao;
}

void IniFile::escreve(const QString &secaoNome, const QString &chaveNome, const QString &valor)
{
    const QString linha = chaveNome + QLatin1Char('=') + valor;
    qsizetype s = secao(secaoNome);
    if (s < 0) {
        m_linhas.append(QLatin1Char('[') + secaoNome + QLatin1Char(']'));
        m_linhas.append(linha);
        return;
    }
    const qsizetype k = chave(s, chaveNome);
    if (k >= 0) {
        m_linhas[k] = linha;
        return;
    }
    // After the section's last key, before any blank lines that separate it from the next one.
    qsizetype fim = fimDaSecao(s);
    while (fim > s + 1 && m_linhas.at(fim - 1).trimmed().isEmpty())
        --fim;
    m_linhas.insert(fim, linha);
}

bool IniFile::grava(QString &erro) const
{
    QSaveFile f(m_caminho);
    if (!f.open(QIODevice::WriteOnly)) {
        erro = f.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString &l : m_linhas) {
        bytes += toWindows1252(l);
        bytes += "\r\n";
    }
    f.write(bytes);
    if (!f.commit()) {
        erro = f.errorString();
        return false;
    }
    return true;
}
