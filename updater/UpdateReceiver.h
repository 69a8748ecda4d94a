#pragma once

#include "common/platform/SignatureCheck.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class QIODevice;

// One transfer from the update server: the 8-byte little-endian length, then that many bytes. The content
// streams into a temporary file beside the target, which replaces the target only when exactly the announced
// length has arrived; on any fault the temporary file goes and the target stays as it was. Memory use is one
// fixed block whatever the file's size. With a signature check, the content is hashed as it is written and
// put in place only when the signature matches.
//
// A small reply (a signature) can be kept in memory instead, up to a limit: a longer announced length fails.
class UpdateReceiver
{
public:
    enum class State
    {
        Header,
        Content,
        Complete,
        Failed
    };
    enum class Fault
    {
        None,
        EmptyFile,      // the server announced 0 bytes
        NegativeLength, // the announced length is below 0
        TooMuchData,    // more bytes than announced
        NoReply,        // the connection closed before the length arrived
        ClosedEarly,    // the connection closed before all content arrived
        WriteFailed,    // the temporary file could not be created, written or put in place
        TooLarge,       // in memory: the announced length is beyond the limit
        BadSignature,   // the signature is not the configured key's signature of the content
    };

    struct InMemory
    {
        qint64 limit;
    };

    static constexpr int kHeaderSize = 8;

    explicit UpdateReceiver(QString targetPath, qint64 blockSize = qint64(256) * 1024);
    // Keeps the content in memory (content()); nothing is written.
    explicit UpdateReceiver(InMemory memory);
    ~UpdateReceiver();
    UpdateReceiver(const UpdateReceiver &) = delete;
    UpdateReceiver &operator=(const UpdateReceiver &) = delete;

    // Creates the temporary file now, so that an unwritable folder shows before anything is fetched.
    bool prepare();
    // The content is put in place only when signature (DER) is check's signature of it. Before any content.
    void requireSignature(std::unique_ptr<platform::SignatureCheck> check, QByteArray signature);
    // Takes every byte the device holds now. Bytes still waiting once the announced length is reached are
    // more than announced.
    State receive(QIODevice &source);
    // The same for bytes already in hand; moreWaiting tells that further bytes are known to follow.
    State receive(const char *data, qint64 size, bool moreWaiting = false);
    // The connection closed: a transfer that is not complete by now has failed.
    State endOfInput();
    // Gives up: the temporary file goes, the target stays as it was.
    void abandon();

    State state() const { return m_state; }
    Fault fault() const { return m_fault; }
    // The system's text for a write fault.
    QString fileError() const { return m_fileError; }
    QString targetPath() const { return m_targetPath; }
    qint64 announced() const { return m_announced; }
    qint64 received() const { return m_received; }
    // In memory: the content received.
    const QByteArray &content() const { return m_content; }

private:
    void fail(Fault fault);
    void failWrite(const QString &text);
    void finish(bool moreWaiting);
    void dropFile();
    qint64 takeHeader(const char *data, qint64 size);

    QString m_targetPath;
    // In memory: at most this many bytes, kept in m_content; -1 for a file.
    qint64 m_memoryLimit = -1;
    QByteArray m_content;
    std::unique_ptr<platform::SignatureCheck> m_check;
    QByteArray m_signature;
    // The new content, beside the target until it is complete and renamed over it.
    std::unique_ptr<QFile> m_file;
    QByteArray m_block;
    char m_header[kHeaderSize] = {};
    int m_headerFill = 0;
    qint64 m_announced = 0;
    qint64 m_received = 0;
    State m_state = State::Header;
    Fault m_fault = Fault::None;
    QString m_fileError;
};

// The check for Config_System.ini's "chave": a P-256 SubjectPublicKeyInfo in DER, in base64 on one line. Null
// when the text is not one.
std::unique_ptr<platform::SignatureCheck> signatureCheckFor(const QString &keyText);
