/*
 * Checks TCommon's byte buffer and Base64EncodeBlock: both text encodings, growth, assignment from
 * its own bytes, handing storage over and indexed access. Small helpers convert between QByteArray
 * and TBuffer, so expected contents can be written as literals. encodeBlock and decode take their
 * rows from the _data slot of the same name, which Qt Test runs first; the other slots build their
 * own buffers, so no state passes between tests.
 */
#include "TBuffer.h"

#include <QtTest>

#include <string>

using TCommon::TBuffer;

namespace {

QByteArray bytesOf(const TBuffer &buffer)
{
    // The explicit length keeps zero bytes inside the data. An empty buffer has null data and
    // length 0, which gives a null QByteArray, and that compares equal to an empty one.
    return QByteArray(reinterpret_cast<const char *>(buffer.GetData()), int(buffer.GetLength()));
}

TBuffer bufferOf(const QByteArray &bytes)
{
    return TBuffer(reinterpret_cast<const unsigned char *>(bytes.constData()), size_t(bytes.size()));
}

const unsigned char *uchars(const QByteArray &bytes)
{
    // The pointer borrows from bytes. With a temporary, as in uchars("x"), it is valid only until
    // the end of the calling statement, so use it as an argument and do not store it.
    return reinterpret_cast<const unsigned char *>(bytes.constData());
}

} // namespace

class TestTBuffer : public QObject
{
    Q_OBJECT
private slots:
    void encodeBlock_data();
    void encodeBlock();
    void decode_data();
    void decode();
    void base64RoundTrip();
    void hexEncode();
    void appendAndAssign();
    void ownBytes();
    void ownership();
    void indexing();
};

void TestTBuffer::encodeBlock_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("three bytes") << QByteArray("abc") << QByteArray("YWJj");
    QTest::newRow("two bytes") << QByteArray("ab") << QByteArray("YWI=");
    QTest::newRow("one byte") << QByteArray("a") << QByteArray("YQ==");
    QTest::newRow("nothing") << QByteArray() << QByteArray();
    // The size 4 is needed because the literal holds a zero byte. ff fe 00 gives "//4A" and the
    // lone 80 gives "gA==".
    QTest::newRow("high bits") << QByteArray("\xff\xfe\x00\x80", 4) << QByteArray("//4AgA==");
    // 60 bytes make 80 characters, past the 64 and 76 columns at which PEM and MIME text wrap.
    QTest::newRow("no line breaks") << QByteArray(60, 'x') << QByteArray(60, 'x').toBase64();
}

void TestTBuffer::encodeBlock()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, text);
    // The spare '#' bytes show whether a terminator was written: for "abc" the text fills indexes
    // 0 to 3, and index 4 must have turned from '#' into zero.
    QByteArray out(text.size() + 5, '#');
    const long written = TCommon::Base64EncodeBlock(reinterpret_cast<unsigned char *>(out.data()), uchars(input),
                                                    input.size());
    QCOMPARE(written, long(text.size()));
    QCOMPARE(out.left(text.size()), text);
    QCOMPARE(out.at(text.size()), '\0');

    TBuffer buffer = bufferOf(input);
    const char *encoded = buffer.Base64Encode();
    // Base64Encode gives null for an empty buffer, so null stands for the empty text of the
    // "nothing" row.
    QCOMPARE(encoded ? QByteArray(encoded) : QByteArray(), text);
}

