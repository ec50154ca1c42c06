#ifndef TESTOCSPRESPONDER_H
#define TESTOCSPRESPONDER_H

#include "TestIdentity.h"

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QMutex>
#include <QTemporaryDir>

typedef struct ocsp_basic_response_st OCSP_BASICRESP;
typedef struct ocsp_cert_id_st OCSP_CERTID;

// An OCSP responder for the certificates of one authority, for a test server's route: it turns a
// DER request into a DER response. Responses are signed by the responder identity (the authority
// itself or a delegated responder). An RSA responder gives its ordinary answers through
// "openssl ocsp -reqin/-respout"; an SM2 responder, which the tool cannot be, and the unusual
// answers are built here, SM2 through the GM layer. Certificates never marked are unknown.
// Safe to use from the server's thread while the test thread waits.
class TestOcspResponder
{
    Q_DISABLE_COPY(TestOcspResponder)
public:
    enum class Answer {
        Status,          // the status of each certificate asked about
        Unauthorized,    // response status unauthorized, no basic response
        Stale,           // statuses whose nextUpdate passed yesterday
        OtherCertificate // a good status, but for another serial number
    };

    TestOcspResponder(const TestIdentity &authority, const TestIdentity &responder);

    bool isNull() const;
    void markGood(const TestCertificate &cert);
    void markRevoked(const TestCertificate &cert, const QDateTime &when);
    void setAnswer(Answer answer);

    QByteArray respond(const QByteArray &request);

private:
    struct Entry
    {
        bool revoked = false;
        QDateTime when;
    };

    QByteArray toolResponse(const QByteArray &request);
    QByteArray builtResponse(const QByteArray &request, Answer answer) const;
    bool addStatus(OCSP_BASICRESP *basic, OCSP_CERTID *asked, Answer answer) const;
    int statusOf(OCSP_CERTID *id, QDateTime *revokedAt) const;
    bool writeIndex() const;

    TestIdentity m_authority;
    TestIdentity m_responder;
    QTemporaryDir m_dir;
    QMutex m_lock;
    QMap<qint64, Entry> m_entries;
    Answer m_answer = Answer::Status;
};

#endif
