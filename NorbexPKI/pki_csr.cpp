/*
 * Creates certificate requests and reads the main facts out of existing ones. GenerateCSR reduces
 * hash and key type to one key parameter, turns the subject into a linked list and hands both to
 * CERTIFICATE::MakeReq. GenerateCSRWithKey first loads a PKCS#11 engine, logs in to the token and
 * selects container and key usage, then runs GenerateCSR while its engine object is still alive.
 * Negative results tell which step failed.
 */
#include "NorbexPKI.h"

#include "CEngineOpenssl.h"
#include "common/Ostrel/CertificateOpenssl.h"
#include "common/Ostrel/CertificateRequest.h"
#include "common/Ostrel/OpensslUtil.h"
#include "PkiLog.h"
#include "enginep11.h"

#include <openssl/obj_mac.h>

#include <climits>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

namespace {

// The accepted values of the keyType argument; keyParameter turns any other value into an invalid
// pair.
const int keyTypeRsa2048 = 1;
const int keyTypeRsa4096 = 2;
const int keyTypeP256 = 16;
const int keyTypeP384 = 32;
const int keyTypeP521 = 48;
const int keyTypeSm2 = 256;

// The key parameter of a valid hash and key type pair, 0 for an invalid pair.
int keyParameter(int hash, int keyType)
{
    // SM3 and SM2 go only with each other: SM3 with P-256 gives 0 here, and SHA-256 with SM2 gives
    // 0 below, where keyTypeSm2 has no case.
    if (hash == CERTIFICATE::HASH_SM3)
        return keyType == keyTypeSm2 ? NID_sm2 : 0;
    if (hash < CERTIFICATE::HASH_SHA1 || hash > CERTIFICATE::HASH_SHA512)
        return 0;
    // RSA answers its modulus size in bits and the curves answer an OpenSSL NID; both travel to
    // MakeReq through the same int.
    switch (keyType) {
    case keyTypeRsa2048:
        return 2048;
    case keyTypeRsa4096:
        return 4096;
    case keyTypeP256:
        return NID_X9_62_prime256v1;
    case keyTypeP384:
        return NID_secp384r1;
    case keyTypeP521:
        return NID_secp521r1;
    default:
        return 0;
    }
}

// The subject's non-empty fields as a list of entries, in request order; a field is read no
// further than its width.
class SubjectEntries
{
public:
    explicit SubjectEntries(const stuCSRSUBJECT *subject)
    {
        // A null subject leaves the list empty, and first() then answers null.
        if (!subject)
            return;
        add("CN", subject->CN, sizeof(subject->CN));
        add("O", subject->O, sizeof(subject->O));
        add("OU", subject->OU, sizeof(subject->OU));
        add("C", subject->C, sizeof(subject->C));
        add("ST", subject->ST, sizeof(subject->ST));
        add("L", subject->L, sizeof(subject->L));
        add("emailAddress", subject->emailAddress, sizeof(subject->emailAddress));
        // Pointers are taken only after the last add, because both vectors may move their contents
        // while they grow. Entry i uses texts 2i and 2i+1: with only CN and C filled, entry 1
        // points to texts 2 and 3, the name C and its value, and its next is null.
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            m_entries[i].name = &m_texts[2 * i][0];
            m_entries[i].value = &m_texts[2 * i + 1][0];
            m_entries[i].next = i + 1 < m_entries.size() ? &m_entries[i + 1] : nullptr;
        }
    }

    // The list points into this object's own vectors, so it may be used only while the object
    // lives, and a copy's entries would still point into the original.
    const stuCERTEXT *first() const { return m_entries.empty() ? nullptr : &m_entries.front(); }

private:
    void add(const char *name, const char *field, std::size_t width)
    {
        // A field filled to its last byte needs no terminator, since strnlen stops at the width.
        const std::string value(field, strnlen(field, width));
        if (value.empty())
            return;
        m_texts.push_back(name);
        m_texts.push_back(value);
        m_entries.push_back(stuCERTEXT());
    }

    std::vector<std::string> m_texts;
    std::vector<stuCERTEXT> m_entries;
};

// MakeReq takes int lengths, and a larger value could turn negative in a plain cast: 3000000000
// becomes 2147483647, while 4096 stays 4096. The pointer must not be null.
int clampedLength(const uint32_t *length)
{
    return *length > uint32_t(INT_MAX) ? INT_MAX : int(*length);
}

// The "|"-separated serials of the engine's tokens hold the wanted one, compared ignoring case.
int findSerial(CEngineOpenssl &engine, const char *serial)
{
    char list[256] = {0};
    if (engine.SetEngineCtrl(PKCS11_CMD_GET_SERIALS, sizeof(list), list) != 1)
        return -5;
    // strtok_r cuts the list in place and skips empty items, so doubled separators do no harm. -5
    // means the engine gave no list, -6 that the serial is not in it.
    for (char *next = nullptr, *item = strtok_r(list, "|", &next); item; item = strtok_r(nullptr, "|", &next)) {
        if (strcasecmp(item, serial) == 0)
            return 0;
    }
    return -6;
}

