/*
 * Checks a P-256 ECDSA signature over SHA-256 with the Windows CNG library. createSignatureCheck
 * accepts the key only in the fixed SubjectPublicKeyInfo form and turns it into a CNG public key
 * blob. The caller feeds the signed bytes through addData any number of times, then calls verify
 * once with the DER signature, which is converted to the raw r-then-s form CNG expects. A failure
 * at any stage makes verify return false.
 */
#include "common/platform/SignatureCheck.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <algorithm>
#include <array>
#include <cstring>

namespace platform {

namespace {

// Bytes in one P-256 coordinate, and so in each of r, s and the SHA-256 digest.
constexpr int kCoordinate = 32;

// A SubjectPublicKeyInfo of id-ecPublicKey on prime256v1 with an uncompressed point: this fixed DER prefix
// (up to the point's 0x04), then X and Y.
constexpr std::array<unsigned char, 27> kP256KeyPrefix = {
    0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01, 0x06,
    0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00, 0x04};

// One INTEGER of a DER signature into a 32-byte big-endian field. Only the minimal, non-negative encoding is
// taken, as OpenSSL takes it.
bool takeInteger(const unsigned char *&at, const unsigned char *end, unsigned char *field)
{
    if (end - at < 2 || at[0] != 0x02)
        return false;
    // Only the short length form is read: at most 33 bytes are allowed, so the length always fits
    // one byte.
    const int length = at[1];
    at += 2;
    if (length < 1 || length > kCoordinate + 1 || end - at < length || (at[0] & 0x80) != 0)
        return false;
    // A leading zero is allowed only when the next byte has its top bit set, so each integer is in
    // minimal form.
    if (length > 1 && at[0] == 0 && (at[1] & 0x80) == 0)
        return false;
    // 33 bytes are allowed only as a zero sign byte before 32 value bytes.
    if (length > kCoordinate && at[0] != 0)
        return false;
    const unsigned char *value = at;
    int size = length;
    if (size > kCoordinate) {
        ++value;
        --size;
    }
    // Shorter values are padded with zeros on the left: a 31-byte r fills field[1] to field[31]
    // and leaves field[0] zero.
    std::memset(field, 0, static_cast<size_t>(kCoordinate - size));
    std::memcpy(field + (kCoordinate - size), value, static_cast<size_t>(size));
    at += length;
    return true;
}

// CNG takes the signature as r followed by s, each 32 bytes; the file holds the DER SEQUENCE of both.
bool rawSignature(const QByteArray &der, std::array<unsigned char, 2 * kCoordinate> &raw)
{
    const auto *at = reinterpret_cast<const unsigned char *>(der.constData());
    const unsigned char *end = at + der.size();
    // The SEQUENCE length byte must count exactly the rest of the buffer, and at == end below
    // refuses any bytes after s.
    if (der.size() < 2 || der.size() > SignatureCheck::kMaxSignatureSize || at[0] != 0x30 ||
        at[1] != der.size() - 2)
        return false;
    at += 2;
    return takeInteger(at, end, raw.data()) && takeInteger(at, end, raw.data() + kCoordinate) && at == end;
}

class CngCheck final : public SignatureCheck
{
public:
    CngCheck() = default;
    // The hash and key are destroyed before the providers that made them; handles left null by a
    // failed open are skipped.
    ~CngCheck() override
    {
        if (m_hash)
            BCryptDestroyHash(m_hash);
        if (m_key)
            BCryptDestroyKey(m_key);
        if (m_hashAlgorithm)
            BCryptCloseAlgorithmProvider(m_hashAlgorithm, 0);
        if (m_keyAlgorithm)
            BCryptCloseAlgorithmProvider(m_keyAlgorithm, 0);
    }
    CngCheck(const CngCheck &) = delete;
    CngCheck &operator=(const CngCheck &) = delete;

