/*
 * Helpers the benchmarks share: a median of timings, offscreen windows by default, starting the
 * server with a company logged in, and a relay that lives wholly on its own thread.
 */
#include "bench/BenchSupport.h"

#include "client/app/LoginState.h"
#include "tests/support/ClientEnvironment.h"

#include <QCoreApplication>

#include <algorithm>

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // Needs at least one value; an even count takes the upper middle one, e.g. index 2 of four.
    return values.at(values.size() / 2);
}

void preferOffscreen()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool startClinic(ClientEnvironment &env)
{
    if (qEnvironmentVariableIsEmpty("RZ_BIN_DIR"))
        qputenv("RZ_BIN_DIR", QCoreApplication::applicationDirPath().toUtf8());
    if (!env.start())
        return false;
    loginState().CodEmpresa = QStringLiteral("12");
    loginState().NomeEmpresa = QStringLiteral("CLINICA SAO LUCAS");
    return true;
}

DelayedLink::DelayedLink(quint16 serverPort, int roundTripMs)
{
    m_onThread.moveToThread(&m_thread);
    m_thread.start();
    // Blocks until the relay exists on the thread, so port() is usable on return.
    QMetaObject::invokeMethod(
        &m_onThread,
        [&] {
            m_relay = std::make_unique<LoopbackHttp>();
            m_relay->relayTo(serverPort);
            m_relay->setRoundTrip(roundTripMs);
        },
        Qt::BlockingQueuedConnection);
}

DelayedLink::~DelayedLink()
{
    QMetaObject::invokeMethod(
        &m_onThread, [&] { m_relay.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}
