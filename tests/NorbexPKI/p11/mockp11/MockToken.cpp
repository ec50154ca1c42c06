/*
 * Holds the whole state of the simulated tokens in one process-wide object and gives tests the
 * means to set it, break it and read it back. The test-facing functions take the state lock
 * themselves, while the lookup and session helpers expect their caller to hold it; the mutex is
 * not recursive, so a helper that locked would hang. Sessions and objects point to their token by
 * index, not by slot, which lets a token change slots. Key generation runs without the lock, and
 * the results are stored under it.
 */
#include "MockState.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/rsa.h>

namespace MockToken {

// Sixteen characters with the trailing blanks, the full width of the serial number field in a
// token info.
const char *const kSerial1 = "MOCK0001        ";
const char *const kSerial2 = "MOCK0002        ";
const char *const kPin1 = "1234";
const char *const kPin2 = "5678";

std::mutex &stateLock()
{
    static std::mutex lock;
    return lock;
}

// Never destroyed: its keys must not outlive the crypto library's clean-up at exit.
State &state()
{
    static State *s = new State;
    return *s;
}

std::atomic<int> &activeSigners()
{
    static std::atomic<int> active(0);
    return active;
}

std::atomic<int> &maxSigners()
{
    static std::atomic<int> most(0);
    return most;
}

Token *tokenAt(CK_SLOT_ID slot)
{
    for (Token &token : state().tokens) {
        if (token.slot == slot)
            return &token;
    }
    return nullptr;
}

// The pointer stays good while other sessions come and go, since map nodes do not move, but dies
// when this session is dropped.
Session *sessionOf(CK_SESSION_HANDLE handle)
{
    auto it = state().sessions.find(handle);
    return it == state().sessions.end() ? nullptr : &it->second;
}

// Closing the token's last session logs it out, as the standard has it.
void dropSession(CK_SESSION_HANDLE handle)
{
    auto it = state().sessions.find(handle);
    if (it == state().sessions.end())
        return;
    // Read before the erase, which invalidates the iterator.
    const size_t token = it->second.token;
    state().sessions.erase(it);
    for (const auto &entry : state().sessions) {
        if (entry.second.token == token)
            return;
    }
    state().tokens[token].loggedIn = false;
}

// Handles count up from 1, so 0 is free to mean no object, and a destroyed object's handle is not
// given out again before a reset.
CK_OBJECT_HANDLE addObject(Object object)
{
    const CK_OBJECT_HANDLE handle = state().nextObject++;
    state().objects.emplace(handle, std::move(object));
    return handle;
}

void reset()
{
    // The old keys go after the lock: freeing a key may end an engine, which calls this module.
    State old;
    {
        std::lock_guard<std::mutex> guard(stateLock());
        old = std::move(state());
        state() = State();
        // The C_Initialize result outlives a reset, while the other settings return to the
        // defaults of a new State.
        state().initializeResult = old.initializeResult;
        // The signer counters live outside State, so replacing it does not clear them.
        activeSigners() = 0;
        maxSigners() = 0;
    }
}

void setInitializeResult(CK_RV rv)
{
    std::lock_guard<std::mutex> guard(stateLock());
    state().initializeResult = rv;
}

void failNextFindObjectsInit(CK_RV rv)
{
    std::lock_guard<std::mutex> guard(stateLock());
    // Holds for one call: C_FindObjectsInit clears the fault as it returns it.
    state().findInitFault = rv;
}

void failNextSignInit(CK_RV rv)
{
    std::lock_guard<std::mutex> guard(stateLock());
    state().signInitFault = rv;
}

void failAttributeRead(int callsFromNow, CK_RV rv)
{
    std::lock_guard<std::mutex> guard(stateLock());
    // Counts the failing call itself: with 3, two reads bring the count to 2 and 1 and go through,
    // and the third reaches 0 and gets the fault. With 0 no read fails.
    state().attributeFaultCountdown = callsFromNow;
    state().attributeFault = rv;
}

void setSignatureLength(CK_ULONG length)
{
    std::lock_guard<std::mutex> guard(stateLock());
    state().signatureLength = length;
}

void setSignDelayMs(int ms)
{
    std::lock_guard<std::mutex> guard(stateLock());
    state().signDelayMs = ms;
}

void setLoginResult(CK_RV rv)
{
    std::lock_guard<std::mutex> guard(stateLock());
    state().loginResult = rv;
}

void refuseVendorAttributes(bool refuse)
{
    std::lock_guard<std::mutex> guard(stateLock());
    state().refuseVendor = refuse;
}

static void closeSessionsOf(size_t token)
{
    // The handles are gathered first, because dropSession erases from the map that this loop
    // walks.
    std::vector<CK_SESSION_HANDLE> handles;
    for (const auto &entry : state().sessions) {
        if (entry.second.token == token)
            handles.push_back(entry.first);
    }
    for (CK_SESSION_HANDLE handle : handles)
        dropSession(handle);
}

// The token leaves its slot and shows up in another: its sessions die with the old slot.
void moveToken(CK_SLOT_ID from, CK_SLOT_ID to)
{
    std::lock_guard<std::mutex> guard(stateLock());
    const size_t index = tokenIndex(from);
    if (index == state().tokens.size())
        return;
    // Sessions know the token by index, so without this they would go on working at the new slot.
    // Dropping the last one also logs the token out.
    closeSessionsOf(index);
    state().tokens[index].slot = to;
}

void closeAllSessions(CK_SLOT_ID slot)
{
    std::lock_guard<std::mutex> guard(stateLock());
    const size_t index = tokenIndex(slot);
    if (index < state().tokens.size())
        closeSessionsOf(index);
}

void logout(CK_SLOT_ID slot)
{
    std::lock_guard<std::mutex> guard(stateLock());
    Token *token = tokenAt(slot);
    if (token != nullptr)
        token->loggedIn = false;
}

// Stands for another user of the token: it skips C_OpenSession and C_Login, so neither the call
// counts, the login slots nor a set login result play a part. Answers 0 for an unknown slot or a
// wrong PIN, which no session handle equals as those start at 1000.
CK_SESSION_HANDLE openLoggedInSession(CK_SLOT_ID slot, const std::string &pin)
{
    std::lock_guard<std::mutex> guard(stateLock());
    const size_t index = tokenIndex(slot);
    if (index == state().tokens.size() || state().tokens[index].pin != pin)
        return 0;
    const CK_SESSION_HANDLE handle = state().nextSession++;
    state().sessions[handle].token = index;
    state().tokens[index].loggedIn = true;
    return handle;
}

// An unknown slot gives the number of tokens, one past the last index, so callers compare with
// that before they use the result.
size_t tokenIndex(CK_SLOT_ID slot)
{
    size_t index = 0;
    while (index < state().tokens.size() && state().tokens[index].slot != slot)
        ++index;
    return index;
}

std::string bigEndian(const BIGNUM *number, size_t width)
{
    // Width 0 means the shortest form, which for the number zero is an empty string. With width 32
    // the number 5 becomes 31 zero bytes and then 05.
    std::string bytes(width != 0 ? width : size_t(BN_num_bytes(number)), '\0');
    BN_bn2binpad(number, reinterpret_cast<unsigned char *>(&bytes[0]), int(bytes.size()));
    return bytes;
}

// The value's bytes in the machine's own order, the form in which callers pass CK_ULONG
// attributes, so templates can be compared byte for byte.
std::string ulongBytes(CK_ULONG value)
{
    return std::string(reinterpret_cast<const char *>(&value), sizeof(value));
}

std::shared_ptr<EVP_PKEY> softwareRsa(int bits, const BIGNUM *exponent)
{
    RSA *rsa = RSA_new();
    BIGNUM *e = BN_dup(exponent);
    EVP_PKEY *key = EVP_PKEY_new();
    // The assignment comes last because the EVP key takes over the RSA key when it succeeds; in
    // the failure branch the RSA key is therefore still ours to free. The method must be set
    // before generation, which goes through it.
    if (rsa == nullptr || e == nullptr || key == nullptr || !RSA_set_method(rsa, RSA_PKCS1_OpenSSL())
        || !RSA_generate_key_ex(rsa, bits, e, nullptr) || !EVP_PKEY_assign_RSA(key, rsa)) {
        RSA_free(rsa);
        EVP_PKEY_free(key);
        key = nullptr;
    }
    BN_free(e);
    return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free);
}

