/*
 * Answers version queries from one shared object, built thread-safely at the first request.
 */
#include "rdversion.h"

RdVersion* RdVersion::getInstance()
{
    static RdVersion* instance = new RdVersion;
    return instance;
}

QString RdVersion::getVerNum() const
{
    return m_version;
}

bool RdVersion::isOfficial() const
{
    return m_official;
}
