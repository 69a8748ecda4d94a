#include "client/reports/ReportDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>
#include <utility>

namespace {

const QString formato = QStringLiteral("Rodarezuror-relatorio");
constexpr int versao = 1;
// Far beyond any report and settings file, short of what would exhaust memory when a page is laid out.
constexpr int maxLinhas = 1000;
constexpr int maxColunas = 1000;

template <typename E, std::size_t N>
QString nomeDe(const std::array<std::pair<E, const char *>, N> &tabela, E valor)
{
    for (const auto &[v, nome] : tabela) {
        if (v == valor)
            return QLatin1String(nome);
    }
    return {};
}

template <typename E, std::size_t N>
bool valorDe(const std::array<std::pair<E, const char *>, N> &tabela, const QJsonValue &nome, E &valor)
{
    for (const auto &[v, n] : tabela) {
        if (nome.toString() == QLatin1String(n)) {
            valor = v;
            return true;
        }
    }
    return false;
}

constexpr std::array<std::pair<FontPitch, const char *>, 5> fontes{{{FontPitch::S05cpp, "S05cpp"},
                                                                    {FontPitch::S10cpp, "S10cpp"},
                                                                    {FontPitch::S12cpp, "S12cpp"},
                                                                    {FontPitch::S17cpp, "S17cpp"},
                                                                    {FontPitch::S20cpp, "S20cpp"}}};
constexpr std::array<std::pair<LinesPerInch, const char *>, 2> lpps{
    {{LinesPerInch::Seis, "Seis"}, {LinesPerInch::Oito, "Oito"}}};
constexpr std::array<std::pair<AccentMode, const char *>, 2> acentos{
    {{AccentMode::Transliterate, "Transliterate"}, {AccentMode::SemAcento, "SemAcento"}}};
constexpr std::array<std::pair<PrinterModel, const char *>, 5> modelos{{{PrinterModel::Epson, "Epson"},
                                                                        {PrinterModel::Grafico, "Grafico"},
                                                                        {PrinterModel::Rima, "Rima"},
                                                                        {PrinterModel::HP, "HP"},
                                                                        {PrinterModel::Bobina, "Bobina"}}};

QJsonArray textos(const QStringList &lista)
{
    QJsonArray a;
    for (const QString &t : lista)
        a.append(t);
    return a;
}

bool listaDeTextos(const QJsonValue &valor, QStringList &lista)
{
    if (!valor.isArray())
        return false;
    const QJsonArray a = valor.toArray();
    for (const auto &v : a) {
        if (!v.isString())
            return false;
        lista.append(v.toString());
    }
    return true;
}

bool inteiro(const QJsonValue &valor, int minimo, int maximo, int &saida)
{
    if (!valor.isDouble())
        return false;
    const double d = valor.toDouble();
    if (!(d >= minimo && d <= maximo) || std::trunc(d) != d)
        return false;
    saida = int(d);
    return true;
}

// Lower case without accents, one character for one, so positions stay those of the page.
QChar dobra(QChar c)
{
    if (c.unicode() < 0x80)
        return c.toLower();
    const QString d = QString(c).normalized(QString::NormalizationForm_D);
    return d.isEmpty() ? c : d.at(0).toLower();
}

QString dobra(const QString &texto)
{
    QString out;
    out.reserve(texto.size());
    for (QChar c : texto) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        out.append(dobra(c));
    }
    return out;
}

} // namespace

