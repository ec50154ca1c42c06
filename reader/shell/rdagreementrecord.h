#ifndef RDAGREEMENTRECORD_H
#define RDAGREEMENTRECORD_H

#include <QString>

// Whether the user accepted the terms of use: key `use` of "settings.ini" in the profiles folder,
// 1 once accepted. A missing file or key counts as not accepted.
class RdAgreementRecord
{
public:
    // Without a file, "settings.ini" in the profiles folder.
    explicit RdAgreementRecord(const QString& file = QString());

    QString file() const;
    bool isAccepted() const;
    // Stores `use` = 1 and writes the file at once.
    void setAccepted();

private:
    QString m_file;
};

#endif