// A session other than 0 is handed to the engine for use; with 0 the login goes by PIN. The codes
// differ, -8 and -7, so the caller sees which way failed. serial is null when the caller named no
// token.
int takeToken(CEngineOpenssl &engine, const char *serial, const char *pin, unsigned long session)
{
    if (session != 0) {
        pkcs11_session_params params = {PKCS11_SLOT_UNKNOWN, session, serial, pin};
        if (engine.SetEngineCtrl(PKCS11_CMD_SET_LOGINED_SESSION, 0, &params) == 1)
            return 0;
        qCWarning(lcPki, "token login failed: %s", OpensslUtil::GetOpenSSLErrors().c_str());
        return -8;
    }
    pkcs11_login_params params = {nullptr, serial, pin};
    if (engine.SetEngineCtrl(PKCS11_CMD_SET_USER_PIN, 0, &params) == 1)
        return 0;
    qCWarning(lcPki, "token login failed: %s", OpensslUtil::GetOpenSSLErrors().c_str());
    return -7;
}

} // namespace

// Both lengths go in as buffer sizes and come out as the sizes MakeReq reports. It works on local
// copies, so a failed call leaves the caller's lengths as they were. A null keyLen is passed on as
// null.
int GenerateCSR(const stuCSRSUBJECT *subject, int hash, int keyType, unsigned char *req, uint32_t *reqLen,
                unsigned char *key, uint32_t *keyLen)
{
    OpensslUtil::OpenSSLInit();
    const int parameter = keyParameter(hash, keyType);
    if (!req || !reqLen || parameter == 0)
        return -2;
    const SubjectEntries entries(subject);
    int requestLength = clampedLength(reqLen);
    int keyLength = keyLen ? clampedLength(keyLen) : 0;
    std::string error;
    const bool made = CERTIFICATE::MakeReq(entries.first(), parameter, nullptr, req, &requestLength, key,
                                           keyLen ? &keyLength : nullptr, &error, CERTIFICATE::FORMAT_PEM,
                                           CERTIFICATE::KEY_FORM_TRADITIONAL, hash);
    if (!made)
        return -1;
    *reqLen = uint32_t(requestLength);
    if (keyLen)
        *keyLen = uint32_t(keyLength);
    return 0;
}

int CheckCSR(const char *csr, int csrLen, stuCSRINFO *info)
{
    OpensslUtil::OpenSSLInit();
    if (!csr || csrLen < 1)
        return -1;
    const std::string pem = CERTIFICATE::PreProcessCsr(std::string(csr, std::size_t(csrLen)));
    if (pem.empty())
        return -1;
    stuREQBASE base;
    // Cleared first, so that whatever ParseReqInfo does not set reads as empty or 0.
    std::memset(&base, 0, sizeof(base));
    const int result = CERTIFICATE::ParseReqInfo(pem.data(), int(pem.size()), base, "\r\n");
    // info is optional, and it is written only on success; without it the call just answers
    // whether the request is acceptable.
    if (result == 0 && info) {
        CERTIFICATE::request::copyText(info->subject, sizeof(info->subject), base.subject);
        CERTIFICATE::request::copyText(info->keyType, sizeof(info->keyType), base.keyType);
        info->keyBits = base.keyBits;
        CERTIFICATE::request::copyText(info->sigAlg, sizeof(info->sigAlg), base.sigAlg);
    }
    return result;
}

int GenerateCSRWithKey(const char *module, const char *serial, const char *pin, const char *container,
                       unsigned long session, const stuCSRSUBJECT *subject, int hash, int keyType, int keyUsage,
                       unsigned char *req, uint32_t *reqLen)
{
    OpensslUtil::OpenSSLInit();
    ENGINE *loaded = ENGINE_load_pkcs11(module);
    if (!loaded)
        return -3;
    CEngineOpenssl engine;
    if (engine.Init(loaded, true, true) != 1)
        return -4;
    // A null and an empty serial mean the same: the search is skipped and takeToken receives null.
    const bool named = serial && *serial;
    if (named) {
        const int found = findSerial(engine, serial);
        if (found != 0)
            return found;
    }
    const int taken = takeToken(engine, named ? serial : nullptr, pin, session);
    if (taken != 0)
        return taken;
    if (container)
        engine.SetEngineCtrl(PKCS11_CMD_SET_CONTAINER, 0, const_cast<char *>(container));
    // Any other keyUsage sends no command and leaves the engine's setting as it is.
    if (keyUsage == PKCS11_KEY_USAGE_EXCHANGE || keyUsage == PKCS11_KEY_USAGE_SIGN)
        engine.SetEngineCtrl(PKCS11_CMD_SET_KEY_USAGE, keyUsage, nullptr);
    // No key buffers are passed, so the caller gets the request alone.
    return GenerateCSR(subject, hash, keyType, req, reqLen, nullptr, nullptr);
}
