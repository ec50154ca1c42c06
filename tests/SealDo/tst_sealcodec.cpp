/*
 * Checks the seal codec by filling structures by hand, encoding them, decoding the bytes and
 * comparing both fields and bytes. The same valid values then serve as the base for other BER
 * forms and for mutated input, while values of another version must be refused. Conversion of UTC
 * times and the encoder's output callback are tested apart from these. Expected strings in the
 * tests repeat those set by the two fill functions, so the two must be changed together.
 * Structures live on the C heap and are released with the codec's or the ASN.1 runtime's own free
 * calls.
 */
#include "BerForms.h"
#include "SealCodec.h"
#include "TBuffer.h"
#include "TestAsn.h"
#include "TestSignedValue.h"

#include "SESSignature.h"
#include "SESeal.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Eight PNG signature bytes and 15 bytes of text, 23 in all. The tests here just compare these
// bytes, so no decodable image is needed.
const QByteArray kPicture("\x89PNG\r\n\x1a\n-picture-bytes-", 23);

// QVERIFY returns from the function it stands in. A failure in this helper is therefore recorded
// for the running test, while the caller carries on with the next field.
void setText(OCTET_STRING_t &target, const QByteArray &text)
{
    QVERIFY(TestAsn::setBytes(target, text));
}

void setBits(BIT_STRING_t &target, const QByteArray &bytes)
{
    QVERIFY(TestAsn::setBits(target, bytes));
}

void setSm2WithSm3(OBJECT_IDENTIFIER_t &target)
{
    QVERIFY(TestAsn::setSm2WithSm3(target));
}

// Expects zeroed memory. The certificate list and the extension member are not set here, so zeroes
// make the first an empty list and the second an absent optional member.
void fillSeal(SESeal_t &seal)
{
    SESSealInfo_t &info = seal.esealInfo;
    setText(info.header.id, "ES");
    asn_long2INTEGER(&info.header.version, 1);
    setText(info.header.vid, "Fennick Test CA");
    setText(info.esID, "11010800000001");
    asn_long2INTEGER(&info.property.type, 1);
    setText(info.property.name, QString::fromUtf8("测试专用章").toUtf8());
    setText(info.property.createDate, "200101000000Z");
    setText(info.property.validStart, "200101000000Z");
    setText(info.property.validEnd, "491231235959Z");
    setText(info.picture.type, "png");
    setText(info.picture.data, kPicture);
    asn_long2INTEGER(&info.picture.width, 40);
    asn_long2INTEGER(&info.picture.height, 30);
    setText(seal.signInfo.cert, "maker certificate");
    setSm2WithSm3(seal.signInfo.signatureAlgorithm);
    setBits(seal.signInfo.signData, "maker signature");
}

// Embeds a whole seal through fillSeal, so the encoded seal can later be searched for inside the
// encoded signature.
void fillSignature(SESSignature_t &signature)
{
    TBSSign_t &toSign = signature.toSign;
    asn_long2INTEGER(&toSign.version, 1);
    fillSeal(toSign.eseal);
    setBits(toSign.timeInfo, "2021-03-05:14:07:09");
    // An SM3 digest has 32 bytes; a repeated byte is enough because the codec tests compute no
    // hash.
    setBits(toSign.dataHash, QByteArray(32, '\x5a'));
    setText(toSign.propertyInfo, "SignedValue.dat");
    setText(toSign.cert, "-----BEGIN CERTIFICATE-----\nsigner\n-----END CERTIFICATE-----\n");
    setSm2WithSm3(toSign.signatureAlgorithm);
    setBits(signature.signature, "MEUCIQDsignatureInBase64==");
}

QByteArray bytesOf(const TCommon::TBuffer &buffer)
{
    return QByteArray(reinterpret_cast<const char *>(buffer.GetData()), int(buffer.GetLength()));
}

// The array is a copy and outlives the structure. A zeroed string, with null buffer and size 0,
// gives an empty array, which the time writing test relies on after a refusal.
QByteArray textOf(const OCTET_STRING_t &value)
{
    return QByteArray(reinterpret_cast<const char *>(value.buf), value.size);
}

