/*
 * Makes timestamp requests and answers them with a root and signer created in the constructor.
 * Replies take one of two paths by key type: RSA requests pass through files in the temporary
 * directory to the openssl tool, while SM2 requests are decoded, checked for policy, turned into a
 * TSTInfo and signed in memory. Both paths give the same outer DER layout, so one function can cut
 * the token out of either answer. Construction has to succeed first: a failure leaves the signer
 * null and replies are then empty.
 */
#include "TestTimestampAuthority.h"

#include "CertificateProfile.h"
#include "FixtureBio.h"
#include "FixtureDer.h"
#include "FixtureFile.h"
#include "OpensslTool.h"
#include "gm_objects.h"
#include "gm_pkcs7.h"
#include "gm_pkcs7_sm2.h"

#include <openssl/ess.h>
#include <openssl/bn.h>
#include <openssl/ts.h>
#include <openssl/x509v3.h>

#include <QFile>

#include <ctime>

namespace {

using GeneralNamePtr = std::unique_ptr<GENERAL_NAME, OpensslFree<GENERAL_NAME_free>>;
using EssCertV2Ptr = std::unique_ptr<ESS_SIGNING_CERT_V2, OpensslFree<ESS_SIGNING_CERT_V2_free>>;

const int nonceBits = 64;

QByteArray sha256(const QByteArray &data)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.constData(), size_t(data.size()), md, &size, EVP_sha256(), nullptr);
    return QByteArray(reinterpret_cast<const char *>(md), int(size));
}

// A positive number with its top bit set, so that its DER has no leading zero to refuse.
Asn1IntegerPtr randomNonce()
{
    // BN_RAND_TOP_ONE fixes the length at exactly 64 bits, so the value lies between 2^63 and 2^64
    // - 1 and is never zero.
    BignumPtr number(BN_new());
    if (!number || !BN_rand(number.get(), nonceBits, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY))
        return Asn1IntegerPtr();
    return Asn1IntegerPtr(BN_to_ASN1_INTEGER(number.get(), nullptr));
}

// The decoder moves the pointer it is given, so it gets a local cursor. Malformed DER gives a null
// pointer, which sm2Reply() tests.
TsReqPtr decodeRequest(const QByteArray &der)
{
    const unsigned char *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    return TsReqPtr(d2i_TS_REQ(nullptr, &cursor, der.size()));
}

// A request without a policy field gives a null pointer here and is granted. Otherwise the two
// OIDs must be equal, which OBJ_cmp reports as 0.
bool grantsPolicy(const TS_REQ *request)
{
    const ASN1_OBJECT *policy = TS_REQ_get_policy_id(const_cast<TS_REQ *>(request));
    Asn1ObjectPtr known(OBJ_txt2obj(TestTimestampAuthority::defaultPolicy, 1));
    return !policy || OBJ_cmp(policy, known.get()) == 0;
}

// The bytes are the DER integer 2 inside a status sequence inside the response sequence: 30 05 30
// 03 02 01 02. With no second element, token() finds nothing in it.
QByteArray rejection()
{
    const QByteArray rejected = QByteArray::fromHex("020102");
    return derElement(0x30, derElement(0x30, rejected));
}

// Same shape as a rejection but with status 0, and the token follows the status as the second
// element, where token() looks for it.
QByteArray granted(const QByteArray &token)
{
    const QByteArray grantedStatus = QByteArray::fromHex("020100");
    return derElement(0x30, derElement(0x30, grantedStatus) + token);
}

