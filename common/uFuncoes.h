#pragma once

#include "common/platform/Processes.h"

#include <QDate>
#include <QString>
#include <QVariant>

// Shared text, format, password, access and process helpers. Texts are 16-bit strings with 1-based positions.

QString Esquerda(const QString &text, int n);
QString Direita(const QString &text, int n);
QString Replica(const QString &text, int n);
QString PreencheDireita(const QString &text, int width, QChar fillChar);
QString PreencheEsquerda(const QString &text, int width, QChar fillChar);
QString Centraliza(const QString &text, int width, QChar fillChar);
QString Copia(const QString &text, int position, int count);
QString Apara(const QString &text);
QString ExtraiToken(QString &text, const QString &separator, QString &token);

QString Aspas(const QString &text);
QString NumeroComZeros(int width, int decimals, double number);
QString DataSQL(const QDate &date);
QString FormataFone(const QString &text);
QVariant Iif(const QVariant &condition, const QVariant &ifTrue, const QVariant &ifFalse);

QString RemoveAcentos(const QString &text);
QString SoNumeros(const QString &text, bool allowMinus);
QString ApenasDigitos(const QString &text);

// Upper-cases the ASCII letters a to z only.
QString MaiusculasAscii(const QString &text);
// A decimal integer that fits in 32 bits, blanks around it allowed; false for anything else.
bool InteiroDecimal(const QString &text, qint32 &value);

QString CodificaSenha(const QString &text, int n);
// Whether the rights string (one character per position, "X" granted) grants the 1-based position.
bool TemAcesso(const QString &rights, int position);

// The card issuer's prefix when no setting gives one.
inline QString PrefixoCartaoPadrao()
{
    return QStringLiteral("636019");
}

// Both process operations end only processes of the caller's own session (Windows) or user (Linux).
// Ends every process of the table named program (exact name, ".exe" optional); a refused ending goes to
// reportFailure and the scan goes on.
void ApagaProcessos(const QString &program, platform::Processes &processes,
                    const platform::FailureReport &reportFailure);
// Ends the processes of exeFileName in any letter case; refusals are not reported. 1 when the last ending
// was accepted, 0 otherwise or when nothing matched.
int KillTask(const QString &exeFileName, platform::Processes &processes);