// Returns -1 when the number does not fit a long, so it suits only fields whose expected value is
// not negative.
long integerOf(const INTEGER_t &value)
{
    long number = 0;
    return asn_INTEGER2long(&value, &number) == 0 ? number : -1;
}

// An empty array stands for a failed encoding, so callers can test for it or let a comparison
// fail.
QByteArray encodeWith(asn_TYPE_descriptor_t &type, void *value)
{
    TCommon::TBuffer der;
    return SealCodec::encode(type, value, der) > 0 ? bytesOf(der) : QByteArray();
}

template<class T>
QByteArray encodeNew(void (*fill)(T &), asn_TYPE_descriptor_t &type)
{
    // The ASN.1 runtime reads null pointers as absent members and empty lists, so the memory must
    // be zeroed before it is filled.
    T *value = static_cast<T *>(calloc(1, sizeof(T)));
    fill(*value);
    const QByteArray der = encodeWith(type, value);
    // Releases the members and the structure itself; the encoded bytes were copied before.
    ASN_STRUCT_FREE(type, value);
    return der;
}

QByteArray validSeal()
{
    return encodeNew(fillSeal, asn_DEF_SESeal);
}

QByteArray validSignature()
{
    return encodeNew(fillSignature, asn_DEF_SESSignature);
}

// The pointer is valid only while the array exists and is not modified, so the bytes must be held
// in a variable for as long as it is used.
const unsigned char *uchars(const QByteArray &bytes)
{
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

QByteArray tlv(int tag, const QByteArray &content)
{
    return BerForms::tlv(tag, content);
}

using Decoder = std::function<bool(const QByteArray &)>;

// A value that decodes must also survive encoding and release.
template<class T>
bool decodesAs(T *(*decode)(const unsigned char *, size_t), void (*release)(T *), asn_TYPE_descriptor_t &type,
               const QByteArray &bytes)
{
    T *value = decode(uchars(bytes), size_t(bytes.size()));
    if (!value)
        return false;
    TCommon::TBuffer der;
    // The result is ignored on purpose: damaged input can decode into a value that cannot be
    // encoded again, and here it is enough that the attempt returns.
    SealCodec::encode(type, value, der);
    release(value);
    return true;
}

bool decodesAsSeal(const QByteArray &bytes)
{
    return decodesAs(SealCodec::decodeSeal, SealCodec::freeSeal, asn_DEF_SESeal, bytes);
}

bool decodesAsSignature(const QByteArray &bytes)
{
    return decodesAs(SealCodec::decodeSignature, SealCodec::freeSignature, asn_DEF_SESSignature, bytes);
}

// All but the last have a namesake in BerMutation; DeepString is built here because it replaces a
// particular field.
enum class Mutation { Truncated, BitFlips, HugeLengths, LengthPlusOne, TrailingBytes, DeepString };

QByteArray deepString(const QByteArray &der, int depth)
{
    // A BER constructed OCTET STRING nested depth times in place of the picture.
    const QByteArray picture = tlv(0x04, kPicture);
    // Each 24 80 opens a constructed string of indefinite length, and two zero bytes close it.
    // Depth 100 gives 200 opening bytes, the three bytes 04 01 78 and 200 closing bytes, 403 in
    // all.
    const QByteArray nested = QByteArray("\x24\x80").repeated(depth) + tlv(0x04, "x") + QByteArray(2 * depth, '\0');
    // Turning the outer elements to indefinite lengths first means that no enclosing length has to
    // be corrected when the picture is swapped for something of another size.
    return BerForms::indefinite(der).replace(picture, nested);
}

QVector<QByteArray> mutationsOf(const QByteArray &der, Mutation mutation)
{
    switch (mutation) {
    case Mutation::Truncated:
        return BerForms::mutations(der, BerMutation::Truncated);
    case Mutation::BitFlips:
        return BerForms::mutations(der, BerMutation::BitFlips);
    case Mutation::HugeLengths:
        return BerForms::mutations(der, BerMutation::HugeLengths);
    case Mutation::LengthPlusOne:
        return BerForms::mutations(der, BerMutation::LengthPlusOne);
    case Mutation::TrailingBytes:
        return BerForms::mutations(der, BerMutation::TrailingBytes);
    case Mutation::DeepString:
        break;
    }
    // The shallow variant comes first because hostileInput inspects it. At 50000 levels, a decoder
    // that recursed without a limit could run out of stack.
    return {deepString(der, 100), deepString(der, 50000)};
}

} // namespace

