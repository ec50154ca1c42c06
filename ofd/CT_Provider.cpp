/*
 * Fills the provider's three strings through setters that refuse null but accept empty text.
 */
#include "CT_Provider.h"

#include "InvalidValueException.h"

CT_Provider::CT_Provider(const QString &providerName, const QString &version, const QString &company)
    : ProviderName(""), Version(""), Company("")
{
    // Going through the setters gives the constructor their checks: a null in any of the three
    // arguments throws, and no provider comes into being.
    setProviderName(providerName);
    setVersion(version);
    setCompany(company);
}

void CT_Provider::setProviderName(const QString &providerName)
{
    // The check precedes the assignment, so a refused value leaves the old name untouched; the
    // other two setters work alike.
    if (providerName.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in ProviderName in CT_Provider: null pointer"));
    ProviderName = providerName;
}

void CT_Provider::setVersion(const QString &version)
{
    if (version.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in Version in CT_Provider: null pointer"));
    Version = version;
}

void CT_Provider::setCompany(const QString &company)
{
    if (company.isNull())
        throw InvalidValueException(QStringLiteral("Invalid Value in Company in CT_Provider: null pointer"));
    Company = company;
}
