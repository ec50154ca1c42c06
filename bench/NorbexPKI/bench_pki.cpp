// Times Digest (SM3 over a 256 MB file) and Verify (10,000 SM2 signatures a round) of the PKI
// interface, and in the same run "openssl dgst -sm3" and, interleaved round by round,
// "openssl speed -seconds 3 sm2" on this machine.

#include "CryptoFixtures.h"
#include "NorbexPKI.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The size must fit the unsigned length that Digest takes.
const qint64 fileSize = 256LL * 1024 * 1024;
const int verifyCount = 10000;
// Verification cycles through several messages, so a round does not measure one repeated input.
const int distinctMessages = 64;
const int rounds = 3;
const unsigned int sm3 = 0;
// Lowest accepted ratio of the interface's median verification rate to that of the openssl tool.
const double verifyTarget = 0.95;

bool writeDataFile(const QString &path)
{
    QByteArray block(1024 * 1024, '\0');
    // The fixed seed gives the same data in each run, which keeps timings comparable.
    QRandomGenerator generator(20240601);
    // fillRange counts 32-bit values, not bytes: the 1 MB block takes 262,144 of them and is then
    // written 256 times.
    generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / int(sizeof(quint32)));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 written = 0; written < fileSize; written += block.size()) {
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

// Seconds of the fastest round.
template <class Work>
double bestOf(Work work)
{
    // Starts far above any expected duration, so the first round replaces it.
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        // One failed round discards the whole measurement, as the time of a failed call says
        // nothing.
        if (!work())
            return -1;
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

bool runOpenssl(const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    process.start(QStringLiteral("openssl"), arguments);
    // The tool gets two minutes; a timeout, a crash or a nonzero exit code all count as failure.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return false;
    if (output)
        *output = process.readAllStandardOutput();
    return true;
}

bool digestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Mapping avoids a copy into a buffer, and pages are brought in while Digest reads them, so
    // file access is part of the measured time. The mapping ends when file is destroyed.
    const uchar *data = file.map(0, file.size());
    unsigned char digest[64];
    unsigned int digestLen = sizeof(digest);
    return data && Digest(data, unsigned(file.size()), sm3, digest, &digestLen) == 0;
}

void benchDigest(const QString &path)
{
    const double ours = bestOf([&] { return digestFile(path); });
    // The tool's time includes starting its process.
    const double tool = bestOf([&] { return runOpenssl({ "dgst", "-sm3", path }); });
    const double megabytes = double(fileSize) / (1024 * 1024);
    // The ratio divides times, so a value below 1 means the interface was faster than the tool.
    std::printf("Digest SM3, 256 MB file: Fennick %.3f s (%.1f MB/s), openssl dgst -sm3 %.3f s (%.1f MB/s), ratio %.2f\n",
                ours, megabytes / ours, tool, megabytes / tool, ours / tool);
}

// verify/s of one "openssl speed -seconds 3 sm2" run, the last figure of its SM2 line; -1 on failure.
double toolVerifyRate()
{
    // The pattern skips three columns after the curve name and captures the fourth.
    const QRegularExpression line(QStringLiteral("SM2 \\(CurveSM2\\)\\s+\\S+\\s+\\S+\\s+\\S+\\s+(\\S+)"));
    QByteArray output;
    if (!runOpenssl({ "speed", "-seconds", "3", "sm2" }, &output))
        return -1;
    const QRegularExpressionMatch match = line.match(QString::fromLatin1(output));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

// Takes a copy, so sorting leaves the caller's round order alone. The list must not be empty; for
// 3 rounds the middle is index 1.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// SM2 verification through the PKI interface (certificate in, as the seal checks call it) against
// "openssl speed sm2", rounds interleaved; false when the target is missed or a round failed.
bool benchVerify()
{
    // Key, certificate and signatures are prepared before any timer starts, so only verification
    // is measured.
    const TestIdentity signer = TestIdentity::selfSigned(TestKey::generate(KeyType::Sm2), CertificateProfile::endEntity("Bench"));
    const QByteArray key = signer.key().privateKeyDer();
    const QByteArray cert = signer.certificate().der();
    QList<QByteArray> messages;
    QList<QByteArray> signatures;
    for (int i = 0; i < distinctMessages; ++i) {
        const QByteArray message = QByteArray::number(i).repeated(20);
        // 72 bytes hold the longest DER signature of a 256-bit curve: 2 bytes of sequence header
        // and two integers of up to 35 bytes each. Shorter ones are cut to sigLen below.
        QByteArray sig(72, '\0');
        unsigned int sigLen = unsigned(sig.size());
        if (Sign(reinterpret_cast<const unsigned char *>(message.constData()), message.size(), key.constData(), key.size(),
                 nullptr, sm3, reinterpret_cast<unsigned char *>(sig.data()), &sigLen)
            != 0)
            return false;
        messages << message;
        signatures << sig.left(int(sigLen));
    }
    const auto verifyAll = [&] {
        // 10,000 calls over 64 messages use each pair about 156 times.
        for (int i = 0; i < verifyCount; ++i) {
            const QByteArray &message = messages.at(i % distinctMessages);
            const QByteArray &sig = signatures.at(i % distinctMessages);
            // A single refused signature fails the round, so a fast but wrong answer cannot count
            // as speed.
            if (Verify(reinterpret_cast<const unsigned char *>(message.constData()), message.size(), cert.constData(),
                       cert.size(), sm3, reinterpret_cast<const unsigned char *>(sig.constData()), sig.size())
                != 0)
                return false;
        }
        return true;
    };
    std::vector<double> ours;
    std::vector<double> tool;
    // Alternating the two lets changes in clock speed or machine load touch both sides alike.
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (!verifyAll())
            return false;
        // The rate is taken before the tool starts, so its run does not count; 10,000 calls in 0.5
        // s give 20,000 per second.
        ours.push_back(verifyCount / (double(timer.nsecsElapsed()) / 1e9));
        tool.push_back(toolVerifyRate());
        if (tool.back() < 0)
            return false;
    }
    // These are rates, so higher is better: 19,000 against 20,000 gives 0.95 and just meets the
    // target. Medians keep one disturbed round from deciding.
    const double ratio = median(ours) / median(tool);
    const bool met = ratio >= verifyTarget;
    std::printf("Verify SM2, %d signatures a round, %d rounds interleaved: Fennick best %.0f, median %.0f verify/s; "
                "openssl speed sm2 best %.0f, median %.0f verify/s; ratio %.2f (target at least %.2f): %s\n",
                verifyCount, rounds, *std::max_element(ours.begin(), ours.end()), median(ours),
                *std::max_element(tool.begin(), tool.end()), median(tool), ratio, verifyTarget, met ? "met" : "NOT met");
    return met;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The directory and the data file in it are removed when dir is destroyed at the end of main.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    if (!dir.isValid() || !writeDataFile(path)) {
        std::fprintf(stderr, "cannot write the 256 MB data file\n");
        return 1;
    }
    std::printf("Ratios are Fennick's time over OpenSSL's (target: at most 1.10); best of %d rounds.\n", rounds);
    benchDigest(path);
    // The exit status follows the verification result, while benchDigest only prints its figures.
    return benchVerify() ? 0 : 1;
}
