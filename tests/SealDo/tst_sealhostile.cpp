#include "BerForms.h"
#include "CT_SealData.h"
#include "CryptoFixtures.h"
#include "SealCodec.h"
#include "SealDo.h"
#include "SealFields.h"
#include "TestSealSigner.h"
#include "TestSignedValue.h"
#include "WorkRoot.h"

#include <QtTest>

namespace {

// Empty bytes too, unlike writeFixture.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

// Every reader of the seal engine on damaged seals and signature values: no crash, no sanitizer
// report, and never a verified result for a damaged value.
class TestSealHostile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void damaged_data();
    void damaged();

private:
    static void decodeBoth(const QByteArray &bytes);
    bool sameSignature(const QByteArray &variant) const;
    void readValue(const QByteArray &bytes, const QSet<long> &allowed);
    void readSeal(const QByteArray &bytes);

    QTemporaryDir m_dir;
    QString m_valuePath;
    QByteArray m_value;
    QByteArray m_seal;
};

Q_DECLARE_METATYPE(BerMutation)

void TestSealHostile::initTestCase()
{
    QVERIFY(m_dir.isValid());
    TestSignedValueParts parts;
    parts.signer = TestSealSigner::make().signer;
    // Picture decoding is the image library's; these bytes keep it out of the way.
    parts.seal.picture = "picture bytes";
    parts.certForm = CertForm::Der;
    m_valuePath = TestSignedValue::writeFolder(m_dir.filePath(QStringLiteral("Sign_0")), parts);
    QVERIFY(!m_valuePath.isEmpty());
    m_value = TestSignedValue::der(parts);
    m_seal = TestSeal::der(parts.seal);
    CT_SealData record = TestSealSigner::blankRecord();
    QCOMPARE(SealDo::GetSignDataWFilePath(m_valuePath, &record), 0L);
}

void TestSealHostile::damaged_data()
{
    QTest::addColumn<bool>("value");
    QTest::addColumn<BerMutation>("mutation");
    const struct
    {
        const char *name;
        BerMutation mutation;
    } mutations[] = {
        {"truncated", BerMutation::Truncated},
        {"bit flips", BerMutation::SparseBitFlips},
        {"huge lengths", BerMutation::HugeLengths},
        {"lengths one too long", BerMutation::LengthPlusOne},
        {"trailing bytes", BerMutation::TrailingBytes},
    };
    for (const bool value : {true, false}) {
        for (const auto &m : mutations)
            QTest::addRow("%s, %s", value ? "signature value" : "seal", m.name) << value << m.mutation;
    }
}

void TestSealHostile::damaged()
{
    QFETCH(bool, value);
    QFETCH(BerMutation, mutation);
    const QVector<QByteArray> variants = BerForms::mutations(value ? m_value : m_seal, mutation);
    QVERIFY(!variants.isEmpty());
    // Bytes after a value are ignored, so only those variants may still verify.
    const QSet<long> allowed = mutation == BerMutation::TrailingBytes ? QSet<long>{0} : QSet<long>{-1, -3};
    for (const QByteArray &variant : variants) {
        decodeBoth(variant);
        // A flip in the spare low bits of the signature's last Base64 digit leaves its bytes as they were.
        if (value)
            readValue(variant, sameSignature(variant) ? allowed + QSet<long>{0} : allowed);
        else
            readSeal(variant);
        if (QTest::currentTestFailed())
            QFAIL(qPrintable("on " + variant.toHex()));
    }
}

// A same-length variant whose Base64 signature text, the value's last element, decodes to the same bytes.
bool TestSealHostile::sameSignature(const QByteArray &variant) const
{
    const BerElement text = BerForms::elements(m_value).last();
    const int start = text.content + 1;
    // Decoded as the engine decodes it: its decoder also reads a padding character changed into another.
    const auto decoded = [&](const QByteArray &value) {
        QByteArray bytes;
        return SealFields::fromBase64(value.mid(start, text.size - 1), &bytes) ? bytes : QByteArray();
    };
    return variant.size() == m_value.size() && variant.left(start) == m_value.left(start)
           && decoded(variant) == decoded(m_value);
}

// Each format's decoder also gets the other's bytes.
void TestSealHostile::decodeBoth(const QByteArray &bytes)
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    SESSignature *signature = nullptr;
    if (SealDo::DecodeSignData(data, bytes.size(), &signature))
        SealCodec::freeSignature(signature);
    SESeal *seal = nullptr;
    if (SealDo::DecodeSealData(data, bytes.size(), &seal))
        SealCodec::freeSeal(seal);
}

void TestSealHostile::readValue(const QByteArray &bytes, const QSet<long> &allowed)
{
    QVERIFY(writeBytes(m_valuePath, bytes));
    CT_SealData record = TestSealSigner::blankRecord();
    const long result = SealDo::GetSignDataWFilePath(m_valuePath, &record);
    QVERIFY2(allowed.contains(result), qPrintable(QString::number(result)));
    QCOMPARE(record.signCert.isEmpty(), result != 0);
    if (!record.picPath.isEmpty())
        WorkRoot::removePath(record.picPath);
}

void TestSealHostile::readSeal(const QByteArray &bytes)
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    long length = bytes.size();
    long count = -1;
    SealDo::GetGMSealDataWithType(data, length, nullptr, &count);
    QVERIFY(count <= length);

    const QString path = m_dir.filePath(QStringLiteral("damaged.esl"));
    QVERIFY(writeBytes(path, bytes));
    count = -1;
    QCOMPARE(SealDo::GetGMSealImgData(path, nullptr, &count), 0L);
    QVERIFY(count <= length);
    CT_SealData record = TestSealSigner::blankRecord();
    record.picPath = m_dir.filePath(QStringLiteral("damaged.png"));
    QCOMPARE(SealDo::GetSealFilePath(path, &record), 0L);
}

QTEST_GUILESS_MAIN(TestSealHostile)
#include "tst_sealhostile.moc"
