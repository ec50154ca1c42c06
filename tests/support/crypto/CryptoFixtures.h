#ifndef CRYPTOFIXTURES_H
#define CRYPTOFIXTURES_H

// Keys, certificates, CRLs and PKCS#12 files made at test time; nothing binary is committed.
//
//   TestKey rootKey = TestKey::generate(KeyType::Sm2);
//   TestIdentity root = TestIdentity::selfSigned(rootKey, CertificateProfile::authority("Root"));
//   CertificateProfile signer = CertificateProfile::endEntity("Signer");
//   signer.crlUrl = server.url("/root.crl");           // 127.0.0.1 only
//   TestIdentity leaf = root.issue(TestKey::generate(KeyType::Sm2), signer);
//   writeFixture(dir.filePath("leaf.pfx"), leaf.pkcs12("123456", { root.certificate() }));
//   writeFixture(dir.filePath("root.crl"), root.issueCrl(CrlProfile()).der());
//
// RSA keys take a while to generate: make them once per test case and reuse them. Every
// fixture is null (isNull(), or empty bytes) when it could not be made.

#include "CertificateProfile.h"
#include "CrlProfile.h"
#include "FixtureDer.h"
#include "FixtureFile.h"
#include "OpensslTool.h"
#include "TestCertificate.h"
#include "TestCrl.h"
#include "TestIdentity.h"
#include "TestKey.h"
#include "TestOcspResponder.h"
#include "TestTimestampAuthority.h"

#endif
