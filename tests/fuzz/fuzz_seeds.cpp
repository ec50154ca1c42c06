// Writes the seed corpora of the fuzz targets, one folder per target below the folder given,
// from the fixtures the tests make: valid inputs first, then the hostile forms the tests use.
#include "CertificateProfile.h"
#include "HostileArchive.h"
#include "HostilePackage.h"
#include "NorbexPKI.h"
#include "PackageFixture.h"
#include "PdfFixture.h"
#include "TestIdentity.h"
#include "TestKey.h"
#include "TestSeal.h"
#include "TestSignedValue.h"
#include "TestTimestampAuthority.h"
#include "pdf/pdf-sign.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {
// Set by main before the first maker runs; seed builds its paths on it.
QString corpusRoot;

// Writes one corpus file and names it on stderr if that fails. Makers that return an empty array
// on failure are caught here too, since empty bytes count as a missing seed.
bool seed(const QString &target, const QString &name, const QByteArray &bytes)
{
    const QString folder = corpusRoot + QLatin1Char('/') + target;
    QFile file(folder + QLatin1Char('/') + name);
    // The order matters: the folder must exist before the file is opened, and empty bytes stop the
    // chain before opening could create or truncate a file.
    const bool ok = QDir().mkpath(folder) && !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
                    && file.write(bytes) == bytes.size();
    if (!ok)
        std::fprintf(stderr, "no seed %s/%s\n", qPrintable(target), qPrintable(name));
    return ok;
}

// An unreadable file gives an empty array, which seed then reports as a failure.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray zipped(const PackageFixture::Files &files)
{
    // The folder goes away on return, so the archive is read into memory while it still exists.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("package.ofd"));
    return PackageFixture::writeZip(path, files) ? readFile(path) : QByteArray();
}

// The package target's input: a byte choosing the XML file among the sample's, then its text.
bool packageSeeds()
{
    const PackageFixture::Files sample = PackageFixture::sampleV1();
    QStringList names;
    for (auto it = sample.cbegin(); it != sample.cend(); ++it) {
        if (it.key().endsWith(QLatin1String(".xml")))
            names << it.key();
    }
    bool ok = true;
    // The index becomes the selector byte in front of the text: sample_2 starts with byte 2, and
    // the target's modulo leaves it at 2. Calling seed before testing ok keeps one failure from
    // skipping the rest.
    for (int i = 0; i < names.size(); ++i)
        ok = seed("fuzz_packagexml", QStringLiteral("sample_%1").arg(i), char(i) + sample.value(names.at(i))) && ok;
    // The hostile texts below all replace this page's content, so they share its selector byte.
    const int page = int(names.indexOf(QStringLiteral("Doc_0/Pages/Page_0/Content.xml")));
    const QString pageFile = QStringLiteral("Doc_0/Pages/Page_0/Content.xml");
    ok = seed("fuzz_packagexml", "declaration_depth", char(page) + HostilePackage::declarationDepth().value(pageFile)) && ok;
    ok = seed("fuzz_packagexml", "quadratic_entity", char(page) + HostilePackage::quadraticEntity().value(pageFile)) && ok;
    ok = seed("fuzz_packagexml", "many_texts", char(page) + HostilePackage::manyTexts(50).value(pageFile)) && ok;
    return ok;
}

bool zipSeeds()
{
    bool ok = seed("fuzz_zip", "sample", zipped(PackageFixture::sampleV1()));
    ok = seed("fuzz_zip", "generated", zipped(PackageFixture::generated(2))) && ok;
    const QMap<QString, QByteArray> broken = HostileArchive::brokenFiles();
    for (auto it = broken.cbegin(); it != broken.cend(); ++it) {
        // Empty forms are left out, because seed would count them as failures.
        if (!it.value().isEmpty())
            ok = seed("fuzz_zip", QStringLiteral("broken_") + QString(it.key()).replace(' ', '_'), it.value()) && ok;
    }
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.zip"));
    return HostileArchive::zipBomb(bomb, 3, 1 << 20) && seed("fuzz_zip", "bomb", readFile(bomb)) && ok;
}

bool sealSeeds(const TestIdentity &signer)
{
    bool ok = seed("fuzz_seal", "seal", TestSeal::der());
    ok = seed("fuzz_seal", "seal_v4", TestSeal::versionFour()) && ok;
    TestSignedValueParts parts;
    parts.signer = signer;
    ok = seed("fuzz_signedvalue", "signed_value", TestSignedValue::der(parts)) && ok;
    // The same parts are used again, so the signer stays and only the certificate and signature
    // forms change.
    parts.certForm = CertForm::Der;
    parts.signatureForm = SignatureForm::Raw;
    ok = seed("fuzz_signedvalue", "signed_value_raw", TestSignedValue::der(parts)) && ok;
    return seed("fuzz_signedvalue", "signed_value_v4", TestSignedValue::versionFour()) && ok;
}

QByteArray pkcs7(const TestIdentity &identity)
{
    // This is the text fuzz_pkcs7 verifies against, so the seed's signature covers matching
    // content. The terminating zero is left out: 17 bytes are signed.
    static const char text[] = "Fennick fuzz data";
    const QByteArray cert = identity.certificate().pem();
    const QByteArray key = identity.key().privateKeyPem();
    std::vector<unsigned char> out(65536);
    // Passes the buffer's capacity in and holds the length written afterwards, which cuts the
    // result to size.
    int outLen = int(out.size());
    if (Pkcs7Sign(text, int(sizeof text - 1), cert.constData(), cert.size(), nullptr, 0, key.constData(), key.size(),
                  nullptr, out.data(), &outLen) != 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(out.data()), outLen);
}

