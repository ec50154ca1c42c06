#ifndef KEYCIPHER_H
#define KEYCIPHER_H

#include <cstddef>
#include <memory>
#include <vector>

class WipedBuffer;

// The library's password-encrypted DER private key: DES-EDE3-CBC with PKCS#7 padding under a key
// and IV from EVP_BytesToKey (SHA-1, no salt, one round) of the password; no header is stored.
// Kept as it is because key files written in this form must stay readable.
class KeyCipher
{
public:
    static std::vector<unsigned char> encrypt(const WipedBuffer &plain, const char *password);
    // Null when the password is wrong (bad padding) or the data is not a whole number of blocks.
    static std::unique_ptr<WipedBuffer> decrypt(const std::vector<unsigned char> &cipher, const char *password);
};

#endif
