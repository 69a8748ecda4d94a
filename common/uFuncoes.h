#pragma once

#include "common/platform/Processes.h"

#include <QDate>
#include <QString>
#include <QVariant>

// Shared text, format, password, access and process helpers. Texts are 16-bit strings with 1-based positions.

QString Esquerda(const QString &texto, int n);
QString Direita(const QString &texto, int n);
QString Replica(const QString &texto, int n);
QString PreencheDireita(const QString &texto, int largura, QChar preenche);
QString PreencheEsquerda(const QString &texto, int largura, QChar preenche);
QString Centraliza(const QString &texto, int largura, QChar preenche);
QString Copia(const QString &texto, int posicao, int quantidade);
QString Apara(const QString &texto);
QString ExtraiToken(QString &texto, const QString &separador, QString &token);

QString Aspas(const QString &texto);
QString NumeroComZeros(int largura, int decimais, double numero);
QString DataSQL(const QDate &data);
QString FormataFone(const QString &texto);
QVariant Iif(const QVariant &condicao, const QVariant &seVerdade, const QVariant &seFalso);

QString RemoveAcentos(const QString &texto);
QString SoNumeros(const QString &texto, bool permiteMenos);
QString ApenasDigitos(const QString &texto);

// Upper-cases the ASCII letters a to z only.
QString MaiusculasAscii(const QString &texto);
// A decimal integer that fits in 32 bits, blanks around it allowed; false for anything else.
bool InteiroDecimal(const QString &texto, qint32 &valor);

QString CodificaSenha(const QString &texto, int n);
// Whether the rights string (one character per position, "X" granted) grants the 1-based position.
bool TemAcesso(const QString &acessos, int posicao);

// The card issuer's prefix when no setting gives one.
inline QString PrefixoCartaoPadrao()
{
    return QStringLiteral("636019");
}

// Both process operations end only processes of the caller's own session (Windows) or user (Linux).
// Ends the processes of programa (exact name, ".exe" optional) in tabela; a refused ending goes to
// relataFalha and the scan goes on.
void ApagaProcessos(const QString &programa, platform::Processes &tabela,
                    const platform::FailureReport &relataFalha);
// Ends the processes of exeFileName in any letter case; refusals are not reported. 1 when the last ending
// was accepted, 0 otherwise or when nothing matched.
int KillTask(const QString &exeFileName, platform::Processes &tabela);
