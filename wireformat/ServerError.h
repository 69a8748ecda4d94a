#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one error of the server link: transport failures, the server's error replies and malformed data alike.
// The message is what the user sees after the caller's prefix.
class ServerError : public std::exception
{
public:
    explicit ServerError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The text a handler shows after its prefix: the server link's message, or any other error's own text.
inline QString errorMessage(const std::exception &error)
{
    if (const auto *serverError = dynamic_cast<const ServerError *>(&error))
        return serverError->message();
    return QString::fromUtf8(error.what());
}
