#ifndef RECIPIENTKEYS_H
#define RECIPIENTKEYS_H

#include "TestIdentity.h"

#include <QList>

// Stands in for the key store the program does not have: while installed, the crypt layer finds
// the private keys of these identities when it opens a file encrypted for certificate holders.
namespace RecipientKeys {

void install(const QList<TestIdentity> &holders);
void remove();

} // namespace RecipientKeys

#endif