Q_DECLARE_METATYPE(Mutation)

class TestSealCodec : public QObject
{
    Q_OBJECT
private slots:
    void sealRoundTrip();
    void optionalMembers();
    void signatureEncoding();
    void otherForms_data();
    void otherForms();
    void hostileInput_data();
    void hostileInput();
    void otherVersion();
    void readUtcTime_data();
    void readUtcTime();
    void writeUtcTime_data();
    void writeUtcTime();
    void encoderCallback();
};

void TestSealCodec::sealRoundTrip()
{
    const QByteArray der = validSeal();
    QVERIFY(!der.isEmpty());
    QVERIFY(der.contains(TestAsn::sm2WithSm3Der()));
    // Tag 0x0c is a UTF8String. It is searched for together with the empty list and the head of
    // the next field, tag 0x17 (UTCTime) with length 13, so the order of these members is checked
    // too.
    const QByteArray name = tlv(0x0c, QString::fromUtf8("测试专用章").toUtf8());
    // An empty certificate list is the two bytes 30 00, and nothing follows the picture.
    QVERIFY(der.contains(name + QByteArray("\x30\x00\x17\x0d", 4)));
    const QByteArray pictureEnd = tlv(0x04, kPicture) + BerForms::integer(40) + BerForms::integer(30);
    const int afterPicture = der.indexOf(pictureEnd) + pictureEnd.size();
    // What follows the height is the signature information: a sequence, 0x30, whose first member
    // is the maker certificate as an octet string, 0x04. That member begins two bytes further on
    // because the sequence is short enough for a one-byte length.
    QCOMPARE(der.mid(afterPicture, 1), QByteArray("\x30"));
    QCOMPARE(uchar(der.at(afterPicture + 2)), uchar(0x04));

    SESeal_t *seal = SealCodec::decodeSeal(uchars(der), size_t(der.size()));
    QVERIFY(seal);
    const SESSealInfo_t &info = seal->esealInfo;
    QCOMPARE(textOf(info.header.vid), QByteArray("Fennick Test CA"));
    QCOMPARE(integerOf(info.header.version), 1L);
    QCOMPARE(QString::fromUtf8(textOf(info.property.name)), QString::fromUtf8("测试专用章"));
    QCOMPARE(info.property.certlist.list.count, 0);
    QCOMPARE(textOf(info.picture.data), kPicture);
    QCOMPARE(integerOf(info.picture.width), 40L);
    QCOMPARE(integerOf(info.picture.height), 30L);
    QVERIFY(!info.exDatas);
    QCOMPARE(textOf(seal->signInfo.cert), QByteArray("maker certificate"));
    // Decoded strings can be read as C text.
    QCOMPARE(info.header.vid.buf[info.header.vid.size], uint8_t(0));
    // Encoding the decoded seal must reproduce the input byte for byte, which also covers fields
    // not compared above.
    QCOMPARE(encodeWith(asn_DEF_SESeal, seal), der);
    SealCodec::freeSeal(seal);
}

