#ifndef BERFORMS_H
#define BERFORMS_H

#include <QByteArray>
#include <QVector>

// One element of an encoding whose tags are single bytes, as every tag of the seal types is.
struct BerElement
{
    int start;
    int lengthAt;
    int content;
    int size;
    bool constructed;
};

enum class BerMutation {
    Truncated,      // every proper prefix
    BitFlips,       // every bit of every byte flipped, one at a time
    SparseBitFlips, // one bit of every byte, the bit cycling with the position
    HugeLengths,    // each length replaced by lengths far beyond the data
    LengthPlusOne,  // each length one too long
    TrailingBytes   // bytes after the value
};

// Writing, rewriting and damaging BER encodings of the seal types for decoder tests.
class BerForms
{
public:
    BerForms() = delete;

    static QByteArray derLength(int length);
    static QByteArray tlv(int tag, const QByteArray &content);
    static QByteArray sequence(const QByteArray &content);
    // A one-byte INTEGER.
    static QByteArray integer(int value);
    static QByteArray ia5(const QByteArray &text);
    // A BIT STRING without unused bits.
    static QByteArray bits(const QByteArray &bytes);
    // Every element, in encoding order, the contents of constructed ones included.
    static QVector<BerElement> elements(const QByteArray &der);
    // The same value with every constructed element in indefinite-length form.
    static QByteArray indefinite(const QByteArray &der);
    // The same value with every length in a non-minimal four-byte form.
    static QByteArray longLengths(const QByteArray &der);
    static QVector<QByteArray> mutations(const QByteArray &der, BerMutation mutation);

private:
    enum class Form { Indefinite, LongLengths };
    static QVector<BerElement> walk(const QByteArray &der, int from, int to);
    static QByteArray rewrite(const QByteArray &der, int from, int to, Form form);
    static QVector<QByteArray> bitFlips(const QByteArray &der, bool everyBit);
};

#endif