std::shared_ptr<EC_KEY> softwareSm2()
{
    EC_KEY *ec = EC_KEY_new_by_curve_name(NID_sm2);
    // Generation runs through the key's method, so the library's own one is set first. On failure
    // the shared pointer holds null, which callers test.
    if (ec == nullptr || !EC_KEY_set_method(ec, EC_KEY_OpenSSL()) || !EC_KEY_generate_key(ec)) {
        EC_KEY_free(ec);
        ec = nullptr;
    }
    return std::shared_ptr<EC_KEY>(ec, EC_KEY_free);
}

void addRsaValues(Object &publicKey, Object &privateKey, bool sensitive)
{
    const RSA *rsa = EVP_PKEY_get0_RSA(publicKey.rsa.get());
    // These numbers belong to the RSA key and are only read here.
    const std::pair<CK_ATTRIBUTE_TYPE, const BIGNUM *> parts[] = {
        {CKA_PRIME_1, RSA_get0_p(rsa)},     {CKA_PRIME_2, RSA_get0_q(rsa)},
        {CKA_EXPONENT_1, RSA_get0_dmp1(rsa)}, {CKA_EXPONENT_2, RSA_get0_dmq1(rsa)},
        {CKA_COEFFICIENT, RSA_get0_iqmp(rsa)}};
    for (Object *object : {&publicKey, &privateKey}) {
        object->attributes[CKA_MODULUS] = bigEndian(RSA_get0_n(rsa));
        object->attributes[CKA_PUBLIC_EXPONENT] = bigEndian(RSA_get0_e(rsa));
    }
    for (const auto &part : parts) {
        privateKey.attributes[part.first] = bigEndian(part.second);
        // The value is stored all the same: readAttribute refuses it to callers of the module, but
        // attribute() still shows it to a test.
        if (sensitive)
            privateKey.sensitive.insert(part.first);
    }
}

