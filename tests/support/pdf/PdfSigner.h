#ifndef PDFSIGNER_H
#define PDFSIGNER_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// poppler's pdfsig as an independent signer and checker: an NSS database made from a PKCS#12
// (certutil, pk12util) signs with its key.
class PdfSigner
{
    Q_DISABLE_COPY(PdfSigner)
public:
    PdfSigner(const QByteArray &pkcs12, const QByteArray &pin);

    bool isNull() const;
    // Signs the empty field named field of in into out.
    bool sign(const QString &in, const QString &out, const QByteArray &field, const QString &reason = QString()) const;
    // Signs in into out with a new field of that name, which pdfsig makes without a rectangle.
    bool addSignature(const QString &in, const QString &out, const QByteArray &field) const;
    // pdfsig's report on the signatures of the file, certificates not checked.
    QByteArray report(const QString &path) const;

private:
    bool run(const QStringList &arguments) const;
    QString database() const;

    QTemporaryDir m_dir;
    QString m_nick;
};

#endif
