#ifndef SECRETTEXT_H
#define SECRETTEXT_H

#include <QByteArray>
#include <QtGlobal>

class QString;

// The UTF-8 bytes of a PIN with a terminating zero, wiped when dropped.
class SecretText
{
public:
    explicit SecretText(const QString &text);
    ~SecretText();

    const char *constData() const;
    bool isEmpty() const;

    // Overwrites the characters in place and empties the string.
    static void wipe(QString &text);
    static void wipe(void *bytes, size_t count);

private:
    Q_DISABLE_COPY(SecretText)

    QByteArray m_bytes;
};

#endif
