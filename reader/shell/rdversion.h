#ifndef RDVERSION_H
#define RDVERSION_H

#include <QString>

// The program's version text and whether this is an official build. One instance per process,
// created on first use and kept until the process ends.
class RdVersion
{
public:
    static RdVersion* getInstance();

    QString getVerNum() const;
    bool isOfficial() const;

private:
    RdVersion() = default;
    Q_DISABLE_COPY(RdVersion)

    QString m_version = QStringLiteral("1.0.0.0");
    bool m_official = true;
};

#endif