void TestTBuffer::decode_data()
{
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("base64 full group") << false << "YWJj" << true << QByteArray("abc");
    QTest::newRow("base64 one pad") << false << "YWI=" << true << QByteArray("ab");
    QTest::newRow("base64 two pads") << false << "YQ==" << true << QByteArray("a");
    QTest::newRow("base64 leading blank, trailing LF") << false << " YWJj\n" << true << QByteArray("abc");
    QTest::newRow("base64 trailing CR LF tab dash") << false << "\tYWI=\r\n-" << true << QByteArray("ab");
    // Blanks alone decode to no bytes and succeed, while the empty Base64 text below fails; empty
    // hex text succeeds.
    QTest::newRow("base64 blanks only") << false << "   " << true << QByteArray();
    QTest::newRow("base64 two groups") << false << "YWJjZA==" << true << QByteArray("abcd");
    QTest::newRow("base64 length 3") << false << "YWJ" << false << QByteArray();
    QTest::newRow("base64 blank inside a group") << false << "YW J=" << false << QByteArray();
    QTest::newRow("base64 line feed inside") << false << "YWJj\nYWJj" << false << QByteArray();
    QTest::newRow("base64 not the alphabet") << false << "YW*j" << false << QByteArray();
    QTest::newRow("base64 empty") << false << "" << false << QByteArray();
    // The character is U+5370, whose low byte 0x70 is 'p'. Cutting wide characters down to a byte
    // would turn this into the valid "YWpj", so the row catches such narrowing.
    QTest::newRow("base64 outside ASCII") << false << QString::fromUtf8("YW印j") << false << QByteArray();
    QTest::newRow("hex mixed case") << true << "0aFF" << true << QByteArray("\x0a\xff");
    QTest::newRow("hex empty") << true << "" << true << QByteArray();
    QTest::newRow("hex odd length") << true << "abc" << false << QByteArray();
    QTest::newRow("hex not hex") << true << "0g" << false << QByteArray();
    QTest::newRow("hex blank") << true << "0 " << false << QByteArray();
}

void TestTBuffer::decode()
{
    QFETCH(bool, hex);
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    // Filled beforehand, so a failed decode can be seen to leave the old contents and a successful
    // one to replace them.
    TBuffer buffer = bufferOf("kept");
    // Kept in a named variable because c_str() points into it during the decode call.
    const std::wstring wide = text.toStdWString();
    QCOMPARE(hex ? buffer.HexDecode(wide.c_str()) : buffer.Base64Decode(wide.c_str()), ok);
    QCOMPARE(bytesOf(buffer), ok ? bytes : QByteArray("kept"));
    QVERIFY(!buffer.Base64Decode(nullptr));
    QVERIFY(!buffer.HexDecode(nullptr));
}

void TestTBuffer::base64RoundTrip()
{
    // Every tail length and every byte value through both directions.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // Lengths 1 to 40 pass through each remainder modulo 3, so no pad, one pad and two pads all
    // occur. The start moves by 5 per round: n = 7 takes the bytes 35 to 41.
    for (int n = 1; n <= 40; ++n) {
        const QByteArray input = all.mid(n * 5 % 200, n);
        TBuffer source = bufferOf(input);
        const QByteArray text(source.Base64Encode());
        QCOMPARE(text, input.toBase64());
        TBuffer back;
        QVERIFY(back.Base64Decode(QString::fromLatin1(text).toStdWString().c_str()));
        QCOMPARE(bytesOf(back), input);
    }
}

void TestTBuffer::hexEncode()
{
    TBuffer buffer = bufferOf("\x0a\xff");
    QCOMPARE(QByteArray(buffer.HexEncode()), QByteArray("0aff"));
    TBuffer empty;
    QVERIFY(!empty.HexEncode());
    QVERIFY(!empty.Base64Encode());
}

