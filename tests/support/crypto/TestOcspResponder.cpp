/*
 * Answers OCSP requests for certificates marked good or revoked. Marks are kept by serial number
 * in memory and written to an index file in a temporary folder. An ordinary answer from a
 * responder whose key is not SM2 comes from the openssl tool, which reads that index; the others
 * are built in the process from the same entries. One lock covers the marks, the chosen answer and
 * the files.
 */
#include "TestOcspResponder.h"

#include "FixtureBio.h"
#include "FixtureFile.h"
#include "OpensslTool.h"
#include "gm_ocsp.h"
#include "gm_sm2.h"

#include <openssl/ocsp.h>

#include <QFile>
#include <QMutexLocker>

namespace {


const qint64 otherSerial = 1;

qint64 serialOf(const TestCertificate &cert)
{
    int64_t serial = 0;
    ASN1_INTEGER_get_int64(&serial, X509_get0_serialNumber(cert.x509()));
    return serial;
}

// The index's time form, YYMMDDHHMMSSZ in UTC.
QByteArray indexTime(const QDateTime &when)
{
    // The conversion to UTC comes first because the trailing Z claims it: 10:00 at UTC+8 is
    // written as 020000Z.
    return when.toUTC().toString(QStringLiteral("yyMMddHHmmss")).toLatin1() + 'Z';
}

QByteArray indexSerial(qint64 serial)
{
    QByteArray hex = QByteArray::number(serial, 16).toUpper();
    // The index needs whole bytes, so an odd count of digits gets a leading zero: serial 10
    // becomes 0A, 256 becomes 0100.
    return hex.size() % 2 ? '0' + hex : hex;
}

Asn1TimePtr timeAt(const QDateTime &when)
{
    return Asn1TimePtr(ASN1_TIME_set(nullptr, time_t(when.toSecsSinceEpoch())));
}

QByteArray encoded(OCSP_RESPONSE *response)
{
    return fixtureBytes([response](BIO *bio) { return i2d_OCSP_RESPONSE_bio(bio, response); });
}

OcspCertIdPtr otherCertificateId(X509 *authority)
{
    Asn1IntegerPtr serial(ASN1_INTEGER_new());
    if (!serial || !ASN1_INTEGER_set_int64(serial.get(), otherSerial))
        return OcspCertIdPtr();
    // The issuer part, hashes of the authority's name and key, is the real one; only the serial
    // number is the substitute.
    return OcspCertIdPtr(OCSP_cert_id_new(EVP_sha1(), X509_get_subject_name(authority),
                                          X509_get0_pubkey_bitstr(authority), serial.get()));
}

} // namespace

TestOcspResponder::TestOcspResponder(const TestIdentity &authority, const TestIdentity &responder)
    : m_authority(authority)
    , m_responder(responder)
{
    // The tool needs the certificates and key as files. The first index is written here too, so a
    // request can be answered before anything is marked.
    const bool written = m_dir.isValid() && writeFixture(m_dir.filePath("ca.pem"), m_authority.certificate().pem())
        && writeFixture(m_dir.filePath("responder.pem"), m_responder.certificate().pem())
        && writeFixture(m_dir.filePath("responder.key"), m_responder.key().privateKeyPem()) && writeIndex();
    if (!written)
        m_responder = TestIdentity();
}

bool TestOcspResponder::isNull() const
{
    return m_authority.isNull() || m_responder.isNull();
}

void TestOcspResponder::markGood(const TestCertificate &cert)
{
    QMutexLocker locker(&m_lock);
    // The serial number is the key, so a later mark for the same certificate replaces the earlier
    // one.
    m_entries.insert(serialOf(cert), Entry());
    writeIndex();
}

void TestOcspResponder::markRevoked(const TestCertificate &cert, const QDateTime &when)
{
    QMutexLocker locker(&m_lock);
    m_entries.insert(serialOf(cert), Entry { true, when });
    writeIndex();
}

void TestOcspResponder::setAnswer(Answer answer)
{
    QMutexLocker locker(&m_lock);
    m_answer = answer;
}

QByteArray TestOcspResponder::respond(const QByteArray &request)
{
    // The lock is held until the answer is complete, so no mark rewrites the index while the tool
    // reads it, and two requests never share the request and response files.
    QMutexLocker locker(&m_lock);
    if (isNull())
        return QByteArray();
    // Both ways must agree on the status of a certificate: the tool takes it from the index,
    // builtResponse from m_entries.
    if (m_answer == Answer::Status && !gm_pkey_is_sm2(m_responder.key().pkey()))
        return toolResponse(request);
    return builtResponse(request, m_answer);
}

bool TestOcspResponder::writeIndex() const
{
    QByteArray index;
    for (auto entry = m_entries.cbegin(); entry != m_entries.cend(); ++entry) {
        const QByteArray revoked = entry->revoked ? indexTime(entry->when) : QByteArray();
        // The tab-separated columns are status, expiry, revocation time, serial, file name and
        // subject. A good certificate keeps its empty revocation column, so serial 10 gives V,
        // 491231235959Z, nothing, 0A, unknown, /CN=Test.
        index += (entry->revoked ? "R\t" : "V\t") + QByteArray("491231235959Z\t") + revoked + '\t'
            + indexSerial(entry.key()) + "\tunknown\t/CN=Test\n";
    }
    // Every entry has the same subject: openssl refuses such an index unless told subjects repeat.
    QFile attributes(m_dir.filePath("index.txt.attr"));
    const QByteArray unique = "unique_subject = no\n";
    if (!attributes.open(QIODevice::WriteOnly | QIODevice::Truncate) || attributes.write(unique) != unique.size())
        return false;
    QFile file(m_dir.filePath("index.txt"));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(index) == index.size();
}