QByteArray request()
{
    // Zeroed first, so the subject fields not set below stay empty.
    stuCSRSUBJECT subject = {};
    qstrcpy(subject.CN, "Fennick Fuzz");
    qstrcpy(subject.C, "CN");
    std::vector<unsigned char> out(16384);
    uint32_t outLen = uint32_t(out.size());
    if (GenerateCSR(&subject, 2, 16, out.data(), &outLen, nullptr, nullptr) != 0)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(out.data()), int(outLen));
}

bool pkiSeeds(const TestIdentity &sm2, const TestIdentity &rsa)
{
    bool ok = seed("fuzz_certificate", "sm2_der", sm2.certificate().der());
    ok = seed("fuzz_certificate", "rsa_pem", rsa.certificate().pem()) && ok;
    // Two PEM texts joined end to end make an input with more than one certificate.
    ok = seed("fuzz_certificate", "chain_pem", rsa.certificate().pem() + sm2.certificate().pem()) && ok;
    // The password must stay the one fuzz_pkcs12 opens its input with, or that target would get no
    // further than the password check.
    ok = seed("fuzz_pkcs12", "rsa", rsa.pkcs12("123456")) && ok;
    ok = seed("fuzz_pkcs12", "sm2", sm2.pkcs12("123456")) && ok;
    ok = seed("fuzz_pkcs12", "legacy", rsa.pkcs12("123456", {}, Pkcs12Algorithms::Legacy)) && ok;
    ok = seed("fuzz_pkcs7", "rsa", pkcs7(rsa)) && ok;
    ok = seed("fuzz_pkcs7", "sm2", pkcs7(sm2)) && ok;
    ok = seed("fuzz_csr", "ec", request()) && ok;
    const TestTimestampAuthority authority(KeyType::Rsa);
    // One reply serves both seeds: first the whole response, then the token taken out of it.
    const QByteArray response = authority.reply(TestTimestampAuthority::request("Fennick fuzz data"));
    ok = seed("fuzz_timestamp", "response", response) && ok;
    return seed("fuzz_timestamp", "token", TestTimestampAuthority::token(response)) && ok;
}

// Makes a one-page PDF, signs it with the given PKCS#12 bytes and returns the signed file's bytes,
// or an empty array if a step fails. The signing call works on paths, so everything passes through
// a temporary folder.
QByteArray signedPdf(const QByteArray &pkcs12)
{
    QTemporaryDir dir;
    const QByteArray plain = QFile::encodeName(dir.filePath(QStringLiteral("plain.pdf")));
    const QByteArray pfx = QFile::encodeName(dir.filePath(QStringLiteral("signer.pfx")));
    const QByteArray signedPath = QFile::encodeName(dir.filePath(QStringLiteral("signed.pdf")));
    QFile key(QFile::decodeName(pfx));
    if (!PdfFixture::writePages(QFile::decodeName(plain), 1) || !key.open(QIODevice::WriteOnly) || key.write(pkcs12) != pkcs12.size())
        return QByteArray();
    // Closing flushes the key file, which sign_pfx then opens by its path.
    key.close();
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    pdf_sign_params_s params = {}; // an empty rectangle: an invisible signature, no picture needed
    const char *error = nullptr;
    // fz_try is built on setjmp, so a local changed inside it and read afterwards needs fz_var to
    // keep its value.
    fz_var(error);
    fz_try(ctx) sign_pfx(ctx, plain.constData(), pfx.constData(), "123456", "", signedPath.constData(), &params);
    fz_catch(ctx) error = fz_caught_message(ctx);
    // The message belongs to the context, so it is printed before the context is dropped. After
    // that the pointer is only tested for null.
    if (error)
        std::fprintf(stderr, "signing the PDF seed failed: %s\n", error);
    fz_drop_context(ctx);
    return error ? QByteArray() : readFile(QFile::decodeName(signedPath));
}

bool pdfSeeds(const TestIdentity &rsa)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const bool ok = PdfFixture::writePages(plain, 2) && seed("fuzz_verifypdf", "plain", readFile(plain));
    // The signed seed is tried even when the plain one failed, because ok is tested last.
    return seed("fuzz_verifypdf", "signed", signedPdf(rsa.pkcs12("123456"))) && ok;
}
}

int main(int argc, char **argv)
{
    // Must be set before the application object is made, which picks its platform then; no display
    // is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    corpusRoot = QFile::decodeName(argv[1]);
    CertificateProfile profile;
    profile.keyUsage = QStringLiteral("critical,digitalSignature,nonRepudiation");
    const TestIdentity sm2 = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), profile);
    const TestIdentity rsa = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), profile);
    // Every maker runs, also after one failed, so that each missing seed is named.
    bool ok = packageSeeds();
    ok = zipSeeds() && ok;
    ok = sealSeeds(sm2) && ok;
    ok = pkiSeeds(sm2, rsa) && ok;
    ok = pdfSeeds(rsa) && ok;
    return ok ? 0 : 1;
}
