/*
 * Receives a length-prefixed file: a header whose first eight bytes hold a little-endian 64-bit
 * length, followed by exactly that many bytes. The content goes either into a uniquely named
 * temporary file beside the target or, in memory mode, into a byte array. State moves from Header
 * to Content and ends in Complete or Failed. Each failure removes the temporary file and leaves
 * the target untouched. On completion an optional signature check runs, and then the temporary
 * file replaces the target. Callers feed data through receive, report a closed connection with
 * endOfInput, and may give up through abandon.
 */
#include "updater/UpdateReceiver.h"

#include "common/platform/FileReplace.h"

#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <utility>

// The buffer is at least kHeaderSize, so a whole header always fits in one read. Beyond that, its
// size caps each content read.
UpdateReceiver::UpdateReceiver(QString targetPath, qint64 blockSize)
    : m_targetPath(std::move(targetPath)),
      m_block(std::max<qint64>(blockSize, kHeaderSize), Qt::Uninitialized)
{}

// A memory limit of zero or more marks memory mode; file mode keeps the default limit.
UpdateReceiver::UpdateReceiver(InMemory memory)
    : m_memoryLimit(memory.limit), m_block(std::max<qint64>(memory.limit, kHeaderSize), Qt::Uninitialized)
{}

UpdateReceiver::~UpdateReceiver()
{
    // Destroying an unfinished receiver removes its temporary file.
    abandon();
}

