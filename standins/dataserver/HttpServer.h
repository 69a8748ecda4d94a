#pragma once

#include "standins/dataserver/TsmMethods.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>

// The REST front: http://HOST:PORT/datasnap/rest/TSM/METHOD/PARAM/.../, each connection served on a thread
// of its own, which runs its requests' statements on a database connection set it holds for the request. No
// session is kept between calls.
class HttpServer
{
public:
    HttpServer(TsmMethods &methods, const ServerConfig &config);
    ~HttpServer();

    // Binds the address; port 0 takes a free one. The bound port, or -1.
    int bind(const QString &host, quint16 portNumber);
    // Serves until stop() is called.
    bool serve();
    void stop();

    // Splits a request target into the method segment and its decoded URL parameters; false when the target
    // is not a call of the server class TSM.
    static bool parsePath(const std::string &target, QString &method, QStringList &parameters);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
