#ifndef TESTSEAL_H
#define TESTSEAL_H

#include "TestIdentity.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

struct SESeal;

// The members of a test seal; the defaults make a valid 40 x 30 mm seal with a PNG picture.
struct TestSealParts
{
    QByteArray id = "ES";
    long version = 1;
    QByteArray vid = "Fennick Test CA";
    QByteArray esID = "11010800000001";
    long type = 1;
    QByteArray name = QString::fromUtf8("测试专用章").toUtf8();
    QByteArray createDate = "200101000000Z";
    QByteArray validStart = "200101000000Z";
    QByteArray validEnd = "491231235959Z";
    QByteArray pictureType = "png";
    QByteArray picture; // empty: TestSeal::png() of 80 x 60 pixels
    long width = 40;
    long height = 30;
    QByteArray makerCert;      // empty: the DER certificate of TestSeal::maker()
    QByteArray makerSignature; // empty: TestSeal::makerSignature() of these parts
    QList<QByteArray> certlist; // the certificates the seal is bound to; empty binds it to none
};

// DER seals ("Seal.esl") made without the seal engine.
class TestSeal
{
public:
    TestSeal() = delete;

    static QByteArray der(const TestSealParts &parts = TestSealParts());
    // Fills a zeroed record; false when a member could not be set.
    static bool fill(SESeal &seal, const TestSealParts &parts);
    // The SM2 seal maker of the fixtures: a self-signed identity made once per process.
    static const TestIdentity &maker();
    // The maker's SM2 signature over the DER of the seal information the parts give.
    static QByteArray makerSignature(const TestSealParts &parts);
    // An SM2 signature with SM3 over the default user ID; empty on failure.
    static QByteArray sm2Sign(const TestKey &key, const QByteArray &data);
    // A red disc on white, as a seal picture looks.
    static QByteArray png(const QSize &size = QSize(80, 60));
    // A seal in the version-4 layout of the later standard, which is not this format.
    static QByteArray versionFour();
};

#endif