void TestTBuffer::appendAndAssign()
{
    TBuffer buffer;
    // A zero length and a null source are both refused, and neither may leave storage behind.
    QVERIFY(!buffer.Append(uchars("x"), 0));
    QVERIFY(!buffer.Append(nullptr, 3));
    QCOMPARE(buffer.GetLength(), size_t(0));
    QVERIFY(!buffer.GetData());

    QVERIFY(buffer.Append(uchars("ab"), 2));
    buffer += 'c';
    buffer += bufferOf("de");
    QCOMPARE(bytesOf(buffer), QByteArray("abcde"));
    QVERIFY(!buffer.Append(uchars("x"), 0));
    QCOMPARE(bytesOf(buffer), QByteArray("abcde"));

    QCOMPARE(bytesOf(bufferOf("ab") + bufferOf("cd")), QByteArray("abcd"));
    QCOMPARE(bytesOf(bufferOf("ab") + TBuffer()), QByteArray("ab"));
    QVERIFY(bufferOf("ab") == bufferOf("ab"));
    QVERIFY(!(bufferOf("ab") == bufferOf("abc")));
    // The 16 given to the constructor does not count as length: such a buffer still equals an
    // empty one.
    QVERIFY(TBuffer() == TBuffer(16));

    buffer = 'z';
    QCOMPARE(bytesOf(buffer), QByteArray("z"));
    // A null source empties the buffer, whatever count comes with it.
    buffer.Assign(nullptr, 4);
    QCOMPARE(buffer.GetLength(), size_t(0));
    const TBuffer copy(bufferOf("copy"));
    buffer = copy;
    QCOMPARE(bytesOf(buffer), QByteArray("copy"));
}

void TestTBuffer::ownBytes()
{
    // Growing moves the storage that the appended or assigned bytes come from.
    TBuffer buffer = bufferOf("abc");
    buffer.Append(buffer);
    QCOMPARE(bytesOf(buffer), QByteArray("abcabc"));
    // The source starts at offset 1 of "abcabc", so "bc" has to be read correctly even if the
    // storage moves.
    buffer.Append(buffer.GetData() + 1, 2);
    QCOMPARE(bytesOf(buffer), QByteArray("abcabcbc"));
    buffer = buffer;
    QCOMPARE(bytesOf(buffer), QByteArray("abcabcbc"));
    buffer.Assign(buffer.GetData() + 3, 3);
    QCOMPARE(bytesOf(buffer), QByteArray("abc"));
    // Moving a buffer into itself must keep its bytes; clearing the source after the move would
    // lose them.
    buffer.Trans(buffer);
    QCOMPARE(bytesOf(buffer), QByteArray("abc"));
}

void TestTBuffer::ownership()
{
    TBuffer buffer = bufferOf("abc");
    // Encoding first makes sure that Detach reports the 3 raw bytes and not the 4 characters of
    // "YWJj".
    QVERIFY(buffer.Base64Encode());
    size_t count = 0;
    unsigned char *bytes = buffer.Detach(&count);
    QCOMPARE(count, size_t(3));
    QVERIFY(!buffer.GetData());
    QCOMPARE(buffer.GetLength(), size_t(0));

    TBuffer other;
    // Nothing here frees the bytes after Detach. The count has to travel with the pointer, which
    // does not carry its length.
    other.Attach(bytes, count);
    QCOMPARE(bytesOf(other), QByteArray("abc"));

    TBuffer target = bufferOf("old");
    target.Trans(other);
    QCOMPARE(bytesOf(target), QByteArray("abc"));
    QVERIFY(!other.GetData());
    QCOMPARE(other.GetLength(), size_t(0));
    // Storage that came through Attach and Trans must still be able to grow.
    QVERIFY(target.Append('d'));
    QCOMPARE(bytesOf(target), QByteArray("abcd"));

    target.Empty();
    QVERIFY(!target.GetData());
    QVERIFY(!target.HexEncode());
}

void TestTBuffer::indexing()
{
    TBuffer buffer = bufferOf("abc");
    buffer.SetAt(1, 'X');
    // Index 3 is one past the end: SetAt ignores it without growing the buffer, and GetAt returns
    // 0 for it.
    buffer.SetAt(3, 'Y');
    QCOMPARE(bytesOf(buffer), QByteArray("aXc"));
    QCOMPARE(buffer.GetAt(0), static_cast<unsigned char>('a'));
    QCOMPARE(buffer[2], static_cast<unsigned char>('c'));
    QCOMPARE(buffer.GetAt(3), static_cast<unsigned char>(0));
    // The implicit conversion yields the same pointer as GetData, not a copy.
    const unsigned char *raw = buffer;
    QCOMPARE(raw, buffer.GetData());
}

QTEST_APPLESS_MAIN(TestTBuffer)
#include "tst_tbuffer.moc"
