#pragma once

#include "tests/support/LoopbackHttp.h"

// The stand-in data server behind a relay whose card check and authorization answer scripted texts when the
// test gives them. Counts the authorization requests.
class ScriptedRelay : public LoopbackHttp
{
public:
    explicit ScriptedRelay(quint16 serverPort)
    {
        relayTo(serverPort);
        script = [this](const Request &request) -> std::optional<QByteArray> {
            if (!request.target.contains("Exec_Autoriza_Solavi"))
                return std::nullopt;
            const bool isCheck = request.target.contains("/-88/");
            if (!isCheck)
                ++authorizationsAsked;
            const QString &scripted = isCheck ? checkReply : authorizationReply;
            if (scripted.isNull())
                return std::nullopt;
            return resultReply(scripted);
        };
    }

    QString checkReply;         // null: the real server answers
    QString authorizationReply; // null: the real server answers
    int authorizationsAsked = 0;
};
