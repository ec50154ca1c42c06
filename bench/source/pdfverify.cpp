// verifypdf on files with 1, 5 and 20 incremental signatures made by pdfsig, against "pdfsig FILE"
// verifying the same files in the same run. The best of five runs of each; the target is at most
// 1.5 times pdfsig's time with 20 signatures, and the growth from 1 to 5 and 20 is reported.

#include "CryptoFixtures.h"
#include "PdfFixture.h"
#include "PdfSigner.h"
#include "TestTrust.h"
#include "benchfigures.h"
#include "pdf/pdf-safe.h"

#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {
const int kRuns = 5;
const double kTargetFactor = 1.5;
// Ascending order matters: writeSigned signs up to the last count, the first is the base of the
// growth figures, and the last decides the target.
const QList<int> kCounts = {1, 5, 20};
const QByteArray kPin = "123456";

// Milliseconds of one verification, -1 when it threw or found another number of signatures.
double verifyOnce(fz_context* ctx, const QString& path, int expected)
{
    const QByteArray name = QFile::encodeName(path);
    QElapsedTimer timer;
    timer.start();
    // Zeroed first, so the loop below finds an empty list if verifypdf throws before it stores a
    // signature.
    pdf_info_s info{};
    int found = 0;
    bool ok = true;
    fz_try(ctx) verifypdf(ctx, name.constData(), &info);
    fz_catch(ctx) ok = false;
    // Fields without a signature are listed too and don't count: the file with 1 signature still
    // has 19 unsigned fields.
    for (const pdf_sig_widget_info_s* sig = info.sigs; sig; sig = sig->next)
        found += sig->status != FNK_STATUS_UNSIGNED ? 1 : 0;
    free_pdf_info(ctx, &info);
    // The clock is read after the result is freed, so freeing it is part of the measured time.
    const double elapsed = ms(timer.nsecsElapsed());
    return ok && found == expected ? elapsed : -1;
}

// The file signed count times, each signature in an incremental update of its own.
bool writeSigned(const PdfSigner& pdfsig, const QTemporaryDir& dir, QStringList* files)
{
    // All 20 fields are added before the first signature, so each later update only signs. Each
    // field is 16 units wide at a step of 18: the first spans 20 to 36 and the last 362 to 378, so
    // none overlap.
    QList<SignatureField> fields;
    for (int i = 0; i < kCounts.last(); ++i)
        fields.append({"Sig" + QByteArray::number(i + 1), 0, 20.f + 18 * (i % 20), 40, 36.f + 18 * (i % 20), 56});
    QString current = dir.filePath("fields.pdf");
    if (!PdfFixture::writePages(dir.filePath("base.pdf"), 2) || !PdfFixture::addSignatureFields(dir.filePath("base.pdf"), current, fields))
        return false;
    for (int i = 0; i < kCounts.last(); ++i) {
        const QString next = dir.filePath(QStringLiteral("signed-%1.pdf").arg(i + 1));
        if (!pdfsig.sign(current, next, fields.at(i).name))
            return false;
        // The next round signs this output, so signed-5.pdf carries the signatures of the four
        // files before it.
        current = next;
        // Files are kept in the order of kCounts, which lets main pair them by index.
        if (kCounts.contains(i + 1))
            files->append(next);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir dir;
    // User-scope INI settings go into the temporary folder, away from the user's own.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.filePath("settings"));
    const TestIdentity root = TestIdentity::selfSigned(TestKey::generate(KeyType::Rsa), CertificateProfile::authority("Bench Root"));
    const TestIdentity signer = root.issue(TestKey::generate(KeyType::Rsa), CertificateProfile::endEntity("Bench Signer"));
    const PdfSigner pdfsig(signer.pkcs12(kPin, {root.certificate()}), kPin);
    QStringList files;
    // The tests run left to right: signing, the slowest step, starts only when the folder, the
    // keys and the trust setup are good.
    if (!dir.isValid() || signer.isNull() || pdfsig.isNull() || !trustOnly(root.certificate(), dir.filePath("trust"))
        || !writeSigned(pdfsig, dir, &files)) {
        out << "cannot make the signed files\n";
        return 1;
    }
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    QList<double> ours, theirs;
    for (int k = 0; k < kCounts.size(); ++k) {
        double a = -1, b = -1;
        for (int run = 0; run < kRuns; ++run) {
            // Both programs run in turn within each round, so a change in the machine's load
            // affects both.
            const double mine = verifyOnce(ctx, files.at(k), kCounts.at(k));
            const double peer = timedRun(QStringLiteral("pdfsig"), {files.at(k)});
            if (mine < 0 || peer < 0) {
                out << "a run failed with " << kCounts.at(k) << " signatures\n";
                return 1;
            }
            a = a < 0 ? mine : std::min(a, mine);
            b = b < 0 ? peer : std::min(b, peer);
        }
        ours << a;
        theirs << b;
    }
    fz_drop_context(ctx);
    out << "PDF verification of incremental signatures, best of " << kRuns << " runs\n";
    for (int k = 0; k < kCounts.size(); ++k) {
        // The field width stays in force until it is set back, so it is reset before the text that
        // follows the count.
        out << "  " << qSetFieldWidth(2) << kCounts.at(k) << qSetFieldWidth(0) << " signatures: verifypdf "
            << QString::number(ours.at(k), 'f', 1) << " ms (x" << QString::number(ours.at(k) / ours.first(), 'f', 2)
            << "), pdfsig " << QString::number(theirs.at(k), 'f', 1) << " ms (x"
            << QString::number(theirs.at(k) / theirs.first(), 'f', 2) << "), factor "
            << QString::number(ours.at(k) / theirs.at(k), 'f', 2) << "\n";
    }
    // Only the largest count is judged: 30 ms against 24 ms gives 1.25 and meets the target of
    // 1.5. A missed target is printed but doesn't change the exit status.
    const double factor = ours.last() / theirs.last();
    out << "  factor with " << kCounts.last() << " signatures " << QString::number(factor, 'f', 2) << " (target at most "
        << kTargetFactor << "): " << (factor <= kTargetFactor ? "met" : "missed") << "\n";
    return 0;
}
