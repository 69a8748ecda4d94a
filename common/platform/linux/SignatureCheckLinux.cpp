/*
 * Checks signatures with OpenSSL's EVP calls. createSignatureCheck parses the DER key, accepts
 * only an EC key on prime256v1 in uncompressed form, and starts a SHA-256 digest-verify context.
 * OpenSslCheck feeds each piece to that context and finishes it once in verify. A failed update
 * sets m_ok to false and it stays false, so verify then refuses any signature. The key and context
 * are held by unique_ptrs whose deleters call OpenSSL's free functions.
 */
#include "common/platform/SignatureCheck.h"

#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <cstring>

namespace platform {

namespace {

struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Context = std::unique_ptr<EVP_MD_CTX, ContextFree>;

bool parameterIs(const EVP_PKEY *key, const char *name, const char *expected)
{
    char value[32] = {};
    size_t length = 0;
    return EVP_PKEY_get_utf8_string_param(key, name, value, sizeof value, &length) == 1 &&
           std::strcmp(value, expected) == 0;
}

class OpenSslCheck final : public SignatureCheck
{
public:
    OpenSslCheck(Key key, Context context) : m_key(std::move(key)), m_context(std::move(context)) {}

    void addData(const char *data, qint64 size) override
    {
        // Pieces of zero or negative size are skipped; after one failed update, later pieces are
        // ignored.
        if (m_ok && size > 0)
            m_ok = EVP_DigestVerifyUpdate(m_context.get(), data, static_cast<size_t>(size)) == 1;
    }

    bool verify(const QByteArray &signature) override
    {
        // An empty signature, or one longer than kMaxSignatureSize, is refused before OpenSSL sees
        // it.
        const bool valid =
            m_ok && !signature.isEmpty() && signature.size() <= kMaxSignatureSize &&
            EVP_DigestVerifyFinal(m_context.get(),
                                  reinterpret_cast<const unsigned char *>(signature.constData()),
                                  static_cast<size_t>(signature.size())) == 1;
        // The context is spent by the final call: a second verify always returns false.
        m_ok = false;
        // A refused signature leaves its reason in the thread's error queue; nothing reads it.
        ERR_clear_error();
        return valid;
    }

private:
    Key m_key;
    Context m_context;
    bool m_ok = true;
};

} // namespace

std::unique_ptr<SignatureCheck> createSignatureCheck(const QByteArray &publicKey)
{
    const auto *der = reinterpret_cast<const unsigned char *>(publicKey.constData());
    const unsigned char *end = der + publicKey.size();
    // d2i_PUBKEY moves der past the bytes it parsed, which is what the der == end test relies on.
    Key key(d2i_PUBKEY(nullptr, &der, publicKey.size()));
    // The whole text is the key: nothing may follow it.
    const bool p256 = key && der == end && EVP_PKEY_get_base_id(key.get()) == EVP_PKEY_EC &&
                      parameterIs(key.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1") &&
                      parameterIs(key.get(), OSSL_PKEY_PARAM_EC_POINT_CONVERSION_FORMAT, "uncompressed");
    // A key that fails any test gets no context, so the next line returns null.
    Context context(p256 ? EVP_MD_CTX_new() : nullptr);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
        ERR_clear_error();
        return nullptr;
    }
    return std::make_unique<OpenSslCheck>(std::move(key), std::move(context));
}

} // namespace platform