    bool open(const QByteArray &publicKey)
    {
        // The key must be the 27-byte prefix plus 64 bytes, 91 in all; the prefix ends with the
        // point's 0x04, so the 64 bytes after it are X then Y.
        if (publicKey.size() != qsizetype(kP256KeyPrefix.size()) + 2 * kCoordinate ||
            std::memcmp(publicKey.constData(), kP256KeyPrefix.data(), kP256KeyPrefix.size()) != 0)
            return false;
        // BCRYPT_ECCKEY_BLOB, then X and Y.
        std::array<unsigned char, sizeof(BCRYPT_ECCKEY_BLOB) + 2 * kCoordinate> blob{};
        BCRYPT_ECCKEY_BLOB head{};
        head.dwMagic = BCRYPT_ECDSA_PUBLIC_P256_MAGIC;
        head.cbKey = kCoordinate;
        std::memcpy(blob.data(), &head, sizeof head);
        std::memcpy(blob.data() + sizeof head, publicKey.constData() + kP256KeyPrefix.size(),
                    2 * kCoordinate);
        // The steps run in order and stop at the first failure; each handle made before that is
        // kept in its member for the destructor.
        return BCRYPT_SUCCESS(
                   BCryptOpenAlgorithmProvider(&m_keyAlgorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr, 0)) &&
               BCRYPT_SUCCESS(BCryptImportKeyPair(m_keyAlgorithm, nullptr, BCRYPT_ECCPUBLIC_BLOB, &m_key,
                                                  blob.data(), static_cast<ULONG>(blob.size()), 0)) &&
               BCRYPT_SUCCESS(
                   BCryptOpenAlgorithmProvider(&m_hashAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
               BCRYPT_SUCCESS(BCryptCreateHash(m_hashAlgorithm, &m_hash, nullptr, 0, nullptr, 0, 0));
    }

    void addData(const char *data, qint64 size) override
    {
        // BCryptHashData takes a 32-bit length: a larger block goes in pieces.
        constexpr qint64 kPiece = qint64(1) << 30;
        // Once a piece fails, m_ok stays false, later data is ignored and verify refuses; 3 GiB
        // goes in as three 1 GiB pieces.
        while (m_ok && size > 0) {
            const qint64 piece = std::min(size, kPiece);
            m_ok = BCRYPT_SUCCESS(BCryptHashData(m_hash, reinterpret_cast<PUCHAR>(const_cast<char *>(data)),
                                                 static_cast<ULONG>(piece), 0));
            data += piece;
            size -= piece;
        }
    }

    bool verify(const QByteArray &signature) override
    {
        std::array<unsigned char, kCoordinate> digest{};
        std::array<unsigned char, 2 * kCoordinate> raw{};
        const bool hashed = m_ok && BCRYPT_SUCCESS(BCryptFinishHash(m_hash, digest.data(),
                                                                    static_cast<ULONG>(digest.size()), 0));
        // A finished CNG hash takes no more data, so a check is single use: after this, addData
        // does nothing and verify returns false.
        m_ok = false;
        return hashed && rawSignature(signature, raw) &&
               BCRYPT_SUCCESS(BCryptVerifySignature(m_key, nullptr, digest.data(),
                                                    static_cast<ULONG>(digest.size()), raw.data(),
                                                    static_cast<ULONG>(raw.size()), 0));
    }

private:
    BCRYPT_ALG_HANDLE m_keyAlgorithm = nullptr;
    BCRYPT_ALG_HANDLE m_hashAlgorithm = nullptr;
    BCRYPT_KEY_HANDLE m_key = nullptr;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
    bool m_ok = true;
};

} // namespace

// Null when the key is not in the expected form or CNG refuses any step.
std::unique_ptr<SignatureCheck> createSignatureCheck(const QByteArray &publicKey)
{
    auto check = std::make_unique<CngCheck>();
    if (!check->open(publicKey))
        return nullptr;
    return check;
}

} // namespace platform