void TestSealCodec::optionalMembers()
{
    SESeal_t *seal = static_cast<SESeal_t *>(calloc(1, sizeof(SESeal_t)));
    fillSeal(*seal);
    // An optional member is a pointer, and allocating it makes it present. From here on it belongs
    // to the seal, and freeSeal releases it along with the extensions added to its list.
    seal->esealInfo.exDatas = static_cast<ExtensionDatas *>(calloc(1, sizeof(ExtensionDatas)));
    // The first extension leaves the optional flag out and the second sets it to true, so both
    // encodings occur in one list.
    for (const bool critical : {false, true}) {
        ExtData_t *extension = static_cast<ExtData_t *>(calloc(1, sizeof(ExtData_t)));
        const long arcs[] = {1, 2, 3, 4};
        QVERIFY(OBJECT_IDENTIFIER_set_arcs(&extension->extnID, arcs, sizeof arcs[0], 4) == 0);
        setText(extension->extnValue, "value");
        if (critical) {
            extension->critical = static_cast<BOOLEAN_t *>(calloc(1, sizeof(BOOLEAN_t)));
            *extension->critical = 1;
        }
        // The list stores the pointer and not a copy, so the extension must not be freed
        // separately.
        QVERIFY(ASN_SEQUENCE_ADD(&seal->esealInfo.exDatas->list, extension) == 0);
    }
    const QByteArray der = encodeWith(asn_DEF_SESeal, seal);
    SealCodec::freeSeal(seal);

    const QByteArray withoutCritical = BerForms::sequence(tlv(0x06, "\x2a\x03\x04") + tlv(0x04, "value"));
    QVERIFY(der.contains(withoutCritical));
    seal = SealCodec::decodeSeal(uchars(der), size_t(der.size()));
    QVERIFY(seal);
    QVERIFY(seal->esealInfo.exDatas);
    QCOMPARE(seal->esealInfo.exDatas->list.count, 2);
    QVERIFY(!seal->esealInfo.exDatas->list.array[0]->critical);
    QVERIFY(seal->esealInfo.exDatas->list.array[1]->critical);
    QVERIFY(*seal->esealInfo.exDatas->list.array[1]->critical);
    SealCodec::freeSeal(seal);
}

void TestSealCodec::signatureEncoding()
{
    const QByteArray der = validSignature();
    QVERIFY(!der.isEmpty());
    QVERIFY(der.contains(BerForms::bits("2021-03-05:14:07:09")));
    QVERIFY(der.contains(BerForms::bits(QByteArray(32, '\x5a'))));
    QVERIFY(der.contains(validSeal()));

    SESSignature_t *signature = SealCodec::decodeSignature(uchars(der), size_t(der.size()));
    QVERIFY(signature);
    QCOMPARE(integerOf(signature->toSign.version), 1L);
    QCOMPARE(textOf(signature->toSign.propertyInfo), QByteArray("SignedValue.dat"));
    // No unused bits means that the bit string holds whole bytes and can be compared as text.
    QCOMPARE(signature->signature.bits_unused, 0);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(signature->signature.buf), signature->signature.size),
             QByteArray("MEUCIQDsignatureInBase64=="));
    SealCodec::freeSignature(signature);

    // Neither file passes for the other.
    const QByteArray seal = validSeal();
    QVERIFY(!SealCodec::decodeSignature(uchars(seal), size_t(seal.size())));
    QVERIFY(!SealCodec::decodeSeal(uchars(der), size_t(der.size())));
    // A null pointer with a length and a good pointer with length zero must both be refused.
    QVERIFY(!SealCodec::decodeSeal(nullptr, 10));
    QVERIFY(!SealCodec::decodeSignature(uchars(der), 0));
}

// Each row pairs the DER encoding with another form of the same value; decoding the second must
// lead back to the first.
void TestSealCodec::otherForms_data()
{
    QTest::addColumn<QByteArray>("der");
    QTest::addColumn<QByteArray>("ber");
    const QByteArray signature = validSignature();
    QTest::newRow("indefinite lengths") << signature << BerForms::indefinite(signature);
    QTest::newRow("long-form lengths") << signature << BerForms::longLengths(signature);
    // The text contains a zero byte, so its length of 10 is given explicitly; otherwise the array
    // would end before it began.
    QTest::newRow("trailing bytes") << signature << signature + QByteArray("\x00\x01trailing", 10);
    QTest::newRow("indefinite with trailing bytes")
        << signature << BerForms::indefinite(signature) + QByteArray("\x30\x00", 2);
}

