/*
 * Declares a plain holder of three strings whose constructor and setters throw on null; the fields
 * are public, so writing to them directly skips that check.
 */
#ifndef CT_PROVIDER_H
#define CT_PROVIDER_H

#include <QString>

// Who made a signature.
class CT_Provider
{
public:
    CT_Provider(const QString &providerName, const QString &version, const QString &company);

    void setProviderName(const QString &providerName);
    void setVersion(const QString &version);
    void setCompany(const QString &company);

    QString ProviderName;
    QString Version;
    QString Company;
};

#endif
