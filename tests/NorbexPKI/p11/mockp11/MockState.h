#ifndef MOCKSTATE_H
#define MOCKSTATE_H

#include "MockToken.h"

#include <openssl/types.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>

// Inner state of the test module, shared by its entry points and its control functions.
namespace MockToken {

struct Token
{
    CK_SLOT_ID slot;
    std::string serial;
    std::string pin;
    bool loggedIn = false;
};

struct Object
{
    size_t token;
    std::map<CK_ATTRIBUTE_TYPE, std::string> attributes;
    std::set<CK_ATTRIBUTE_TYPE> sensitive;
    std::shared_ptr<EVP_PKEY> rsa;
    std::shared_ptr<EC_KEY> sm2;
    bool isPrivate = false;
};

struct Session
{
    size_t token;
    std::vector<CK_OBJECT_HANDLE> found;
    bool finding = false;
    bool signing = false;
    CK_MECHANISM_TYPE mechanism = 0;
    CK_OBJECT_HANDLE key = 0;
};

struct State
{
    std::vector<Token> tokens = {{1, kSerial1, kPin1}, {2, kSerial2, kPin2}};
    std::map<CK_SESSION_HANDLE, Session> sessions;
    std::map<CK_OBJECT_HANDLE, Object> objects;
    CK_SESSION_HANDLE nextSession = 1000;
    CK_OBJECT_HANDLE nextObject = 1;

    CK_RV initializeResult = CKR_OK;
    CK_RV findInitFault = CKR_OK;
    CK_RV signInitFault = CKR_OK;
    int attributeFaultCountdown = 0;
    CK_RV attributeFault = CKR_OK;
    CK_ULONG signatureLength = 64;
    int signDelayMs = 0;
    CK_RV loginResult = CKR_OK;
    bool refuseVendor = false;

    std::map<std::string, int> calls;
    std::vector<KeyPairTemplates> generated;
    std::vector<CK_SLOT_ID> loginSlots;
    std::string lastSeed;
};

// Every entry point holds this lock, except while a signer waits inside its window.
std::mutex &stateLock();
State &state();
std::atomic<int> &activeSigners();
std::atomic<int> &maxSigners();

Token *tokenAt(CK_SLOT_ID slot);
Session *sessionOf(CK_SESSION_HANDLE handle);
void dropSession(CK_SESSION_HANDLE handle);
CK_OBJECT_HANDLE addObject(Object object);
size_t tokenIndex(CK_SLOT_ID slot);
std::string ulongBytes(CK_ULONG value);
std::string bigEndian(const BIGNUM *number, size_t width = 0);
// Keys made in software with the library's own methods: an engine registered in the process
// must never see the token's own work.
std::shared_ptr<EVP_PKEY> softwareRsa(int bits, const BIGNUM *exponent);
std::shared_ptr<EC_KEY> softwareSm2();
void addRsaValues(Object &publicKey, Object &privateKey, bool sensitive);
void addSm2Point(Object &publicKey);

} // namespace MockToken

#endif
