#pragma once

#include "ProxyRespostas.h"

// The stand-in data server behind a relay whose card check and authorization answer scripted texts when the
// test gives them. Counts the authorization requests.
class ProxyRoteiro : public ProxyRespostas
{
public:
    using ProxyRespostas::ProxyRespostas;

    QString respostaVerificacao; // null: the real server answers
    QString respostaAutorizacao; // null: the real server answers
    int autorizacoesPedidas = 0;

protected:
    std::optional<QString> respostaPara(const QByteArray &alvo) override
    {
        if (!alvo.contains("Exec_Autoriza_Solavi"))
            return std::nullopt;
        const bool verificacao = alvo.contains("/-88/");
        if (!verificacao)
            ++autorizacoesPedidas;
        const QString &roteiro = verificacao ? respostaVerificacao : respostaAutorizacao;
        if (roteiro.isNull())
            return std::nullopt;
        return roteiro;
    }
};