// Calling this again with a file already open succeeds. A finished receiver cannot be restarted,
// and memory mode needs no file.
bool UpdateReceiver::prepare()
{
    if (m_file)
        return true;
    if (m_state == State::Failed || m_state == State::Complete)
        return false;
    if (m_memoryLimit >= 0)
        return true;
    // On Linux the target's permissions (a program file stays executable), or the usual ones for a new file;
    // on Windows the folder's access list.
    const QFileInfo existing(m_targetPath);
    const QFileDevice::Permissions permissions =
        existing.exists() ? existing.permissions()
                          : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
    // Unbuffered: each block goes straight to the system, no second copy in memory. NewOnly: never another
    // program's file of the same name.
    for (int attempt = 0; attempt < 16; ++attempt) {
        // The name is the target plus a random 32-bit value as eight zero-padded hex digits:
        // generate() = 0x1a2b gives "TARGET.00001a2b.novo".
        m_file = std::make_unique<QFile>(
            QStringLiteral("%1.%2.novo")
                .arg(m_targetPath)
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        if (platform::openReplacement(*m_file, permissions))
            return true;
        // Only a name collision (an open error on a name that already exists) is retried, up to 16
        // names in all; any other error stops at once.
        if (m_file->error() != QFileDevice::OpenError || !m_file->exists())
            break;
    }
    // The error text is taken before the file object is released.
    const QString text = m_file->errorString();
    m_file.reset();
    failWrite(text);
    return false;
}

// Must come before any content arrives, because only bytes written while a check is set are
// hashed.
void UpdateReceiver::requireSignature(std::unique_ptr<platform::SignatureCheck> check, QByteArray signature)
{
    m_check = std::move(check);
    m_signature = std::move(signature);
}

UpdateReceiver::State UpdateReceiver::receive(QIODevice &source)
{
    while (m_state == State::Header || m_state == State::Content) {
        // Reads never go past the announced end, so surplus bytes stay in the source. For example,
        // with 10 announced, 4 received and a 4096-byte block, want is 6.
        const qint64 want = m_state == State::Header
                                ? kHeaderSize - m_headerFill
                                : std::min<qint64>(m_block.size(), m_announced - m_received);
        const qint64 got = source.read(m_block.data(), want);
        if (got <= 0)
            break;
        // When this read completes the content and the source still holds bytes, the server sent
        // more than it announced.
        const bool reachesEnd = m_state == State::Content && m_received + got == m_announced;
        receive(m_block.constData(), got, reachesEnd && source.bytesAvailable() > 0);
    }
    return m_state;
}

UpdateReceiver::State UpdateReceiver::receive(const char *data, qint64 size, bool moreWaiting)
{
    // A buffer may hold the tail of the header and the start of the content; whatever the header
    // does not use continues as content.
    if (m_state == State::Header && size > 0) {
        const qint64 used = takeHeader(data, size);
        data += used;
        size -= used;
        if (m_state == State::Header || m_state == State::Failed)
            return m_state;
    }
    if (m_state != State::Content || size <= 0)
        return m_state;

    const qint64 remaining = m_announced - m_received;
    // Surplus in this buffer is not written; instead, size > take below makes finish fail.
    const qint64 take = std::min(size, remaining);
    if (m_memoryLimit >= 0) {
        m_content.append(data, take);
    } else {
        const qint64 written = m_file->write(data, take);
        if (written != take) {
            failWrite(m_file->errorString());
            return m_state;
        }
        // Hashed as it is written: the file is not read a second time.
        if (m_check)
            m_check->addData(data, take);
    }
    m_received += take;
    if (m_received == m_announced)
        finish(moreWaiting || size > take);
    return m_state;
}

qint64 UpdateReceiver::takeHeader(const char *data, qint64 size)
{
    // The header may arrive split over several calls; m_headerFill counts the bytes gathered so
    // far.
    const qint64 used = std::min<qint64>(size, kHeaderSize - m_headerFill);
    std::memcpy(m_header + m_headerFill, data, static_cast<size_t>(used));
    m_headerFill += static_cast<int>(used);
    if (m_headerFill < kHeaderSize)
        return used;

    m_announced = qFromLittleEndian<qint64>(m_header);
    // A zero, negative or over-limit length is refused before any file is created.
    if (m_announced == 0) {
        fail(Fault::EmptyFile);
        return used;
    }
    if (m_announced < 0) {
        fail(Fault::NegativeLength);
        return used;
    }
    if (m_memoryLimit >= 0 && m_announced > m_memoryLimit) {
        fail(Fault::TooLarge);
        return used;
    }
    // Creates the temporary file here if the caller did not; on failure prepare has already
    // recorded WriteFailed.
    if (!prepare())
        return used;
    m_state = State::Content;
    return used;
}

void UpdateReceiver::finish(bool moreWaiting)
{
    // Excess data fails before the target is replaced.
    if (moreWaiting) {
        fail(Fault::TooMuchData);
        return;
    }
    if (m_memoryLimit >= 0) {
        m_state = State::Complete;
        return;
    }
    // Checked before the target is touched; a refused file goes like any unfinished one.
    if (m_check && !m_check->verify(m_signature)) {
        fail(Fault::BadSignature);
        return;
    }
    QString error;
    if (!platform::replaceFile(*m_file, m_targetPath, error)) {
        failWrite(error);
        return;
    }
    // Released without dropFile so that nothing gets removed once the replacement has succeeded.
    m_file.reset();
    m_state = State::Complete;
}

UpdateReceiver::State UpdateReceiver::endOfInput()
{
    // A header still incomplete, even partly filled, counts as no reply at all; finished states
    // are left unchanged.
    if (m_state == State::Header)
        fail(Fault::NoReply);
    else if (m_state == State::Content)
        fail(Fault::ClosedEarly);
    return m_state;
}

void UpdateReceiver::abandon()
{
    dropFile();
    // The first fault is kept. An unfinished receiver with no fault yet gets ClosedEarly, while
    // Complete and Failed stay as they are.
    if (m_state == State::Header || m_state == State::Content) {
        m_state = State::Failed;
        if (m_fault == Fault::None)
            m_fault = Fault::ClosedEarly;
    }
}

void UpdateReceiver::fail(Fault fault)
{
    m_fault = fault;
    m_state = State::Failed;
    dropFile();
}

// An unfinished new file goes; the target stays as it was.
void UpdateReceiver::dropFile()
{
    if (!m_file)
        return;
    m_file->close();
    m_file->remove();
    m_file.reset();
}

void UpdateReceiver::failWrite(const QString &text)
{
    // The system's text is kept so that fileError can report it alongside WriteFailed.
    m_fileError = text;
    fail(Fault::WriteFailed);
}

std::unique_ptr<platform::SignatureCheck> signatureCheckFor(const QString &keyText)
{
    // Any invalid base64 character aborts decoding. A failed or empty decode returns null, which
    // readServer treats as an invalid key.
    const QByteArray::FromBase64Result key =
        QByteArray::fromBase64Encoding(keyText.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!key || key.decoded.isEmpty())
        return nullptr;
    return platform::createSignatureCheck(key.decoded);
}