QByteArray reportDocumentBytes(const TextJob &trabalho)
{
    QJsonArray paginas;
    for (const TextPage &pagina : trabalho.paginas) {
        QJsonArray p;
        for (const PageText &t : pagina.textos)
            p.append(QJsonArray{t.linha, t.coluna, t.texto, t.negrito});
        paginas.append(p);
    }
    QJsonArray dados;
    for (const QStringList &linha : trabalho.dados)
        dados.append(textos(linha));
    const QJsonObject o{
        {QStringLiteral("formato"), formato},
        {QStringLiteral("versao"), versao},
        {QStringLiteral("titulo"), trabalho.titulo},
        {QStringLiteral("linhas"), trabalho.linhas},
        {QStringLiteral("colunas"), trabalho.colunas},
        {QStringLiteral("fonte"), nomeDe(fontes, trabalho.fonte)},
        {QStringLiteral("lpp"), nomeDe(lpps, trabalho.lpp)},
        {QStringLiteral("acentuacao"), nomeDe(acentos, trabalho.acentuacao)},
        {QStringLiteral("modelo"), nomeDe(modelos, trabalho.modelo)},
        {QStringLiteral("remalina"), trabalho.remalina},
        {QStringLiteral("zebrada"), trabalho.zebrada},
        {QStringLiteral("paginas"), paginas},
        {QStringLiteral("colunasDados"), textos(trabalho.colunasDados)},
        {QStringLiteral("dados"), dados},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

bool readReportDocument(const QByteArray &bytes, TextJob &trabalho, QString &erro)
{
    const QString naoE = QStringLiteral("O arquivo não é um relatório salvo pelo Rodarezuror");
    if (bytes.size() > reportDocumentMaxBytes) {
        erro = naoE + QStringLiteral(" (grande demais).");
        return false;
    }
    QJsonParseError analise{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &analise);
    const QJsonObject o = doc.object();
    if (analise.error != QJsonParseError::NoError || !doc.isObject() ||
        o.value(QStringLiteral("formato")).toString() != formato) {
        erro = naoE + QLatin1Char('.');
        return false;
    }
    if (o.value(QStringLiteral("versao")).toInt() != versao) {
        erro = naoE + QStringLiteral(" nesta versão.");
        return false;
    }
    TextJob t;
    bool ok = o.value(QStringLiteral("titulo")).isString() &&
              inteiro(o.value(QStringLiteral("linhas")), 1, maxLinhas, t.linhas) &&
              inteiro(o.value(QStringLiteral("colunas")), 1, maxColunas, t.colunas) &&
              valorDe(fontes, o.value(QStringLiteral("fonte")), t.fonte) &&
              valorDe(lpps, o.value(QStringLiteral("lpp")), t.lpp) &&
              valorDe(acentos, o.value(QStringLiteral("acentuacao")), t.acentuacao) &&
              valorDe(modelos, o.value(QStringLiteral("modelo")), t.modelo) &&
              o.value(QStringLiteral("remalina")).isBool() && o.value(QStringLiteral("zebrada")).isBool() &&
              o.value(QStringLiteral("paginas")).isArray() &&
              listaDeTextos(o.value(QStringLiteral("colunasDados")), t.colunasDados) &&
              o.value(QStringLiteral("dados")).isArray();
    t.titulo = o.value(QStringLiteral("titulo")).toString();
    t.remalina = o.value(QStringLiteral("remalina")).toBool();
    t.zebrada = o.value(QStringLiteral("zebrada")).toBool();
    const QJsonArray paginas = o.value(QStringLiteral("paginas")).toArray();
    for (qsizetype p = 0; ok && p < paginas.size(); ++p) {
        ok = paginas.at(p).isArray();
        TextPage pagina;
        const QJsonArray lista = paginas.at(p).toArray();
        for (qsizetype i = 0; ok && i < lista.size(); ++i) {
            const QJsonArray item = lista.at(i).toArray();
            PageText texto;
            ok = item.size() == 4 && inteiro(item.at(0), -maxLinhas, 2 * maxLinhas, texto.linha) &&
                 inteiro(item.at(1), -maxColunas, 2 * maxColunas, texto.coluna) && item.at(2).isString() &&
                 item.at(3).isBool();
            texto.texto = item.at(2).toString();
            texto.negrito = item.at(3).toBool();
            pagina.textos.append(texto);
        }
        t.paginas.append(pagina);
    }
    const QJsonArray dados = o.value(QStringLiteral("dados")).toArray();
    for (qsizetype i = 0; ok && i < dados.size(); ++i) {
        QStringList linha;
        ok = listaDeTextos(dados.at(i), linha);
        t.dados.append(linha);
    }
    if (!ok) {
        erro = naoE + QStringLiteral(" (conteúdo inválido).");
        return false;
    }
    trabalho = std::move(t);
    return true;
}

QByteArray reportCsvBytes(const TextJob &trabalho)
{
    const auto linha = [](const QStringList &campos) {
        QStringList saida;
        for (QString c : campos) {
            if (c.contains(QLatin1Char(';')) || c.contains(QLatin1Char('"')) ||
                c.contains(QLatin1Char('\n')) || c.contains(QLatin1Char('\r')))
                c = QLatin1Char('"') + c.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
            saida.append(c);
        }
        return saida.join(QLatin1Char(';')).toUtf8() + "\r\n";
    };
    QByteArray out("\xEF\xBB\xBF");
    out += linha(trabalho.colunasDados);
    for (const QStringList &d : trabalho.dados)
        out += linha(d);
    return out;
}

QList<TextMatch> findInJob(const TextJob &trabalho, const QString &texto)
{
    QList<TextMatch> achados;
    const QString agulha = dobra(texto);
    if (agulha.trimmed().isEmpty())
        return achados;
    for (int p = 0; p < trabalho.paginas.size(); ++p) {
        const QList<GridLine> grade = trabalho.paginas.at(p).grade(trabalho.linhas, trabalho.colunas);
        for (int l = 0; l < grade.size(); ++l) {
            QString linha = grade.at(l).texto;
            for (QChar &c : linha)
                c = dobra(c);
            for (qsizetype i = linha.indexOf(agulha); i >= 0; i = linha.indexOf(agulha, i + agulha.size()))
                achados.append({p, l, int(i), int(agulha.size())});
        }
    }
    return achados;
}
