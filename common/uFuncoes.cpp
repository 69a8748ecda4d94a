#include "common/uFuncoes.h"

#include "common/PasswordAddends.h"
#include "common/platform/Processes.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include <algorithm>

QString Esquerda(const QString &texto, int n)
{
    return n <= 0 ? QString() : texto.left(n);
}

QString Direita(const QString &texto, int n)
{
    return n <= 0 ? QString() : texto.right(n);
}

QString Replica(const QString &texto, int n)
{
    return n <= 0 ? QString() : texto.repeated(n);
}

QString PreencheDireita(const QString &texto, int largura, QChar preenche)
{
    if (largura <= 0)
        return {};
    return (texto + QString(largura, preenche)).left(largura);
}

QString PreencheEsquerda(const QString &texto, int largura, QChar preenche)
{
    if (largura <= 0)
        return {};
    return (QString(largura, preenche) + texto).right(largura);
}

QString Centraliza(const QString &texto, int largura, QChar preenche)
{
    const int k = (largura - static_cast<int>(texto.size())) / 2;
    const QString fill(1, preenche);
    return Esquerda(Replica(fill, k) + texto + Replica(fill, k + 2), largura);
}

QString Copia(const QString &texto, int posicao, int quantidade)
{
    const int inicio = posicao < 1 ? 0 : posicao - 1;
    if (inicio >= texto.size())
        return {};
    return quantidade < 1 ? texto.mid(inicio) : texto.mid(inicio, quantidade);
}

QString Apara(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fim = texto.size();
    while (inicio < fim && texto.at(inicio).unicode() <= 32)
        ++inicio;
    while (fim > inicio && texto.at(fim - 1).unicode() <= 32)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString ExtraiToken(QString &texto, const QString &separador, QString &token)
{
    const qsizetype p = separador.isEmpty() ? -1 : texto.indexOf(separador);
    if (p < 0) {
        token = texto;
        texto.clear();
    } else {
        token = texto.left(p);
        texto = texto.mid(p + 1);
    }
    return token;
}

QString Aspas(const QString &texto)
{
    QString escapado = texto;
    escapado.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escapado + QLatin1Char('\'');
}

QString NumeroComZeros(int largura, int decimais, double numero)
{
    if (decimais < 0)
        decimais = 0;
    // Halves round away from zero, as fixed-point formatting of the platform does.
    const double escala = std::pow(10.0, decimais);
    const double arredondado = std::round(numero * escala) / escala + 0.0;
    const QString texto = Apara(QString::number(arredondado, 'f', decimais));
    return Direita(QString(qMax(largura, 0), QLatin1Char('0')) + texto, largura);
}

QString DataSQL(const QDate &data)
{
    return NumeroComZeros(2, 0, data.month()) + QLatin1Char('/') + NumeroComZeros(2, 0, data.day()) +
           QLatin1Char('/') + NumeroComZeros(4, 0, data.year());
}

QString FormataFone(const QString &texto)
{
    if (texto.size() == 11)
        return QLatin1Char('(') + Copia(texto, 1, 2) + QLatin1Char(')') + Copia(texto, 3, 1) +
               QLatin1Char('.') + Copia(texto, 4, 4) + QLatin1Char('.') + Copia(texto, 8, 4);
    return QLatin1Char('(') + Copia(texto, 1, 2) + QLatin1Char(')') + Copia(texto, 3, 4) + QLatin1Char('.') +
           Copia(texto, 7, 4);
}

QVariant Iif(const QVariant &condicao, const QVariant &seVerdade, const QVariant &seFalso)
{
    return condicao.toBool() ? seVerdade : seFalso;
}

QString RemoveAcentos(const QString &texto)
{
    static const QString acentuados = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜºª");
    static const QString simples = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCUoa");
    QString resultado = texto;
    for (QChar &c : resultado) {
        const qsizetype k = acentuados.indexOf(c);
        if (k >= 0)
            c = simples.at(k);
    }
    return resultado;
}

QString SoNumeros(const QString &texto, bool permiteMenos)
{
    const QString permitidos = permiteMenos ? QStringLiteral("-0123456789") : QStringLiteral("0123456789");
    QString resultado;
    for (QChar c : RemoveAcentos(texto)) {
        if (permitidos.contains(c))
            resultado.append(c);
    }
    return resultado;
}

QString ApenasDigitos(const QString &texto)
{
    QString resultado;
    for (QChar c : texto) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            resultado.append(c);
    }
    return resultado;
}

