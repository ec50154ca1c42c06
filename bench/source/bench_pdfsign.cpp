// Times sign_pfx on a 256 MB PDF (one page and a large stream of random bytes), best of 3 rounds,
// with the peak memory of the process while it signs, next to "openssl dgst -sha256" of the same
// file on this machine. The signed bytes are streamed: the peak stays far below the file's size.

#include "pdf/pdf-sign.h"

#include "CryptoFixtures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const qint64 streamSize = 256LL * 1024 * 1024;
const int rounds = 3;
const char pin[] = "123456";

// A one-page PDF whose last object is a stream of streamSize random bytes, with a correct xref.
bool writeLargePdf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QList<qint64> offsets;
    auto object = [&](const QByteArray &text) {
        offsets.append(file.pos());
        return file.write(text) == text.size();
    };
    bool ok = file.write("%PDF-1.7\n") > 0 && object("1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n")
              && object("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n")
              && object("3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>\nendobj\n")
              && object("4 0 obj\n<< /Length " + QByteArray::number(streamSize) + " >>\nstream\n");
    QByteArray block(1024 * 1024, '\0');
    QRandomGenerator generator(20261221);
    for (qint64 written = 0; ok && written < streamSize; written += block.size()) {
        generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / int(sizeof(quint32)));
        ok = file.write(block) == block.size();
    }
    ok = ok && file.write("\nendstream\nendobj\n") > 0;
    const qint64 xref = file.pos();
    QByteArray table = "xref\n0 5\n0000000000 65535 f \n";
    for (qint64 offset : offsets)
        table += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return ok && file.write(table) == table.size();
}

// The peak resident size of the process in kB (VmHWM), after resetting it when asked.
long peakKb(bool reset)
{
    if (reset) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return -1;
    }
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

bool signOnce(fz_context *ctx, const QString &work, const QString &pfx)
{
    pdf_sign_params_s params{}; // an invisible signature: the appearance is not what is measured
    const QByteArray file = QFile::encodeName(work), key = QFile::encodeName(pfx);
    bool ok = true;
    fz_var(ok);
    fz_try(ctx) sign_pfx(ctx, file.constData(), key.constData(), pin, "", file.constData(), &params);
    fz_catch(ctx) ok = false;
    return ok;
}

double opensslDigestSeconds(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    process.start(QStringLiteral("openssl"), {"dgst", "-sha256", path});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString base = dir.filePath("large.pdf"), work = dir.filePath("work.pdf");
    const TestIdentity signer = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa),
                                                         CertificateProfile::endEntity("Bench Signer"));
    const QString pfx = dir.filePath("signer.pfx");
    if (!dir.isValid() || signer.isNull() || !writeFixture(pfx, signer.pkcs12(pin)) || !writeLargePdf(base)) {
        std::fprintf(stderr, "fixtures could not be made\n");
        return 1;
    }
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_UNLIMITED);
    double best = 1e9;
    long peak = 0;
    for (int i = 0; i < rounds; ++i) {
        QFile::remove(work);
        if (!QFile::copy(base, work) || peakKb(true) < 0) {
            std::fprintf(stderr, "round %d could not start\n", i + 1);
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        if (!signOnce(ctx, work, pfx)) {
            std::fprintf(stderr, "sign_pfx failed\n");
            return 1;
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
        peak = std::max(peak, peakKb(false));
    }
    fz_drop_context(ctx);
    std::printf("sign_pfx of a %lld MB PDF: best %.2f s of %d; peak resident size while signing %ld MB\n",
                QFile(base).size() / (1024 * 1024), best, rounds, peak / 1024);
    std::printf("openssl dgst -sha256 of the same file: %.2f s\n", opensslDigestSeconds(base));
    return 0;
}
