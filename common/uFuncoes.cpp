/*
 * Small text, formatting, password and access helpers, plus the ending of processes through the
 * platform Processes interface. The text helpers take 1-based positions and give an empty result
 * for a zero or negative count or width instead of failing. Several build on each other, such as
 * Centraliza on Esquerda and Replica, and SoNumeros on RemoveAcentos. ApagaProcessos and KillTask
 * both go through endProcesses, differing only in letter case and failure reporting.
 */
#include "common/uFuncoes.h"

#include "common/PasswordAddends.h"
#include "common/platform/Processes.h"

#include <QCoreApplication>
#include <cmath>
#include <limits>

#include <algorithm>

QString Esquerda(const QString &text, int n)
{
    return n <= 0 ? QString() : text.left(n);
}

QString Direita(const QString &text, int n)
{
    return n <= 0 ? QString() : text.right(n);
}

QString Replica(const QString &text, int n)
{
    return n <= 0 ? QString() : text.repeated(n);
}

QString PreencheDireita(const QString &text, int width, QChar fillChar)
{
    if (width <= 0)
        return {};
    // Pads or cuts to exactly width: "ab" at width 4 with '.' gives "ab..", and "abcdef" gives
    // "abcd".
    return (text + QString(width, fillChar)).left(width);
}

QString PreencheEsquerda(const QString &text, int width, QChar fillChar)
{
    if (width <= 0)
        return {};
    // Cuts from the left when too long: "abcdef" at width 4 gives "cdef".
    return (QString(width, fillChar) + text).right(width);
}

QString Centraliza(const QString &text, int width, QChar fillChar)
{
    // Extra fill goes on the right, then the result is cut to width: "ab" at width 7 gives k = 2
    // and "..ab...". A text wider than width gets no fill on the left and is cut on the right.
    const int k = (width - static_cast<int>(text.size())) / 2;
    const QString fill(1, fillChar);
    return Esquerda(Replica(fill, k) + text + Replica(fill, k + 2), width);
}

QString Copia(const QString &text, int position, int count)
{
    // Position 1 is the first character; positions below 1 count as 1, and a count below 1 takes
    // the rest.
    const int start = position < 1 ? 0 : position - 1;
    if (start >= text.size())
        return {};
    return count < 1 ? text.mid(start) : text.mid(start, count);
}

QString Apara(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    // Any code at or below 32, so control characters as well as spaces, is trimmed from both ends.
    while (start < end && text.at(start).unicode() <= 32)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 32)
        --end;
    return text.mid(start, end - start);
}

QString ExtraiToken(QString &text, const QString &separator, QString &token)
{
    const qsizetype p = separator.isEmpty() ? -1 : text.indexOf(separator);
    // With no separator, or an empty one, the whole text becomes the token and text is left empty.
    if (p < 0) {
        token = text;
        text.clear();
    } else {
        token = text.left(p);
        text = text.mid(p + 1);
    }
    return token;
}

QString Aspas(const QString &text)
{
    QString escaped = text;
    // Each single quote is doubled, as SQL string literals need: it's gives 'it''s'.
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

QString NumeroComZeros(int width, int decimals, double number)
{
    if (decimals < 0)
        decimals = 0;
    // Halves round away from zero, as fixed-point formatting of the platform does.
    const double scale = std::pow(10.0, decimals);
    // Adding 0.0 turns a negative zero into a positive one, so -0.004 with 2 decimals gives
    // "0.00", not "-0.00".
    const double rounded = std::round(number * scale) / scale + 0.0;
    const QString text = Apara(QString::number(rounded, 'f', decimals));
    // Zeros go on the left, then the rightmost width characters are kept: 3.14159 at width 5 with
    // 2 decimals gives "03.14"; a wider text loses its leading characters.
    return Direita(QString(qMax(width, 0), QLatin1Char('0')) + text, width);
}

QString DataSQL(const QDate &date)
{
    // Month, day, then year: month 3 and day 7 give "03/07/" and then the four-digit year.
    return NumeroComZeros(2, 0, date.month()) + QLatin1Char('/') + NumeroComZeros(2, 0, date.day()) +
           QLatin1Char('/') + NumeroComZeros(4, 0, date.year());
}

QString FormataFone(const QString &text)
{
    // Eleven characters: "11987654321" gives "(11)9.8765.4321"; any other length is laid out as
    // ten: "1134567890" gives "(11)3456.7890".
    if (text.size() == 11)
        return QLatin1Char('(') + Copia(text, 1, 2) + QLatin1Char(')') + Copia(text, 3, 1) +
               QLatin1Char('.') + Copia(text, 4, 4) + QLatin1Char('.') + Copia(text, 8, 4);
    return QLatin1Char('(') + Copia(text, 1, 2) + QLatin1Char(')') + Copia(text, 3, 4) + QLatin1Char('.') +
           Copia(text, 7, 4);
}

QVariant Iif(const QVariant &condition, const QVariant &ifTrue, const QVariant &ifFalse)
{
    return condition.toBool() ? ifTrue : ifFalse;
}

QString RemoveAcentos(const QString &text)
{
    // The two strings are parallel: a character found at an index of accented becomes the one at
    // the same index of plain.
    static const QString accented = QStringLiteral("àâêôûãõáéíóúçüÀÂÊÔÛÃÕÁÉÍÓÚÇÜºª");
    static const QString plain = QStringLiteral("aaeouaoaeioucuAAEOUAOAEIOUCUoa");
    QString result = text;
    for (QChar &c : result) {
        const qsizetype k = accented.indexOf(c);
        if (k >= 0)
            c = plain.at(k);
    }
    return result;
}

QString SoNumeros(const QString &text, bool allowMinus)
{
    // A minus, when allowed, is kept wherever it appears, not only in first place.
    const QString allowed = allowMinus ? QStringLiteral("-0123456789") : QStringLiteral("0123456789");
    QString result;
    for (QChar c : RemoveAcentos(text)) {
        if (allowed.contains(c))
            result.append(c);
    }
    return result;
}

QString ApenasDigitos(const QString &text)
{
    QString result;
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result.append(c);
    }
    return result;
}