void addSm2Point(Object &publicKey)
{
    const EC_KEY *ec = publicKey.sm2.get();
    BIGNUM *x = BN_new();
    BIGNUM *y = BN_new();
    EC_POINT_get_affine_coordinates(EC_KEY_get0_group(ec), EC_KEY_get0_public_key(ec), x, y, nullptr);
    // Fixed at 32 bytes, so a coordinate with leading zero bytes keeps its full length.
    publicKey.attributes[CKA_VENDOR_SM2_X] = bigEndian(x, 32);
    publicKey.attributes[CKA_VENDOR_SM2_Y] = bigEndian(y, 32);
    BN_free(x);
    BN_free(y);
}

EVP_PKEY *addRsaKeyPair(CK_SLOT_ID slot, const std::string &id, bool sensitive)
{
    BIGNUM *exponent = BN_new();
    BN_set_word(exponent, RSA_F4);
    std::shared_ptr<EVP_PKEY> key = softwareRsa(1024, exponent);
    BN_free(exponent);
    std::lock_guard<std::mutex> guard(stateLock());
    Object pub;
    pub.token = tokenIndex(slot);
    pub.rsa = key;
    pub.attributes = {{CKA_CLASS, ulongBytes(CKO_PUBLIC_KEY)}, {CKA_TOKEN, std::string(1, '\1')},
                      {CKA_KEY_TYPE, ulongBytes(CKK_RSA)}, {CKA_ID, id}};
    // The private object starts as a copy, sharing the key, the identifier and the key type; then
    // its class is replaced.
    Object priv = pub;
    priv.isPrivate = true;
    priv.attributes[CKA_CLASS] = ulongBytes(CKO_PRIVATE_KEY);
    addRsaValues(pub, priv, sensitive);
    addObject(pub);
    addObject(priv);
    // The two objects hold the key through their own shared reference, so the caller's extra one
    // keeps it alive after a reset.
    EVP_PKEY_up_ref(key.get());
    return key.get();
}

int calls(const std::string &function)
{
    std::lock_guard<std::mutex> guard(stateLock());
    return state().calls[function];
}

std::vector<KeyPairTemplates> generated()
{
    std::lock_guard<std::mutex> guard(stateLock());
    return state().generated;
}

std::vector<CK_SLOT_ID> loginSlots()
{
    std::lock_guard<std::mutex> guard(stateLock());
    return state().loginSlots;
}

std::vector<CK_SESSION_HANDLE> sessions(CK_SLOT_ID slot)
{
    std::lock_guard<std::mutex> guard(stateLock());
    std::vector<CK_SESSION_HANDLE> handles;
    for (const auto &entry : state().sessions) {
        if (state().tokens[entry.second.token].slot == slot)
            handles.push_back(entry.first);
    }
    return handles;
}

bool loggedIn(CK_SLOT_ID slot)
{
    std::lock_guard<std::mutex> guard(stateLock());
    const Token *token = tokenAt(slot);
    return token != nullptr && token->loggedIn;
}

bool sessionExists(CK_SESSION_HANDLE session)
{
    std::lock_guard<std::mutex> guard(stateLock());
    return sessionOf(session) != nullptr;
}

int objectCount()
{
    std::lock_guard<std::mutex> guard(stateLock());
    return int(state().objects.size());
}

// An unknown object and a missing attribute both give an empty string, just like an attribute that
// is present but empty.
std::string attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type)
{
    std::lock_guard<std::mutex> guard(stateLock());
    auto it = state().objects.find(object);
    if (it == state().objects.end())
        return std::string();
    auto value = it->second.attributes.find(type);
    return value == it->second.attributes.end() ? std::string() : value->second;
}

int maxConcurrentSigners()
{
    return maxSigners();
}

std::string lastSeed()
{
    std::lock_guard<std::mutex> guard(stateLock());
    return state().lastSeed;
}

} // namespace MockToken