// Fills the statement to be signed. The imprint and the nonce are echoed from the request so that
// the client can match the answer to it; a request without a nonce gets none back. The TS setters
// copy their arguments, so the local pointers still free their own objects.
bool fillTstInfo(TS_TST_INFO *info, TS_REQ *request, X509 *signer)
{
    Asn1ObjectPtr policy(OBJ_txt2obj(TestTimestampAuthority::defaultPolicy, 1));
    Asn1IntegerPtr serial(ASN1_INTEGER_new());
    Asn1TimePtr now(ASN1_GENERALIZEDTIME_set(nullptr, std::time(nullptr)));
    GeneralNamePtr tsa(GENERAL_NAME_new());
    // The serial number is the current Unix time in seconds, so this path needs no stored counter,
    // unlike the tool with its serial file.
    if (!policy || !serial || !now || !tsa || !ASN1_INTEGER_set_int64(serial.get(), std::time(nullptr)))
        return false;
    // The type selects the union member, so it is set along with the name for GENERAL_NAME_free to
    // release the right one. The name is a duplicate because tsa frees it while the certificate
    // keeps its own.
    tsa->type = GEN_DIRNAME;
    tsa->d.dirn = X509_NAME_dup(X509_get_subject_name(signer));
    const ASN1_INTEGER *nonce = TS_REQ_get_nonce(request);
    return tsa->d.dirn && TS_TST_INFO_set_version(info, 1) && TS_TST_INFO_set_policy_id(info, policy.get())
        && TS_TST_INFO_set_msg_imprint(info, TS_REQ_get_msg_imprint(request))
        && TS_TST_INFO_set_serial(info, serial.get()) && TS_TST_INFO_set_time(info, now.get())
        && (!nonce || TS_TST_INFO_set_nonce(info, nonce)) && TS_TST_INFO_set_tsa(info, tsa.get());
}

// Adds the signed attributes a timestamp token needs: the SHA-256 hash of the signer's
// certificate, which ties the token to it, and the content type TSTInfo. They are covered by the
// signature, so this must run before signTstInfo().
bool addTokenAttributes(PKCS7_SIGNER_INFO *si, X509 *signer)
{
    EssCertV2Ptr ess(OSSL_ESS_signing_cert_v2_new_init(EVP_sha256(), signer, nullptr, 0));
    ASN1_STRING *packed = ess ? ASN1_item_pack(ess.get(), ASN1_ITEM_rptr(ESS_SIGNING_CERT_V2), nullptr) : nullptr;
    // The attribute owns the packed value once it is added; until then it must be freed here.
    // Freeing null is allowed, so a failed pack can share this branch.
    if (!packed || !PKCS7_add_signed_attribute(si, NID_id_smime_aa_signingCertificateV2, V_ASN1_SEQUENCE, packed)) {
        ASN1_STRING_free(packed);
        return false;
    }
    return PKCS7_add_signed_attribute(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_id_smime_ct_TSTInfo));
}

// The inner content of a token: type TSTInfo, its octets filled by the signing stream.
bool setTstInfoContent(PKCS7 *p7)
{
    Pkcs7Ptr inner(PKCS7_new());
    ASN1_TYPE *octets = ASN1_TYPE_new();
    ASN1_OCTET_STRING *empty = ASN1_OCTET_STRING_new();
    if (!inner || !octets || !empty) {
        ASN1_TYPE_free(octets);
        ASN1_OCTET_STRING_free(empty);
        return false;
    }
    // Ownership moves inward step by step: octets takes the empty string, and inner then takes
    // octets, so from here on freeing inner frees all three.
    ASN1_TYPE_set(octets, V_ASN1_OCTET_STRING, empty);
    inner->type = OBJ_nid2obj(NID_id_smime_ct_TSTInfo);
    inner->d.other = octets;
    if (!PKCS7_set_content(p7, inner.get()))
        return false;
    // The outer structure owns inner after a successful set, and keeping it here too would free it
    // twice.
    inner.release();
    return true;
}

// Streams the DER of the TSTInfo through the signing BIO, which also fills the content set by
// setTstInfoContent(). The flush has to precede dataFinal, so that no bytes are still held back
// when the signature is completed.
bool signTstInfo(PKCS7 *p7, TS_TST_INFO *info)
{
    BioPtr bio(gm_pkcs7_dataInit(p7, nullptr));
    return bio && i2d_TS_TST_INFO_bio(bio.get(), info) && BIO_flush(bio.get()) > 0 && gm_pkcs7_dataFinal(p7, bio.get());
}

