// The PKCS#11 entry points of the test module.
#include "MockState.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <chrono>
#include <cstring>
#include <thread>

using namespace MockToken;

namespace {

const CK_RV kNotSupported = 0x54;

// The guard is declared in the block that uses the macro, so the lock lasts to the end of that
// block. The call is counted before any check, so refused calls count too.
#define MOCK_ENTER(name)                                      \
    std::lock_guard<std::mutex> guard(stateLock());           \
    ++state().calls[name]

std::string bytesOf(const CK_ATTRIBUTE &attribute)
{
    return std::string(static_cast<const char *>(attribute.pValue), attribute.ulValueLen);
}

Template templateOf(const CK_ATTRIBUTE *attributes, CK_ULONG count)
{
    Template t;
    for (CK_ULONG i = 0; i < count; ++i)
        t.emplace_back(attributes[i].type, bytesOf(attributes[i]));
    return t;
}

// The first attribute of the type decides, and it must be the single byte 1; an absent one counts
// as false.
bool isTrue(const Template &t, CK_ATTRIBUTE_TYPE type)
{
    for (const auto &attribute : t) {
        if (attribute.first == type)
            return attribute.second == std::string(1, '\1');
    }
    return false;
}

// Such fields are padded with blanks and have no terminating zero: "mock" in a field of 16 is
// followed by 12 blanks. Longer text is cut to the width.
void blankCopy(CK_UTF8CHAR *field, size_t width, const std::string &text)
{
    std::memset(field, ' ', width);
    std::memcpy(field, text.data(), std::min(width, text.size()));
}

// A login belongs to the token, so private objects appear to all its sessions at once, and vanish
// from all of them after a logout.
bool visible(const Object &object, const Session &session)
{
    return object.token == session.token && (!object.isPrivate || state().tokens[session.token].loggedIn);
}

// An empty template matches every object, while an attribute the object lacks rules it out.
bool matches(const Object &object, const CK_ATTRIBUTE *attributes, CK_ULONG count)
{
    for (CK_ULONG i = 0; i < count; ++i) {
        auto it = object.attributes.find(attributes[i].type);
        if (it == object.attributes.end() || it->second != bytesOf(attributes[i]))
            return false;
    }
    return true;
}

CK_RV C_Initialize(void *)
{
    MOCK_ENTER("C_Initialize");
    return state().initializeResult;
}

CK_RV C_GetInfo(CK_INFO *info)
{
    MOCK_ENTER("C_GetInfo");
    std::memset(info, 0, sizeof(*info));
    info->cryptokiVersion = {2, 40};
    blankCopy(info->manufacturerID, sizeof(info->manufacturerID), "Fennick tests");
    blankCopy(info->libraryDescription, sizeof(info->libraryDescription), "Mock token");
    return CKR_OK;
}

CK_RV C_GetSlotList(CK_BBOOL, CK_SLOT_ID *slots, CK_ULONG *count)
{
    MOCK_ENTER("C_GetSlotList");
    const CK_ULONG available = state().tokens.size();
    // A null list asks only for the count. A list that is too short is left untouched, and the
    // count tells the caller how much room to bring.
    if (slots != nullptr && *count < available) {
        *count = available;
        return CKR_BUFFER_TOO_SMALL;
    }
    *count = available;
    for (CK_ULONG i = 0; slots != nullptr && i < available; ++i)
        slots[i] = state().tokens[i].slot;
    return CKR_OK;
}

CK_RV C_GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO *info)
{
    MOCK_ENTER("C_GetTokenInfo");
    const Token *token = tokenAt(slot);
    if (token == nullptr)
        return CKR_SLOT_ID_INVALID;
    std::memset(info, 0, sizeof(*info));
    blankCopy(info->label, sizeof(info->label), "Fennick mock");
    blankCopy(info->manufacturerID, sizeof(info->manufacturerID), "Fennick tests");
    blankCopy(info->model, sizeof(info->model), "mock");
    blankCopy(info->serialNumber, sizeof(info->serialNumber), token->serial);
    info->flags = CKF_RNG | CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | CKF_TOKEN_INITIALIZED;
    return CKR_OK;
}