QString MaiusculasAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return result;
}

bool InteiroDecimal(const QString &text, qint32 &value)
{
    const QString digits = Apara(text);
    if (digits.isEmpty())
        return false;
    // No sign is taken. The check after each digit keeps total at most 2147483647 before the next
    // multiply, so qint64 never overflows; "2147483648" is refused.
    qint64 total = 0;
    for (QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        total = total * 10 + (c.unicode() - '0');
        if (total > std::numeric_limits<qint32>::max())
            return false;
    }
    value = static_cast<qint32>(total);
    return true;
}

QString CodificaSenha(const QString &text, int n)
{
    const QList<int> addends = PasswordAddends::current();
    QString result;
    for (int i = 1; i <= n; ++i) {
        // Position i of the reversed text is character n - i + 1 of the original; missing ones read as blank.
        const int source = n - i;
        const char16_t code = source < text.size() ? text.at(source).unicode() : u' ';
        const int addend = addends.at((i - 1) % addends.size());
        result.append(QChar(static_cast<char16_t>((code + addend) & 0xFFFF)));
    }
    return result;
}

bool TemAcesso(const QString &rights, int position)
{
    if (position < 1 || position > rights.size())
        return false;
    return rights.at(position - 1) == QLatin1Char('X');
}

namespace {

// The system names programs as Windows does ("Renovex.exe"); here executables carry no ".exe", so an
// entry matches the name as given or the name without its trailing ".exe".
QStringList namesToMatch(const QString &name)
{
    QStringList names{name};
    // The size check keeps a bare ".exe" from becoming an empty name.
    if (name.size() > 4 && name.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        names.append(name.left(name.size() - 4));
    return names;
}

bool matches(const QString &exe, const QStringList &names, bool ignoreCase)
{
    return std::ranges::any_of(names, [&](const QString &name) {
        // Letter case is folded for the ASCII letters only.
        return ignoreCase ? MaiusculasAscii(exe) == MaiusculasAscii(name) : exe == name;
    });
}

// Ends the matching processes of the caller's own session, the calling process last so that a name that
// includes it ends all others first. Returns the outcome of the last attempt, 0 when nothing matched.
int endProcesses(const QString &name, bool ignoreCase, platform::Processes &processes,
                 const platform::FailureReport &reportFailure)
{
    const QStringList names = namesToMatch(name);
    const qint64 self = QCoreApplication::applicationPid();
    const qint64 session = processes.currentSession();
    int result = 0;
    bool includesSelf = false;
    const QList<platform::ProcessEntry> entries = processes.snapshot();
    for (const platform::ProcessEntry &entry : entries) {
        // Another session's program is another operator's work (Remote Desktop, fast user switching).
        if (entry.session != session || !matches(entry.exeName, names, ignoreCase))
            continue;
        if (entry.pid == self) {
            includesSelf = true;
            continue;
        }
        try {
            // A throwing terminate leaves result as the previous attempt set it, and the scan goes
            // on.
            result = processes.terminate(entry.pid) ? 1 : 0;
        } catch (...) {
            if (reportFailure)
                reportFailure(QStringLiteral("Falha ao encerrar o processo !"));
        }
    }
    if (includesSelf)
        result = processes.terminate(self) ? 1 : 0;
    return result;
}

} // namespace

void ApagaProcessos(const QString &program, platform::Processes &processes,
                    const platform::FailureReport &reportFailure)
{
    endProcesses(program, false, processes, reportFailure);
}

int KillTask(const QString &exeFileName, platform::Processes &processes)
{
    return endProcesses(exeFileName, true, processes, {});
}
