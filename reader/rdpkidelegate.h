#ifndef RDPKIDELEGATE_H
#define RDPKIDELEGATE_H

#include <QList>
#include <QObject>

class CT_SealData;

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

private:
    QList<CT_SealData*> m_sealData; // not owned
};

#endif