CK_RV C_GetMechanismInfo(CK_SLOT_ID slot, CK_MECHANISM_TYPE type, CK_MECHANISM_INFO *info)
{
    MOCK_ENTER("C_GetMechanismInfo");
    if (tokenAt(slot) == nullptr)
        return CKR_SLOT_ID_INVALID;
    std::memset(info, 0, sizeof(*info));
    // The SM2 mechanisms are reported as done in hardware, the RSA ones as known but without
    // flags, so a caller can tell the two kinds apart.
    switch (type) {
    case CKM_VENDOR_SM2_SIGN:
    case CKM_VENDOR_SM2_KEY_PAIR_GEN:
        info->flags = CKF_HW;
        return CKR_OK;
    case CKM_RSA_PKCS:
    case CKM_RSA_PKCS_KEY_PAIR_GEN:
        return CKR_OK;
    default:
        return CKR_MECHANISM_INVALID;
    }
}

CK_RV C_OpenSession(CK_SLOT_ID slot, CK_FLAGS, void *, CK_NOTIFY, CK_SESSION_HANDLE *session)
{
    MOCK_ENTER("C_OpenSession");
    const size_t index = tokenIndex(slot);
    if (index == state().tokens.size())
        return CKR_SLOT_ID_INVALID;
    *session = state().nextSession++;
    state().sessions[*session].token = index;
    return CKR_OK;
}