void TestSealCodec::otherForms()
{
    QFETCH(QByteArray, der);
    QFETCH(QByteArray, ber);
    // Guards the row itself: if the transformation had changed nothing, the test would prove
    // nothing.
    QVERIFY(ber != der);
    SESSignature_t *signature = SealCodec::decodeSignature(uchars(ber), size_t(ber.size()));
    QVERIFY(signature);
    QCOMPARE(encodeWith(asn_DEF_SESSignature, signature), der);
    SealCodec::freeSignature(signature);
}

// Runs six kinds of damage on both formats, 12 rows. Where failure is not demanded, a variant may
// decode legitimately: a flipped bit inside a text leaves the structure whole, and bytes after the
// value are ignored.
void TestSealCodec::hostileInput_data()
{
    QTest::addColumn<bool>("signature");
    QTest::addColumn<Mutation>("mutation");
    QTest::addColumn<bool>("mustFail");
    const struct
    {
        const char *name;
        Mutation mutation;
        bool mustFail;
    } mutations[] = {
        {"truncated", Mutation::Truncated, true},
        {"bit flips", Mutation::BitFlips, false},
        {"huge lengths", Mutation::HugeLengths, true},
        {"length plus one", Mutation::LengthPlusOne, true},
        {"trailing bytes", Mutation::TrailingBytes, false},
        {"deeply nested string", Mutation::DeepString, false},
    };
    for (const bool signature : {false, true}) {
        for (const auto &m : mutations) {
            QTest::addRow("%s %s", signature ? "signature" : "seal", m.name)
                << signature << m.mutation << m.mustFail;
        }
    }
}

void TestSealCodec::hostileInput()
{
    QFETCH(bool, signature);
    QFETCH(Mutation, mutation);
    QFETCH(bool, mustFail);
    const QByteArray valid = signature ? validSignature() : validSeal();
    const Decoder own = signature ? Decoder(decodesAsSignature) : Decoder(decodesAsSeal);
    const Decoder other = signature ? Decoder(decodesAsSeal) : Decoder(decodesAsSignature);
    const QVector<QByteArray> variants = mutationsOf(valid, mutation);
    QVERIFY(!variants.isEmpty());
    // The replacement silently does nothing if the picture is not found, so the nesting is
    // confirmed before the variants are used.
    if (mutation == Mutation::DeepString)
        QVERIFY(variants.first().contains(QByteArray("\x24\x80").repeated(100)));
    for (const QByteArray &variant : variants) {
        const bool decoded = own(variant);
        // The other format's decoder gets the same bytes just to show that it returns; its answer
        // is not judged.
        other(variant);
        if (mustFail && decoded)
            QFAIL(qPrintable("decoded: " + variant.toHex()));
    }
    // For trailing bytes, tolerating the input is not enough: the value in front of them must
    // decode.
    if (mutation == Mutation::TrailingBytes) {
        for (const QByteArray &variant : variants)
            QVERIFY(own(variant));
    }
}

void TestSealCodec::otherVersion()
{
    const QByteArray seal = TestSeal::versionFour();
    const QByteArray signature = TestSignedValue::versionFour();
    // Both values start with a sequence tag like the supported ones, so the refusals below cannot
    // come from a wrong first byte alone.
    QVERIFY(seal.startsWith('\x30') && signature.startsWith('\x30'));
    QVERIFY(!decodesAsSeal(seal));
    QVERIFY(!decodesAsSignature(signature));
    QVERIFY(!decodesAsSignature(seal));
    QVERIFY(!decodesAsSeal(signature));
}