QByteArray gmToken(const TestIdentity &signer, TS_REQ *request, TS_TST_INFO *info)
{
    X509 *cert = signer.certificate().x509();
    Pkcs7Ptr p7(PKCS7_new());
    // Version 3 is used because the signed content is a TSTInfo and not plain data. The
    // certificate goes in only when the request asks for it.
    if (!p7 || !PKCS7_set_type(p7.get(), NID_pkcs7_signed) || !ASN1_INTEGER_set(p7->d.sign->version, 3)
        || (TS_REQ_get_cert_req(request) && !PKCS7_add_certificate(p7.get(), cert)))
        return QByteArray();
    PKCS7_SIGNER_INFO *si = gm_pkcs7_add_signature(p7.get(), cert, signer.key().pkey(), EVP_sm3());
    // The structure is built and signed under the ordinary PKCS#7 types and switched to the GM
    // types as the last step before encoding.
    const GM_PKCS7_TYPES types { NID_gm_pkcs7_signedData, NID_id_smime_ct_TSTInfo };
    if (!si || !addTokenAttributes(si, cert) || !setTstInfoContent(p7.get()) || !signTstInfo(p7.get(), info)
        || !gm_pkcs7_to_gm(p7.get(), &types))
        return QByteArray();
    return fixtureBytes([&p7](BIO *bio) { return i2d_PKCS7_bio(bio, p7.get()); });
}

} // namespace

// Both paths read this one text: the SM2 path parses it as an OID, and the tool gets it through
// its configuration file.
const char TestTimestampAuthority::defaultPolicy[] = "1.2.3.4.1";

TestTimestampAuthority::TestTimestampAuthority(KeyType type)
    : m_type(type)
{
    // GM tokens carry the GM types, which exist only once registered.
    if (!GM_init_objects())
        return;
    m_root = TestIdentity::selfSigned(TestKey::generate(type), CertificateProfile::authority("Timestamp Root"));
    CertificateProfile profile = CertificateProfile::endEntity("Timestamp Authority");
    // Timestamp signers need this usage, marked critical and standing alone; "openssl ts" refuses
    // a signer certificate without it.
    profile.extendedKeyUsage = QStringLiteral("critical,timeStamping");
    m_signer = m_root.issue(TestKey::generate(type), profile);
    // Only the tool path needs files. If they cannot be written the signer is dropped, so that
    // isNull() reports the failure.
    if (type != KeyType::Sm2 && !writeToolConfig())
        m_signer = TestIdentity();
}

bool TestTimestampAuthority::isNull() const
{
    return m_signer.isNull() || !m_dir.isValid();
}

const TestIdentity &TestTimestampAuthority::root() const
{
    return m_root;
}

const TestIdentity &TestTimestampAuthority::signer() const
{
    return m_signer;
}

QByteArray TestTimestampAuthority::request(const QByteArray &data, const QByteArray &policy, bool askCertificate)
{
    TsReqPtr req(TS_REQ_new());
    std::unique_ptr<TS_MSG_IMPRINT, OpensslFree<TS_MSG_IMPRINT_free>> imprint(TS_MSG_IMPRINT_new());
    std::unique_ptr<X509_ALGOR, OpensslFree<X509_ALGOR_free>> algorithm(X509_ALGOR_new());
    Asn1IntegerPtr nonce = randomNonce();
    const QByteArray digest = sha256(data);
    // The algorithm and digest are copied into the imprint, and the imprint and nonce into the
    // request, so the local owners stay valid. The const_cast only suits the parameter type.
    if (!req || !imprint || !algorithm || !nonce
        || !X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr)
        || !TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get())
        || !TS_MSG_IMPRINT_set_msg(imprint.get(), reinterpret_cast<unsigned char *>(const_cast<char *>(digest.constData())),
                                   digest.size())
        || !TS_REQ_set_version(req.get(), 1) || !TS_REQ_set_msg_imprint(req.get(), imprint.get())
        || !TS_REQ_set_nonce(req.get(), nonce.get()) || !TS_REQ_set_cert_req(req.get(), askCertificate ? 1 : 0))
        return QByteArray();
    // Text that is not a valid OID makes the whole request empty instead of leaving the policy
    // out.
    if (!policy.isEmpty()) {
        Asn1ObjectPtr oid(OBJ_txt2obj(policy.constData(), 1));
        if (!oid || !TS_REQ_set_policy_id(req.get(), oid.get()))
            return QByteArray();
    }
    return fixtureBytes([&req](BIO *bio) { return i2d_TS_REQ_bio(bio, req.get()); });
}