CK_RV C_CloseSession(CK_SESSION_HANDLE session)
{
    MOCK_ENTER("C_CloseSession");
    if (sessionOf(session) == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    dropSession(session);
    return CKR_OK;
}

CK_RV C_Login(CK_SESSION_HANDLE session, CK_USER_TYPE, CK_UTF8CHAR *pin, CK_ULONG pinLen)
{
    MOCK_ENTER("C_Login");
    const Session *s = sessionOf(session);
    if (s == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    Token &token = state().tokens[s->token];
    // Noted before the outcome is known, so tests also see the slots of failed attempts.
    state().loginSlots.push_back(token.slot);
    // A set result comes before the real checks, so it applies even with a correct PIN, and the
    // login state does not change.
    if (state().loginResult != CKR_OK)
        return state().loginResult;
    // Tested before the PIN: a wrong PIN on a token already logged in gives this answer and not
    // CKR_PIN_INCORRECT.
    if (token.loggedIn)
        return CKR_USER_ALREADY_LOGGED_IN;
    if (std::string(reinterpret_cast<const char *>(pin), pinLen) != token.pin)
        return CKR_PIN_INCORRECT;
    token.loggedIn = true;
    return CKR_OK;
}

CK_RV C_Logout(CK_SESSION_HANDLE session)
{
    MOCK_ENTER("C_Logout");
    const Session *s = sessionOf(session);
    if (s == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    Token &token = state().tokens[s->token];
    if (!token.loggedIn)
        return CKR_USER_NOT_LOGGED_IN;
    token.loggedIn = false;
    return CKR_OK;
}

CK_RV C_FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE *attributes, CK_ULONG count)
{
    MOCK_ENTER("C_FindObjectsInit");
    // The fault is used up by this call, whatever the session, so a retry goes through.
    if (state().findInitFault != CKR_OK) {
        const CK_RV rv = state().findInitFault;
        state().findInitFault = CKR_OK;
        return rv;
    }
    Session *s = sessionOf(session);
    if (s == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    // The result is fixed at this moment: objects created later do not join a running search, and
    // a new search on the session replaces the old one.
    s->found.clear();
    for (const auto &entry : state().objects) {
        if (visible(entry.second, *s) && matches(entry.second, attributes, count))
            s->found.push_back(entry.first);
    }
    s->finding = true;
    return CKR_OK;
}

CK_RV C_FindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE *objects, CK_ULONG maxCount, CK_ULONG *count)
{
    MOCK_ENTER("C_FindObjects");
    Session *s = sessionOf(session);
    if (s == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    if (!s->finding)
        return CKR_OPERATION_NOT_INITIALIZED;
    *count = std::min<CK_ULONG>(maxCount, s->found.size());
    std::copy(s->found.begin(), s->found.begin() + long(*count), objects);
    // Handles already given are removed, so repeated calls page through the rest: 5 matches read 2
    // at a time give 2, 2, 1 and then 0, which ends the caller's loop.
    s->found.erase(s->found.begin(), s->found.begin() + long(*count));
    return CKR_OK;
}

CK_RV C_FindObjectsFinal(CK_SESSION_HANDLE session)
{
    MOCK_ENTER("C_FindObjectsFinal");
    Session *s = sessionOf(session);
    if (s == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    s->finding = false;
    s->found.clear();
    return CKR_OK;
}

// Follows the usual two-step reading: a null buffer asks for the length, a second call fetches the
// bytes. On failure the length becomes CK_UNAVAILABLE_INFORMATION, so a caller must not use it as
// a size.
CK_RV readAttribute(const Object &object, CK_ATTRIBUTE &attribute)
{
    auto it = object.attributes.find(attribute.type);
    if (it == object.attributes.end() || object.sensitive.count(attribute.type) != 0) {
        attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return it == object.attributes.end() ? CKR_ATTRIBUTE_TYPE_INVALID : CKR_ATTRIBUTE_SENSITIVE;
    }
    if (attribute.pValue != nullptr && attribute.ulValueLen < it->second.size()) {
        attribute.ulValueLen = CK_UNAVAILABLE_INFORMATION;
        return CKR_BUFFER_TOO_SMALL;
    }
    if (attribute.pValue != nullptr)
        std::memcpy(attribute.pValue, it->second.data(), it->second.size());
    attribute.ulValueLen = it->second.size();
    return CKR_OK;
}

CK_RV C_GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE *attributes,
                          CK_ULONG count)
{
    MOCK_ENTER("C_GetAttributeValue");
    // The count falls only while it is above zero, so once the fault has fired later reads work
    // again. The faulty call returns before it touches any attribute.
    if (state().attributeFaultCountdown > 0 && --state().attributeFaultCountdown == 0)
        return state().attributeFault;
    const Session *s = sessionOf(session);
    if (s == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    auto it = state().objects.find(object);
    // A private object on a token without a login looks the same as one that does not exist.
    if (it == state().objects.end() || !visible(it->second, *s))
        return CKR_OBJECT_HANDLE_INVALID;
    CK_RV result = CKR_OK;
    // One bad attribute does not stop the loop: the others are still filled in, and the code of
    // the last failure is returned.
    for (CK_ULONG i = 0; i < count; ++i) {
        const CK_RV rv = readAttribute(it->second, attributes[i]);
        if (rv != CKR_OK)
            result = rv;
    }
    return result;
}

CK_RV C_DestroyObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object)
{
    MOCK_ENTER("C_DestroyObject");
    if (sessionOf(session) == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    return state().objects.erase(object) == 1 ? CKR_OK : CKR_OBJECT_HANDLE_INVALID;
}

std::shared_ptr<EVP_PKEY> generateRsa(const Template &pub)
{
    // Stays 0 when the template has no modulus size or one of the wrong length; generation then
    // fails and the caller gets a null key.
    CK_ULONG bits = 0;
    std::string exponent;
    for (const auto &attribute : pub) {
        if (attribute.first == CKA_MODULUS_BITS && attribute.second.size() == sizeof(bits))
            std::memcpy(&bits, attribute.second.data(), sizeof(bits));
        if (attribute.first == CKA_PUBLIC_EXPONENT)
            exponent = attribute.second;
    }
    // The exponent is read as big-endian bytes, so 01 00 01 gives 65537.
    BIGNUM *e = BN_bin2bn(reinterpret_cast<const unsigned char *>(exponent.data()), int(exponent.size()), nullptr);
    std::shared_ptr<EVP_PKEY> key = softwareRsa(int(bits), e);
    BN_free(e);
    return key;
}

void fillObject(Object &object, const Template &t, size_t token)
{
    object.token = token;
    // Keys without an identifier have an empty one, as the standard's default.
    object.attributes[CKA_ID] = std::string();
    // Runs after the default above, so an identifier in the template replaces the empty one.
    for (const auto &attribute : t)
        object.attributes[attribute.first] = attribute.second;
    // Without CKA_PRIVATE in the template the object is public and can be seen without a login.
    object.isPrivate = isTrue(t, CKA_PRIVATE);
}

CK_RV checkGeneration(const Session *s, CK_MECHANISM_TYPE mechanism, const Template &pub, const Template &priv)
{
    // Recorded before the checks, so a test can look at templates that were refused, and a caller
    // that retries leaves one entry for each attempt.
    state().generated.push_back({mechanism, pub, priv});
    for (const Template *t : {&pub, &priv}) {
        for (const auto &attribute : *t) {
            // Attribute types from this value upwards count as vendor ones. A single one in either
            // template refuses the whole pair.
            if (state().refuseVendor && attribute.first >= 0x80000000UL)
                return CKR_ATTRIBUTE_TYPE_INVALID;
        }
    }
    // A login is needed only when the private key is to be a private object.
    if (isTrue(priv, CKA_PRIVATE) && !state().tokens[s->token].loggedIn)
        return CKR_USER_NOT_LOGGED_IN;
    if (mechanism != CKM_RSA_PKCS_KEY_PAIR_GEN && mechanism != CKM_VENDOR_SM2_KEY_PAIR_GEN)
        return CKR_MECHANISM_INVALID;
    return CKR_OK;
}

CK_RV C_GenerateKeyPair(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism, CK_ATTRIBUTE *publicTemplate,
                        CK_ULONG publicCount, CK_ATTRIBUTE *privateTemplate, CK_ULONG privateCount,
                        CK_OBJECT_HANDLE *publicKey, CK_OBJECT_HANDLE *privateKey)
{
    const Template pub = templateOf(publicTemplate, publicCount);
    const Template priv = templateOf(privateTemplate, privateCount);
    const bool rsa = mechanism->mechanism == CKM_RSA_PKCS_KEY_PAIR_GEN;
    // The pair is built in local objects and stored only when complete, so a failed generation
    // leaves nothing on the token.
    Object publicObject;
    Object privateObject;
    {
        // The inner block ends the lock before the key is made.
        MOCK_ENTER("C_GenerateKeyPair");
        const Session *s = sessionOf(session);
        if (s == nullptr)
            return CKR_SESSION_HANDLE_INVALID;
        const CK_RV rv = checkGeneration(s, mechanism->mechanism, pub, priv);
        if (rv != CKR_OK)
            return rv;
        // Takes the token index out of the session now, since the session may be closed by another
        // thread once the lock is released.
        fillObject(publicObject, pub, s->token);
        fillObject(privateObject, priv, s->token);
    }
    // Outside the lock: the library takes locks of its own that an engine init holds while calling in.
    if (rsa) {
        publicObject.rsa = privateObject.rsa = generateRsa(pub);
        if (!publicObject.rsa)
            return CKR_TEMPLATE_INCONSISTENT;
        // CKA_SENSITIVE in the private template decides whether the primes and the other private
        // values can later be read through C_GetAttributeValue.
        addRsaValues(publicObject, privateObject, isTrue(priv, CKA_SENSITIVE));
    } else {
        publicObject.sm2 = privateObject.sm2 = softwareSm2();
        if (!publicObject.sm2)
            return CKR_GENERAL_ERROR;
        // Only the public object carries the coordinates, so a caller has to read the point from
        // there.
        addSm2Point(publicObject);
    }
    // Both objects are added under one lock, so no other call sees half a pair, and the public one
    // gets the lower handle.
    std::lock_guard<std::mutex> guard(stateLock());
    *publicKey = addObject(publicObject);
    *privateKey = addObject(privateObject);
    return CKR_OK;
}

void noteSigner()
{
    const int now = ++activeSigners();
    int most = maxSigners();
    // A failed exchange reloads the stored maximum into most. With now 2 and most 1 it stores 2;
    // had another thread stored 3 meanwhile, most becomes 3 and the loop ends without lowering it.
    while (now > most && !maxSigners().compare_exchange_weak(most, now)) {
    }
}

CK_RV C_SignInit(CK_SESSION_HANDLE session, CK_MECHANISM *mechanism, CK_OBJECT_HANDLE key)
{
    int delay = 0;
    {
        MOCK_ENTER("C_SignInit");
        // Returns before a signer is counted, so an injected failure needs no matching endSigning.
        if (state().signInitFault != CKR_OK) {
            const CK_RV rv = state().signInitFault;
            state().signInitFault = CKR_OK;
            return rv;
        }
        Session *s = sessionOf(session);
        if (s == nullptr)
            return CKR_SESSION_HANDLE_INVALID;
        auto it = state().objects.find(key);
        if (it == state().objects.end() || !visible(it->second, *s))
            return CKR_KEY_HANDLE_INVALID;
        // The mechanism must fit the kind of key the object holds: an SM2 key with the RSA
        // mechanism, or the reverse, is refused below.
        const bool sm2 = mechanism->mechanism == CKM_VENDOR_SM2_SIGN && it->second.sm2;
        const bool rsa = mechanism->mechanism == CKM_RSA_PKCS && it->second.rsa;
        if (!sm2 && !rsa)
            return CKR_MECHANISM_INVALID;
        // A session carries one signature at a time, and a second start leaves the first one as it
        // was.
        if (s->signing)
            return CKR_OPERATION_ACTIVE;
        s->signing = true;
        s->mechanism = mechanism->mechanism;
        s->key = key;
        // Copied while the lock is held, because the wait below runs without it so that other
        // threads can enter.
        delay = state().signDelayMs;
        // The signer counts as active from here until endSigning in C_Sign, so the overlap
        // measured covers the whole pair of calls and not just the wait.
        noteSigner();
    }
    // Widens the window in which a second signer would overlap this one.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return CKR_OK;
}

// r then s of an SM2 signature (GB/T 32918.2) of the ready digest e, 32 bytes each. Done with
// the group arithmetic itself, so that no key object of the library is made on the way.
std::string signSm2(const EC_KEY *key, const CK_BYTE *digest, CK_ULONG length)
{
    // A missing key or a digest of another length gives an empty string, which C_Sign turns into
    // an error.
    const EC_GROUP *group = key != nullptr ? EC_KEY_get0_group(key) : nullptr;
    if (group == nullptr || length != 32)
        return std::string();
    const BIGNUM *d = EC_KEY_get0_private_key(key);
    const BIGNUM *n = EC_GROUP_get0_order(group);
    BN_CTX *ctx = BN_CTX_new();
    EC_POINT *point = EC_POINT_new(group);
    BIGNUM *e = BN_bin2bn(digest, int(length), nullptr);
    BIGNUM *k = BN_new();
    BIGNUM *x = BN_new();
    BIGNUM *r = BN_new();
    BIGNUM *s = BN_new();
    BIGNUM *t = BN_new();
    BIGNUM *inverse = BN_new();
    bool done = false;
    while (!done) {
        // Each turn draws a new k, and r is the digest plus the x coordinate of k times the
        // generator, mod n.
        if (!BN_priv_rand_range(k, n) || !EC_POINT_mul(group, point, k, nullptr, nullptr, ctx)
            || !EC_POINT_get_affine_coordinates(group, point, x, nullptr, ctx) || !BN_mod_add(r, e, x, n, ctx)
            || !BN_add(t, r, k))
            break;
        // If r + k equals n then r is -k mod n, so k - r d is k (1 + d) and s would come out as k
        // itself, giving the secret number away. Both are below n, so their sum is below 2n and
        // comparing with n alone is enough.
        if (BN_is_zero(r) || BN_cmp(t, n) == 0)
            continue;
        // s = (1 + d)^-1 (k - r d) mod n
        if (!BN_add(t, d, BN_value_one()) || !BN_mod_inverse(inverse, t, n, ctx) || !BN_mod_mul(t, r, d, n, ctx)
            || !BN_mod_sub(t, k, t, n, ctx) || !BN_mod_mul(s, inverse, t, n, ctx))
            break;
        // A zero s is no valid signature, so the loop starts over with another k.
        done = !BN_is_zero(s);
    }
    std::string raw;
    // After a failed step done is still false and the result stays empty. Otherwise padding keeps
    // each half at 32 bytes, 64 in all.
    if (done)
        raw = bigEndian(r, 32) + bigEndian(s, 32);
    // The private key d and the order n are left out, as they belong to the key and its group.
    for (BIGNUM *number : {e, k, x, r, s, t, inverse})
        BN_free(number);
    EC_POINT_free(point);
    BN_CTX_free(ctx);
    return raw;
}

// A PKCS#1 v1.5 signature of the data as it is (a DigestInfo, or raw bytes).
std::string signRsa(EVP_PKEY *key, const CK_BYTE *data, CK_ULONG length)
{
    RSA *rsa = key != nullptr ? const_cast<RSA *>(EVP_PKEY_get0_RSA(key)) : nullptr;
    if (rsa == nullptr)
        return std::string();
    // As long as the modulus, so 128 bytes for a key of 1024 bits. The padding takes at least 11
    // of them, so more than 117 bytes of data fail and give an empty string.
    std::string signature(size_t(RSA_size(rsa)), '\0');
    const int written = RSA_private_encrypt(int(length), data, reinterpret_cast<unsigned char *>(&signature[0]), rsa,
                                            RSA_PKCS1_PADDING);
    if (written < 0)
        return std::string();
    signature.resize(size_t(written));
    return signature;
}

// The counterpart of noteSigner: it must run once for each started signature, or the count of
// active signers drifts.
void endSigning(Session *s)
{
    s->signing = false;
    --activeSigners();
}

CK_RV C_Sign(CK_SESSION_HANDLE session, CK_BYTE *data, CK_ULONG dataLen, CK_BYTE *signature,
             CK_ULONG *signatureLen)
{
    MOCK_ENTER("C_Sign");
    Session *s = sessionOf(session);
    if (s == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    if (!s->signing)
        return CKR_OPERATION_NOT_INITIALIZED;
    const Object &key = state().objects[s->key];
    std::string raw = s->mechanism == CKM_RSA_PKCS ? signRsa(key.rsa.get(), data, dataLen)
                                                   : signSm2(key.sm2.get(), data, dataLen);
    // A failure ends the operation, so the caller has to begin again with C_SignInit.
    if (raw.empty()) {
        endSigning(s);
        return CKR_DATA_LEN_RANGE;
    }
    // The set length applies to SM2 alone: 64 leaves the signature whole, 63 drops its last byte
    // and 65 adds a zero byte. It comes after the test for an empty result, so a length of 0 is
    // not taken for a failed signature.
    if (s->mechanism == CKM_VENDOR_SM2_SIGN)
        raw.resize(state().signatureLength);
    // Asking for the length, like bringing too small a buffer below, keeps the operation open for
    // another C_Sign. That call signs afresh, so an SM2 signature is made with a new k.
    if (signature == nullptr) {
        *signatureLen = raw.size();
        return CKR_OK;
    }
    if (*signatureLen < raw.size()) {
        *signatureLen = raw.size();
        return CKR_BUFFER_TOO_SMALL;
    }
    endSigning(s);
    std::memcpy(signature, raw.data(), raw.size());
    *signatureLen = raw.size();
    return CKR_OK;
}

CK_RV C_SeedRandom(CK_SESSION_HANDLE session, CK_BYTE *seed, CK_ULONG seedLen)
{
    MOCK_ENTER("C_SeedRandom");
    if (sessionOf(session) == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    // Each seed replaces the one before, and lastSeed() reads it back.
    state().lastSeed.assign(reinterpret_cast<const char *>(seed), seedLen);
    return CKR_OK;
}

CK_RV C_GenerateRandom(CK_SESSION_HANDLE session, CK_BYTE *out, CK_ULONG outLen)
{
    MOCK_ENTER("C_GenerateRandom");
    if (sessionOf(session) == nullptr)
        return CKR_SESSION_HANDLE_INVALID;
    // A constant fill instead of random bytes, so a test can tell that the output came from this
    // token.
    std::memset(out, 0x5A, outLen);
    return CKR_OK;
}

// Encryption, decryption and verification belong to the SoftHSM tests; this token refuses them.
CK_RV refuseInit(CK_SESSION_HANDLE, CK_MECHANISM *, CK_OBJECT_HANDLE)
{
    // Takes no lock and counts nothing, so calls() does not show attempts to use the refused
    // functions.
    return kNotSupported;
}

CK_RV refuseData(CK_SESSION_HANDLE, CK_BYTE *, CK_ULONG, CK_BYTE *, CK_ULONG *)
{
    return kNotSupported;
}

CK_RV refuseVerify(CK_SESSION_HANDLE, CK_BYTE *, CK_ULONG, CK_BYTE *, CK_ULONG)
{
    return kNotSupported;
}

CK_FUNCTION_LIST makeFunctionList()
{
    CK_FUNCTION_LIST list;
    // Entries not assigned below stay null. The refused operations get real functions, so calling
    // them gives an error code instead of a jump through a null pointer.
    std::memset(&list, 0, sizeof(list));
    list.version = {2, 40};
    list.C_Initialize = C_Initialize;
    list.C_GetInfo = C_GetInfo;
    list.C_GetSlotList = C_GetSlotList;
    list.C_GetTokenInfo = C_GetTokenInfo;
    list.C_GetMechanismInfo = C_GetMechanismInfo;
    list.C_OpenSession = C_OpenSession;
    list.C_CloseSession = C_CloseSession;
    list.C_Login = C_Login;
    list.C_Logout = C_Logout;
    list.C_DestroyObject = C_DestroyObject;
    list.C_GetAttributeValue = C_GetAttributeValue;
    list.C_FindObjectsInit = C_FindObjectsInit;
    list.C_FindObjects = C_FindObjects;
    list.C_FindObjectsFinal = C_FindObjectsFinal;
    list.C_EncryptInit = refuseInit;
    list.C_Encrypt = refuseData;
    list.C_DecryptInit = refuseInit;
    list.C_Decrypt = refuseData;
    list.C_SignInit = C_SignInit;
    list.C_Sign = C_Sign;
    list.C_VerifyInit = refuseInit;
    list.C_Verify = refuseVerify;
    list.C_VerifyRecoverInit = refuseInit;
    list.C_VerifyRecover = refuseData;
    list.C_GenerateKeyPair = C_GenerateKeyPair;
    list.C_SeedRandom = C_SeedRandom;
    list.C_GenerateRandom = C_GenerateRandom;
    return list;
}

} // namespace

// The one function here with outside linkage: callers find it by its plain C name and reach the
// others through the table. The table is static and filled once, on the first call, so the pointer
// stays valid and is the same each time.
extern "C" CK_RV C_GetFunctionList(CK_FUNCTION_LIST **list)
{
    static CK_FUNCTION_LIST functions = makeFunctionList();
    *list = &functions;
    return CKR_OK;
}
