#ifndef TESTTIMESTAMPAUTHORITY_H
#define TESTTIMESTAMPAUTHORITY_H

#include "TestIdentity.h"

#include <QByteArray>
#include <QTemporaryDir>

// An RFC 3161 timestamp authority for tests: a root and a timestamping certificate under it.
// An RSA authority answers with "openssl ts -reply"; an SM2 authority, which the tool cannot be,
// signs GM-typed tokens (gm-pkcs7-signedData, SM2 with SM3) through the GM layer. Both grant
// requests without a policy or with defaultPolicy and reject any other policy.
class TestTimestampAuthority
{
    Q_DISABLE_COPY(TestTimestampAuthority)
public:
    static const char defaultPolicy[];

    explicit TestTimestampAuthority(KeyType type);

    bool isNull() const;
    const TestIdentity &root() const;
    const TestIdentity &signer() const;

    // DER request for the SHA-256 digest of the data with a fresh random nonce, asking for the
    // signer's certificate unless told otherwise; an empty policy asks for none.
    static QByteArray request(const QByteArray &data, const QByteArray &policy = QByteArray(),
                              bool askCertificate = true);
    // DER response: granted with a token, or a rejection (status 2) without one. Empty on failure.
    QByteArray reply(const QByteArray &request) const;
    // The token of a DER response as DER PKCS#7; empty when it has none.
    static QByteArray token(const QByteArray &response);

private:
    QByteArray toolReply(const QByteArray &request) const;
    QByteArray sm2Reply(const QByteArray &request) const;
    bool writeToolConfig();

    KeyType m_type;
    TestIdentity m_root;
    TestIdentity m_signer;
    QTemporaryDir m_dir;
};

#endif
