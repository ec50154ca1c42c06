/*
 * Keeps a PIN as UTF-8 bytes and overwrites memory with OPENSSL_cleanse, which the compiler does
 * not drop as a useless store the way it may drop a plain memset before a free.
 */
#include "SecretText.h"

#include <QString>

#include <openssl/crypto.h>

SecretText::SecretText(const QString &text)
    : m_bytes(text.toUtf8())
{
}

SecretText::~SecretText()
{
    wipe(m_bytes.data(), size_t(m_bytes.size()));
}

const char *SecretText::constData() const
{
    return m_bytes.constData();
}

bool SecretText::isEmpty() const
{
    return m_bytes.isEmpty();
}

void SecretText::wipe(QString &text)
{
    if (!text.isEmpty())
        wipe(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

void SecretText::wipe(void *bytes, size_t count)
{
    if (bytes && count > 0)
        OPENSSL_cleanse(bytes, count);
}
