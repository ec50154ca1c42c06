#ifndef MOCKTOKEN_H
#define MOCKTOKEN_H

#include "p11_cryptoki.h"

#include <openssl/types.h>

#include <string>
#include <utility>
#include <vector>

// Control and observation of the test PKCS#11 module: two tokens (slots 1 and 2) with SM2 and
// RSA key generation, SM2 signing of a ready digest and PKCS#1 v1.5 RSA signing, recorded
// templates and injected faults.
namespace MockToken {

using Template = std::vector<std::pair<CK_ATTRIBUTE_TYPE, std::string>>;

struct KeyPairTemplates
{
    CK_MECHANISM_TYPE mechanism;
    Template publicKey;
    Template privateKey;
};

extern const char *const kSerial1;
extern const char *const kSerial2;
extern const char *const kPin1;
extern const char *const kPin2;

// Back to two fresh tokens, no sessions, no objects, no faults, counters at zero.
void reset();

// Faults and behaviour.
void setInitializeResult(CK_RV rv);
void failNextFindObjectsInit(CK_RV rv);
void failNextSignInit(CK_RV rv);
void failAttributeRead(int callsFromNow, CK_RV rv);
void setSignatureLength(CK_ULONG length);
void setSignDelayMs(int ms);
void setLoginResult(CK_RV rv);
void refuseVendorAttributes(bool refuse);
void moveToken(CK_SLOT_ID from, CK_SLOT_ID to);
void closeAllSessions(CK_SLOT_ID slot);
void logout(CK_SLOT_ID slot);
CK_SESSION_HANDLE openLoggedInSession(CK_SLOT_ID slot, const std::string &pin);
// A 1024-bit RSA pair with both objects; answers the key (the caller frees it).
EVP_PKEY *addRsaKeyPair(CK_SLOT_ID slot, const std::string &id, bool sensitive);

// Observations.
int calls(const std::string &function);
std::vector<KeyPairTemplates> generated();
std::vector<CK_SLOT_ID> loginSlots();
std::vector<CK_SESSION_HANDLE> sessions(CK_SLOT_ID slot);
bool loggedIn(CK_SLOT_ID slot);
bool sessionExists(CK_SESSION_HANDLE session);
int objectCount();
std::string attribute(CK_OBJECT_HANDLE object, CK_ATTRIBUTE_TYPE type);
int maxConcurrentSigners();
std::string lastSeed();

} // namespace MockToken

#endif