void TestSealCodec::readUtcTime_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("seconds");
    // Two-digit years cover 1960 to 2059: 60 and above belong to the 1900s, 59 and below to the
    // 2000s.
    QTest::newRow("last year of 2000s") << QByteArray("491231235959Z") << true << qint64(2524607999);
    QTest::newRow("first year of 1960s") << QByteArray("600101000000Z") << true << qint64(-315619200);
    QTest::newRow("year 59 is 2059") << QByteArray("590101000000Z") << true << qint64(2808604800);
    QTest::newRow("without seconds") << QByteArray("2001010000Z") << true << qint64(1577836800);
    // The offset is subtracted to reach UTC: midnight at +0800 is 1577836800 - 28800 = 1577808000.
    // The next row adds 90 minutes for -0130, 1577836800 + 5400 = 1577842200.
    QTest::newRow("east offset") << QByteArray("200101000000+0800") << true << qint64(1577808000);
    QTest::newRow("west offset, no seconds") << QByteArray("2001010000-0130") << true << qint64(1577842200);
    QTest::newRow("no zone") << QByteArray("200101000000") << false << qint64(0);
    QTest::newRow("extra digit") << QByteArray("2001010000001Z") << false << qint64(0);
    QTest::newRow("fraction") << QByteArray("200101000000.5Z") << false << qint64(0);
    QTest::newRow("month 13") << QByteArray("201301000000Z") << false << qint64(0);
    QTest::newRow("second 60") << QByteArray("200101000060Z") << false << qint64(0);
    QTest::newRow("odd digit count") << QByteArray("20010100006Z") << false << qint64(0);
    QTest::newRow("text after zone") << QByteArray("200101000000Zx") << false << qint64(0);
    // The explicit length of 12 keeps the zero byte and the Z behind it in the array.
    QTest::newRow("zero inside") << QByteArray("2001010000\0Z", 12) << false << qint64(0);
    QTest::newRow("empty") << QByteArray() << false << qint64(0);
}

void TestSealCodec::readUtcTime()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, ok);
    QFETCH(qint64, seconds);
    UTCTime_t time = {};
    if (!text.isEmpty())
        setText(time, text);
    // A marker value: a failed conversion must leave the output untouched, so it has to be found
    // unchanged afterwards.
    int64_t read = 12345;
    QCOMPARE(SealCodec::utcTimeToSeconds(time, &read), ok);
    QCOMPARE(qint64(read), ok ? seconds : qint64(12345));
    // The structure itself is on the stack, so only its buffer is released; freeing the null
    // buffer of the empty row does nothing.
    free(time.buf);
}

void TestSealCodec::writeUtcTime_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("2020") << qint64(1577836800) << QByteArray("200101000000Z");
    QTest::newRow("end of 2049") << qint64(2524607999) << QByteArray("491231235959Z");
    QTest::newRow("start of 1960") << qint64(-315619200) << QByteArray("600101000000Z");
    QTest::newRow("end of 2059") << qint64(2840140799) << QByteArray("591231235959Z");
    // An empty text marks a time that must be refused. This row lies one second before the first
    // writable time, and the next one second after the last, 2840140799.
    QTest::newRow("before 1960") << qint64(-315619201) << QByteArray();
    QTest::newRow("from 2060") << qint64(2840140800) << QByteArray();
}

void TestSealCodec::writeUtcTime()
{
    QFETCH(qint64, seconds);
    QFETCH(QByteArray, text);
    UTCTime_t time = {};
    QCOMPARE(SealCodec::setUtcTime(time, seconds), !text.isEmpty());
    // After a refusal the zeroed structure must still be empty, with no partly written text.
    QCOMPARE(textOf(time), text);
    int64_t back = 0;
    if (!text.isEmpty()) {
        QVERIFY(SealCodec::utcTimeToSeconds(time, &back));
        QCOMPARE(qint64(back), seconds);
    }
    free(time.buf);
}

void TestSealCodec::encoderCallback()
{
    TCommon::TBuffer buffer;
    // The callback appends to the buffer and returns the total length so far, not the size of the
    // piece: 3, then 3 + 2 = 5, then still 5 for an empty piece.
    QCOMPARE(decode_callbackk("abc", 3, &buffer), 3);
    QCOMPARE(decode_callbackk("de", 2, &buffer), 5);
    QCOMPARE(decode_callbackk("", 0, &buffer), 5);
    QCOMPARE(bytesOf(buffer), QByteArray("abcde"));

    // A failed encoding leaves the target as it was.
    TCommon::TBuffer kept(reinterpret_cast<const unsigned char *>("kept"), 4);
    QCOMPARE(SealCodec::encode(asn_DEF_SESeal, nullptr, kept), -1L);
    QCOMPARE(bytesOf(kept), QByteArray("kept"));
}

QTEST_APPLESS_MAIN(TestSealCodec)
#include "tst_sealcodec.moc"
