// Seal checks of a generated 500-page OFD package with 1, 10 and 50 seals, each covering every file
// of the package and made by a signer whose issuer is only found at its caIssuers address (a
// loopback server): the loader thread's whole load with the seals less the same load without them,
// against one SM3 pass over the package's files as the seal checks digest them, plus 50 ms a seal.
// The issuer downloads of each load are counted: one per address is the target. Three interleaved
// runs; medians.

#include "benchfigures.h"
#include "loaderphase.h"

#include "CryptoFixtures.h"
#include "PackageFixture.h"
#include "SealDo.h"
#include "TestHttpServer.h"
#include "TestSeal.h"
#include "TestSignedValue.h"
#include "ZipTool.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace {
const int kPages = 500;
const int kSealCounts[] = {1, 10, 50};
const int kRuns = 3;
const double kPerSealMs = 50;
const int kSm3 = 0;

struct Signer
{
    TestIdentity root;
    TestIdentity signer;
};

// The package's seals made real: a seal, and a signature value over each Signature.xml.
PackageFixture::Files sealed(const Signer& signer, int seals)
{
    PackageFixture::Files files = PackageFixture::withSeals(PackageFixture::generated(kPages), seals, kPages);
    for (int i = 0; i < seals; ++i) {
        const QString folder = QStringLiteral("Doc_0/Signs/Sign_%1/").arg(i);
        TestSignedValueParts parts;
        parts.signer = signer.signer;
        parts.signedFile = files.value(folder + QStringLiteral("Signature.xml"));
        files[folder + QStringLiteral("SignedValue.dat")] = TestSignedValue::der(parts);
        files[folder + QStringLiteral("Seal.esl")] = TestSeal::der();
    }
    return files;
}

// Milliseconds of one SM3 pass over the extracted files of the package, as the seal checks read them.
double digestPass(const QString& file)
{
    const QString folder = ZipTool().FilePathToFloderPath(file);
    ZipTool::extractDir(file, folder);
    QElapsedTimer clock;
    clock.start();
    QDirIterator files(folder, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext())
        SealDo::DigestFileNow(files.next(), kSm3);
    const double elapsed = ms(clock.nsecsElapsed());
    ZipTool::deleteFolder(folder);
    return elapsed;
}

double loadMs(const QString& file)
{
    return loadPhase(file).section(QLatin1Char(' '), 0, 0).toDouble();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
}

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
    TestHttpServer server;
    QTemporaryDir dir;
    if (!dir.isValid() || !server.start()) {
        out << "cannot start the issuer server\n";
        return 1;
    }
    Signer signer;
    signer.root = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::authority("Bench Root"));
    CertificateProfile profile = CertificateProfile::endEntity(QStringLiteral("Bench Signer"));
    profile.caIssuersUrl = server.url("/root.cer");
    signer.signer = signer.root.issue(TestKey::generate(KeyType::Sm2), profile);
    server.route("/root.cer", TestHttpResponse::ok(signer.root.certificate().der()));
    server.setRequestLimit(1000000);

    const QString plain = dir.filePath(QStringLiteral("plain.ofd"));
    if (!PackageFixture::writeZip(plain, PackageFixture::generated(kPages))) {
        out << "cannot write the package\n";
        return 1;
    }
    bool met = true;
    for (int seals : kSealCounts) {
        const QString file = dir.filePath(QStringLiteral("sealed.ofd"));
        if (!PackageFixture::writeZip(file, sealed(signer, seals))) {
            out << "cannot write the sealed package\n";
            return 1;
        }
        std::vector<double> without, with, pass, downloads;
        for (int run = 0; run < kRuns; ++run) {
            without.push_back(loadMs(plain));
            const int before = server.requestCount();
            with.push_back(loadMs(file));
            downloads.push_back(server.requestCount() - before);
            pass.push_back(digestPass(file));
        }
        const double checks = median(with) - median(without);
        const double limit = median(pass) + kPerSealMs * seals;
        const bool fast = checks <= limit;
        const bool once = *std::max_element(downloads.begin(), downloads.end()) <= 1;
        out << kPages << " pages, " << seals << " seals covering every file: load " << median(with)
            << " ms against " << median(without) << " ms without seals: seal checks " << checks
            << " ms; one SM3 pass over the package " << median(pass) << " ms + " << kPerSealMs << " ms a seal = "
            << limit << " ms: " << (fast ? "met" : "NOT met") << "; issuer downloads a load: "
            << *std::max_element(downloads.begin(), downloads.end()) << " for one address: "
            << (once ? "met" : "NOT met") << "\n";
        met = met && fast && once;
    }
    return met ? 0 : 1;
}
