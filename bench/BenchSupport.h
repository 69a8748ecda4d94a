#pragma once

#include "tests/support/LoopbackHttp.h"

#include <QList>
#include <QObject>
#include <QThread>

#include <memory>

class ClientEnvironment;

// The middle value of a benchmark's runs.
double median(QList<double> values);

// Before the application of a benchmark that drives the client's windows: offscreen, unless QT_QPA_PLATFORM
// names a platform.
void preferOffscreen();

// Starts the stand-in data server (from the benchmark's own folder unless RZ_BIN_DIR names one) and logs the
// client in to company 12, "CLINICA SAO LUCAS". False, with the reason on standard error, when the server did
// not start.
bool startClinic(ClientEnvironment &env);

// A wide-area link to a server on loopback: every byte crosses it in half the round trip, in either
// direction. The link runs on a thread of its own, so that the client's work does not hold the delays back.
class DelayedLink
{
public:
    DelayedLink(quint16 serverPort, int roundTripMs);
    ~DelayedLink();
    DelayedLink(const DelayedLink &) = delete;
    DelayedLink &operator=(const DelayedLink &) = delete;

    // Where the client connects to reach the server through the link.
    quint16 port() const { return m_relay->port(); }
    const LoopbackHttp &relay() const { return *m_relay; }

private:
    QThread m_thread;
    QObject m_onThread;
    std::unique_ptr<LoopbackHttp> m_relay;
};
