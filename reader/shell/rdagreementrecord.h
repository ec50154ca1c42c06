#ifndef RDAGREEMENTRECORD_H
#define RDAGREEMENTRECORD_H

#include <QString>

// Whether the user accepted the terms of use: key `use` of "settings.ini", 1 once accepted. A
// missing file or key counts as not accepted.
class RdAgreementRecord
{
public:
    // Without a file, "settings.ini" where RdConfigLocation keeps it.
    explicit RdAgreementRecord(const QString& file = QString());

    // The file the acceptance is written to.
    QString file() const;
    bool isAccepted() const;
    // Stores `use` = 1 and writes the file at once.
    void setAccepted();

private:
    QString m_file;
};

#endif