QByteArray TestTimestampAuthority::reply(const QByteArray &request) const
{
    if (isNull())
        return QByteArray();
    return m_type == KeyType::Sm2 ? sm2Reply(request) : toolReply(request);
}

QByteArray TestTimestampAuthority::token(const QByteArray &response)
{
    const QList<QByteArray> parts = derChildren(response);
    return parts.size() > 1 ? parts.at(1) : QByteArray();
}

bool TestTimestampAuthority::writeToolConfig()
{
    if (!m_dir.isValid() || m_signer.isNull())
        return false;
    // %1 is the temporary directory and %2 the policy. The tool reads its next serial number from
    // the serial file, which starts at 01.
    const QString config = QStringLiteral(
        "[ tsa ]\n"
        "default_tsa = test_tsa\n"
        "[ test_tsa ]\n"
        "serial = %1/serial\n"
        "signer_cert = %1/signer.pem\n"
        "certs = %1/root.pem\n"
        "signer_key = %1/signer.key\n"
        "signer_digest = sha256\n"
        "default_policy = %2\n"
        "digests = sha1, sha256, sha384, sha512\n"
        "accuracy = secs:1\n"
        "ordering = yes\n"
        "tsa_name = yes\n"
        "ess_cert_id_chain = no\n"
        "ess_cert_id_alg = sha256\n")
                               .arg(m_dir.path(), QLatin1String(defaultPolicy));
    return writeFixture(m_dir.filePath("tsa.cnf"), config.toUtf8()) && writeFixture(m_dir.filePath("serial"), "01\n")
        && writeFixture(m_dir.filePath("signer.pem"), m_signer.certificate().pem())
        && writeFixture(m_dir.filePath("root.pem"), m_root.certificate().pem())
        && writeFixture(m_dir.filePath("signer.key"), m_signer.key().privateKeyPem());
}

QByteArray TestTimestampAuthority::toolReply(const QByteArray &request) const
{
    const QString query = writeFixture(m_dir, "query.tsq", request);
    const QString answer = m_dir.filePath("reply.tsr");
    // Both file names are fixed, so calls on one object must not overlap. Removing the previous
    // reply ensures that the file read below comes from this run.
    QFile::remove(answer);
    if (query.isEmpty()
        || OpensslTool::run({ "ts", "-reply", "-config", m_dir.filePath("tsa.cnf"), "-queryfile", query, "-out", answer })
            != 0)
        return QByteArray();
    QFile file(answer);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A request that cannot be decoded gives an empty result, while a readable one with another policy
// gets a proper rejection. A failed signature also gives an empty result, never a granted status
// without a token.
QByteArray TestTimestampAuthority::sm2Reply(const QByteArray &request) const
{
    TsReqPtr req = decodeRequest(request);
    if (!req)
        return QByteArray();
    if (!grantsPolicy(req.get()))
        return rejection();
    TsTstInfoPtr info(TS_TST_INFO_new());
    if (!info || !fillTstInfo(info.get(), req.get(), m_signer.certificate().x509()))
        return QByteArray();
    const QByteArray token = gmToken(m_signer, req.get(), info.get());
    return token.isEmpty() ? QByteArray() : granted(token);
}