QString MaiusculasAscii(const QString &texto)
{
    QString resultado = texto;
    for (QChar &c : resultado) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return resultado;
}

bool InteiroDecimal(const QString &texto, qint32 &valor)
{
    const QString digitos = Apara(texto);
    if (digitos.isEmpty())
        return false;
    qint64 acumulado = 0;
    for (QChar c : digitos) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        acumulado = acumulado * 10 + (c.unicode() - '0');
        if (acumulado > std::numeric_limits<qint32>::max())
            return false;
    }
    valor = static_cast<qint32>(acumulado);
    return true;
}

QString CodificaSenha(const QString &texto, int n)
{
    const QList<int> adendos = PasswordAddends::current();
    QString resultado;
    for (int i = 1; i <= n; ++i) {
        // Position i of the reversed text is character n - i + 1 of the original; missing ones read as blank.
        const int origem = n - i;
        const char16_t codigo = origem < texto.size() ? texto.at(origem).unicode() : u' ';
        const int adendo = adendos.at((i - 1) % adendos.size());
        resultado.append(QChar(static_cast<char16_t>((codigo + adendo) & 0xFFFF)));
    }
    return resultado;
}

bool TemAcesso(const QString &acessos, int posicao)
{
    if (posicao < 1 || posicao > acessos.size())
        return false;
    return acessos.at(posicao - 1) == QLatin1Char('X');
}

namespace {

// The system names programs as Windows does ("Renovex.exe"); here executables carry no ".exe", so an
// entry matches the name as given or the name without its trailing ".exe".
QStringList nomesProcurados(const QString &nome)
{
    QStringList nomes{nome};
    if (nome.size() > 4 && nome.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        nomes.append(nome.left(nome.size() - 4));
    return nomes;
}

bool confere(const QString &exe, const QStringList &nomes, bool ignoraCaixa)
{
    return std::ranges::any_of(nomes, [&](const QString &nome) {
        return ignoraCaixa ? MaiusculasAscii(exe) == MaiusculasAscii(nome) : exe == nome;
    });
}

// Ends the matching processes of the caller's own session, the calling process last so that a name that
// includes it ends all others first. Returns the outcome of the last attempt, 0 when nothing matched.
int encerra(const QString &nome, bool ignoraCaixa, platform::Processes &tabela,
            const platform::FailureReport &relataFalha)
{
    const QStringList nomes = nomesProcurados(nome);
    const qint64 proprio = QCoreApplication::applicationPid();
    const qint64 sessao = tabela.currentSession();
    int resultado = 0;
    bool incluiProprio = false;
    const QList<platform::ProcessEntry> entradas = tabela.snapshot();
    for (const platform::ProcessEntry &entrada : entradas) {
        // Another session's program is another operator's work (Remote Desktop, fast user switching).
        if (entrada.session != sessao || !confere(entrada.exeName, nomes, ignoraCaixa))
            continue;
        if (entrada.pid == proprio) {
            incluiProprio = true;
            continue;
        }
        try {
            resultado = tabela.terminate(entrada.pid) ? 1 : 0;
        } catch (...) {
            if (relataFalha)
                relataFalha(QStringLiteral("Falha ao encerrar o processo !"));
        }
    }
    if (incluiProprio)
        resultado = tabela.terminate(proprio) ? 1 : 0;
    return resultado;
}

} // namespace

void ApagaProcessos(const QString &programa, platform::Processes &tabela,
                    const platform::FailureReport &relataFalha)
{
    encerra(programa, false, tabela, relataFalha);
}

int KillTask(const QString &exeFileName, platform::Processes &tabela)
{
    return encerra(exeFileName, true, tabela, {});
}
