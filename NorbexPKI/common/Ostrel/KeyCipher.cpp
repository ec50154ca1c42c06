/*
 * Turns private key bytes into password-encrypted blocks and back. Both directions share one
 * routine that derives key and IV from the password alone, so equal input and password give equal
 * output. The callers size the output buffer beforehand and cut it to the length the cipher
 * reports.
 */
#include "KeyCipher.h"

#include "OpensslPtr.h"
#include "WipedBuffer.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

namespace {

const int keyLength = 24;
const int ivLength = 8;
const std::size_t blockSize = 8;

// Runs the cipher over the input into out, which holds at least length + blockSize bytes.
bool runCipher(bool encrypt, const unsigned char *in, std::size_t length, const char *password, unsigned char *out,
               std::size_t *outLength)
{
    // The cipher call takes an int length, and this bound also keeps the padded total within int.
    if (length > INT_MAX - blockSize)
        return false;
    unsigned char key[keyLength];
    unsigned char iv[ivLength];
    const EVP_CIPHER *cipher = EVP_des_ede3_cbc();
    const bool derived = EVP_BytesToKey(cipher, EVP_sha1(), nullptr, reinterpret_cast<const unsigned char *>(password),
                                        int(std::strlen(password)), 1, key, iv)
        == keyLength;
    EvpCipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int updated = 0;
    int finished = 0;
    const bool ok = derived && ctx && EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key, iv, encrypt ? 1 : 0)
        && EVP_CipherUpdate(ctx.get(), out, &updated, in, int(length))
        && EVP_CipherFinal_ex(ctx.get(), out + updated, &finished);
    // Runs on failure too, so the derived key and IV do not outlive the call on the stack.
    OPENSSL_cleanse(key, sizeof(key));
    OPENSSL_cleanse(iv, sizeof(iv));
    *outLength = ok ? std::size_t(updated + finished) : 0;
    return ok;
}

} // namespace

std::vector<unsigned char> KeyCipher::encrypt(const WipedBuffer &plain, const char *password)
{
    // Padding adds 1 to 8 bytes: 20 bytes of input become 24, and 24 become 32.
    std::vector<unsigned char> cipher(plain.size() + blockSize);
    std::size_t length = 0;
    if (!runCipher(true, plain.data(), plain.size(), password, cipher.data(), &length))
        return {};
    cipher.resize(length);
    return cipher;
}

std::unique_ptr<WipedBuffer> KeyCipher::decrypt(const std::vector<unsigned char> &cipher, const char *password)
{
    if (cipher.empty() || cipher.size() % blockSize != 0)
        return nullptr;
    auto plain = std::make_unique<WipedBuffer>(cipher.size() + blockSize);
    std::size_t length = 0;
    if (!runCipher(false, cipher.data(), cipher.size(), password, plain->data(), &length))
        return nullptr;
    plain->setSize(length);
    return plain;
}
