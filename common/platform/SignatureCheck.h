#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <memory>

namespace platform {

// Checks an ECDSA P-256 signature over the SHA-256 of data handed over piece by piece, so that a file is
// hashed while it is written and never read a second time.
class SignatureCheck
{
public:
    // The longest DER form of a P-256 signature: a SEQUENCE of two INTEGERs of up to 33 bytes each.
    static constexpr qint64 kMaxSignatureSize = 72;

    SignatureCheck() = default;
    virtual ~SignatureCheck() = default;
    SignatureCheck(const SignatureCheck &) = delete;
    SignatureCheck &operator=(const SignatureCheck &) = delete;

    virtual void addData(const char *data, qint64 size) = 0;
    // Ends the hash. True only when signature (DER, as "openssl dgst -sha256 -sign" writes it) is the key's
    // valid signature of the data given so far. Once per check.
    virtual bool verify(const QByteArray &signature) = 0;
};

// A check by publicKey, a SubjectPublicKeyInfo in DER holding an uncompressed P-256 point (as
// "openssl pkey -pubout -outform DER" writes it); null when publicKey is anything else.
std::unique_ptr<SignatureCheck> createSignatureCheck(const QByteArray &publicKey);

} // namespace platform
