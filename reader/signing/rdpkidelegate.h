#ifndef RDPKIDELEGATE_H
#define RDPKIDELEGATE_H

#include <QList>
#include <QObject>

class CT_SealData;
class QString;
struct CertDetailInfo_st;

// The seal records of one page, in the order added.
//
// Ownership: the holder does not own its records. The document's tab owns every record of its
// holders and deletes them (qDeleteAll over getCtSealData()) when the document closes, or when a
// page is dropped before it reaches a tab; deleting a holder leaves its records alive. A record's
// signedInfo is not the record's: it points into the OFD model the tab keeps alive.
class RdPkiDelegate : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(RdPkiDelegate)
public:
    explicit RdPkiDelegate(QObject* parent = nullptr);

    void addCtSealData(CT_SealData* data);
    QList<CT_SealData*> getCtSealData() const;

    // A new record with every text empty, every number 0 and sealKind 2 (an OFD signature).
    static CT_SealData* newSealData();

    // True when the seal engine refused the PIN for the signer file (it has shown its message box).
    static bool sealLogin(const QString& pin, const QString& sealPath, const QString& certPath);
    // Writes the seal file's picture to picturePath as a 160 x 160 pixel PNG; answers picturePath,
    // also when the seal could not be read and no picture was written.
    static QString getSealImagePath(const QString& picturePath, const QString& sealPath);

    // The certificate detail records below come zero-filled from the caller, who releases their
    // buffers with SealDo::UndeleteCertDetail when done (the tab, with its dialogs).
    // Fills info from a seal record's signer certificate: for kind 2 (OFD) one certificate in
    // Base64, otherwise a chain whose first certificate is the signer. An empty cert changes nothing.
    static void getCertInfo(const QString& cert, long length, int kind, CertDetailInfo_st& info);
    // Appends a record for every certificate of the chain but the last, signer first.
    static void getCertChain(const QString& chain, long length, QList<CertDetailInfo_st>& list);

private:
    QList<CT_SealData*> m_sealData; // not owned
};

#endif
