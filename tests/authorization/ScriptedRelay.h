#pragma once

#include "tests/support/LoopbackHttp.h"

// The stand-in data server behind a relay whose card check and authorization answer scripted texts when the
// test gives them. Counts the authorization requests.
class ScriptedRelay : public LoopbackHttp
{
public:
    explicit ScriptedRelay(quint16 portaServidor)
    {
        relayTo(portaServidor);
        script = [this](const Request &pedido) -> std::optional<QByteArray> {
            if (!pedido.target.contains("Exec_Autoriza_Solavi"))
                return std::nullopt;
            const bool verificacao = pedido.target.contains("/-88/");
            if (!verificacao)
                ++autorizacoesPedidas;
            const QString &roteiro = verificacao ? respostaVerificacao : respostaAutorizacao;
            if (roteiro.isNull())
                return std::nullopt;
            return resultReply(roteiro);
        };
    }

    QString respostaVerificacao; // null: the real server answers
    QString respostaAutorizacao; // null: the real server answers
    int autorizacoesPedidas = 0;
};
