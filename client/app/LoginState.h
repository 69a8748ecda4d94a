#pragma once

#include <QDate>
#include <QString>

// The program-wide login state: empty at start, filled by a successful login.
struct LoginState
{
    qint32 CodUsuario = 0;
    QString NomeUsuario;
    QString AcessosUsuario;
    QString CodEmpresa;
    QString NomeEmpresa;
    QDate DataServidor;
    QString PrefixoCartao; // card issuer prefix, set after the first login
};

LoginState &loginState();
void clearLoginState();

// Whether the logged-in user holds the right at the 1-based position.
bool TemAcesso(int posicao);
