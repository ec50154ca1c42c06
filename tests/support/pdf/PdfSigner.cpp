/*
 * Signs PDFs and reports on their signatures by running command-line tools. The constructor builds
 * an NSS database in a temporary directory, imports the PKCS#12 and reads back a nickname; an
 * empty nickname marks the object as null, and signing then fails without starting pdfsig. The
 * database goes away with the object.
 */
#include "PdfSigner.h"

#include "FixtureFile.h"
#include "OpensslTool.h"

namespace {

// The first nickname that "pdfsig -list-nicks" names.
QString firstNick(const QByteArray &listing)
{
    const QList<QByteArray> lines = listing.split('\n');
    // The name stands on the line after the heading, so the loop stops one line early.
    for (int i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].startsWith("Certificate nicknames available"))
            return QString::fromUtf8(lines[i + 1].trimmed());
    }
    return QString();
}

} // namespace

PdfSigner::PdfSigner(const QByteArray &pkcs12, const QByteArray &pin)
{
    const QString p12 = m_dir.filePath(QStringLiteral("signer.p12"));
    QByteArray listing;
    if (!m_dir.isValid() || !writeFixture(p12, pkcs12))
        return;
    // The order matters: the database must exist before the import, and the import must be done
    // before the nickname can be listed. The first failure stops the chain and leaves m_nick
    // empty.
    if (OpensslTool::runTool(QStringLiteral("certutil"), {"-N", "-d", database(), "--empty-password"}) != 0
        || OpensslTool::runTool(QStringLiteral("pk12util"), {"-i", p12, "-d", database(), "-W", QString::fromUtf8(pin)}) != 0
        || OpensslTool::runTool(QStringLiteral("pdfsig"), {"-nssdir", database(), "-list-nicks"}, &listing) != 0)
        return;
    m_nick = firstNick(listing);
}

bool PdfSigner::isNull() const
{
    return m_nick.isEmpty();
}

bool PdfSigner::sign(const QString &in, const QString &out, const QByteArray &field, const QString &reason) const
{
    QStringList arguments{"-nssdir", database(), "-nick", m_nick, "-sign", QString::fromUtf8(field)};
    if (!reason.isEmpty())
        arguments << "-reason" << reason;
    return run(arguments << in << out);
}

bool PdfSigner::addSignature(const QString &in, const QString &out, const QByteArray &field) const
{
    return run({"-nssdir", database(), "-nick", m_nick, "-add-signature", "-new-signature-field-name",
                QString::fromUtf8(field), in, out});
}

// The exit code is ignored, so the captured text is returned even when pdfsig reports failure.
QByteArray PdfSigner::report(const QString &path) const
{
    QByteArray output;
    OpensslTool::runTool(QStringLiteral("pdfsig"), {"-nssdir", database(), "-nocert", path}, &output);
    return output;
}

bool PdfSigner::run(const QStringList &arguments) const
{
    return !isNull() && OpensslTool::runTool(QStringLiteral("pdfsig"), arguments) == 0;
}

QString PdfSigner::database() const
{
    return QStringLiteral("sql:") + m_dir.path();
}