QByteArray TestOcspResponder::toolResponse(const QByteArray &request)
{
    const QString query = writeFixture(m_dir, "request.der", request);
    const QString answer = m_dir.filePath("response.der");
    // Removing the previous answer first keeps it from being read as the result of this run.
    QFile::remove(answer);
    const QStringList arguments { "ocsp",          "-index",  m_dir.filePath("index.txt"),
                                  "-CA",           m_dir.filePath("ca.pem"),
                                  "-rsigner",      m_dir.filePath("responder.pem"),
                                  "-rkey",         m_dir.filePath("responder.key"),
                                  "-reqin",        query,
                                  "-respout",      answer,
                                  "-ndays",        "1" };
    if (query.isEmpty() || OpensslTool::run(arguments) != 0)
        return QByteArray();
    QFile file(answer);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TestOcspResponder::builtResponse(const QByteArray &request, Answer answer) const
{
    if (answer == Answer::Unauthorized) {
        // An error response has no body and no signature, so the request is not even decoded.
        OcspResponsePtr unauthorized(OCSP_response_create(OCSP_RESPONSE_STATUS_UNAUTHORIZED, nullptr));
        return unauthorized ? encoded(unauthorized.get()) : QByteArray();
    }
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(request.constData());
    OcspRequestPtr req(d2i_OCSP_REQUEST(nullptr, &cursor, request.size()));
    OcspBasicPtr basic(OCSP_BASICRESP_new());
    if (!req || !basic)
        return QByteArray();
    // Each certificate asked about gets a status of its own, and one failure drops the whole
    // response. Signing follows the loop because the signature covers all the statuses.
    for (int i = 0; i < OCSP_request_onereq_count(req.get()); ++i) {
        if (!addStatus(basic.get(), OCSP_onereq_get0_id(OCSP_request_onereq_get0(req.get(), i)), answer))
            return QByteArray();
    }
    EVP_PKEY *key = m_responder.key().pkey();
    if (!gm_ocsp_basic_sign(basic.get(), m_responder.certificate().x509(), key,
                            gm_pkey_is_sm2(key) ? EVP_sm3() : EVP_sha256(), nullptr, 0))
        return QByteArray();
    OcspResponsePtr response(OCSP_response_create(OCSP_RESPONSE_STATUS_SUCCESSFUL, basic.get()));
    return response ? encoded(response.get()) : QByteArray();
}

bool TestOcspResponder::addStatus(OCSP_BASICRESP *basic, OCSP_CERTID *asked, Answer answer) const
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A stale answer is valid from two days ago until yesterday, so it has already expired; any
    // other runs from a minute ago until tomorrow.
    const bool stale = answer == Answer::Stale;
    Asn1TimePtr thisUpdate = timeAt(stale ? now.addDays(-2) : now.addSecs(-60));
    Asn1TimePtr nextUpdate = timeAt(stale ? now.addDays(-1) : now.addDays(1));
    OcspCertIdPtr other = answer == Answer::OtherCertificate ? otherCertificateId(m_authority.certificate().x509())
                                                             : OcspCertIdPtr();
    QDateTime revokedAt;
    // The substitute is reported good whatever the entries say about the certificate asked for.
    const int status = other ? V_OCSP_CERTSTATUS_GOOD : statusOf(asked, &revokedAt);
    // The time must exist for the check below, so the present fills in when there is no revocation
    // date; the library uses it only for a revoked status.
    Asn1TimePtr revocation = timeAt(revokedAt.isValid() ? revokedAt : now);
    // If the substitute identifier could not be made, the call fails instead of answering for the
    // certificate that was asked about.
    return thisUpdate && nextUpdate && revocation && (other || answer != Answer::OtherCertificate)
        && OCSP_basic_add1_status(basic, other ? other.get() : asked, status, OCSP_REVOKED_STATUS_NOSTATUS,
                                  revocation.get(), thisUpdate.get(), nextUpdate.get());
}

int TestOcspResponder::statusOf(OCSP_CERTID *id, QDateTime *revokedAt) const
{
    // Without a subject certificate the identifier carries only the issuer hashes, which is all
    // the comparison below needs.
    OcspCertIdPtr authorityId(OCSP_cert_to_id(EVP_sha1(), nullptr, m_authority.certificate().x509()));
    ASN1_INTEGER *serialNumber = nullptr;
    int64_t serial = 0;
    OCSP_id_get0_info(nullptr, nullptr, nullptr, &serialNumber, id);
    // Entries hold only serial numbers, so the issuer is compared as well; another authority's
    // certificate may have the same serial. The comparison includes the hash algorithm, so a
    // request that does not use SHA-1 identifiers gets unknown.
    if (!authorityId || !serialNumber || !ASN1_INTEGER_get_int64(&serial, serialNumber)
        || OCSP_id_issuer_cmp(id, authorityId.get()) != 0 || !m_entries.contains(serial))
        return V_OCSP_CERTSTATUS_UNKNOWN;
    const Entry entry = m_entries.value(serial);
    *revokedAt = entry.when;
    return entry.revoked ? V_OCSP_CERTSTATUS_REVOKED : V_OCSP_CERTSTATUS_GOOD;
}
