/*
 * Pins down the string conversions in base and the trimming and replacing in StringEx, edge cases
 * included. initTestCase must select a UTF-8 character type first, because the expected results of
 * the locale conversions take the multibyte encoding to be UTF-8. The narrow trim and replace
 * cases come from tables and move between QByteArray and std::string, while the wide variants keep
 * their cases inline. The StringEx functions change the string they are given, so the tests
 * compare that string after the call.
 */
#include "common/StringEx.h"
#include "common/base.h"

#include <QtTest>
#include <clocale>

class TestStringHelpers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void localeConversions();
    void utf8Scan_data();
    void utf8Scan();
    void utf8Copy();
    void trim_data();
    void trim();
    void wideTrim();
    void replace_data();
    void replace();
    void wideReplace();
};

void TestStringHelpers::initTestCase()
{
    // setlocale returns null when the system lacks this locale; the run then stops here instead of
    // failing in every conversion.
    QVERIFY(std::setlocale(LC_CTYPE, "C.UTF-8"));
}

void TestStringHelpers::localeConversions()
{
    const std::string chinese = "\xE7\xAD\xBE\xE5\x90\x8D abc"; // 签名 abc
    QCOMPARE(base::s2ws(""), std::wstring());
    QCOMPARE(base::ws2s(L""), std::string());
    QCOMPARE(base::s2ws(chinese), std::wstring(L"\u7B7E\u540D abc"));
    QCOMPARE(base::ws2s(L"\u7B7E\u540D abc"), chinese);
    // The last byte opens a two-byte character that never ends. The whole result is empty, not
    // just "a".
    QCOMPARE(base::s2ws("a\xC3"), std::wstring());
    // Under this locale the ANSI side is UTF-8 already, so the text comes back unchanged.
    QCOMPARE(base::AnsiToUtf8(chinese), chinese);
    QCOMPARE(base::AnsiToUtf8("ok\xE7\xAD"), std::string());
    QCOMPARE(base::Utf8ToAnsi("plain ascii"), std::string("plain ascii"));
    // A four-byte sequence is refused together with the "x" before it, in line with the -1 in
    // utf8Scan_data.
    QCOMPARE(base::Utf8ToUnicode("x\xF0\x9F\x98\x80"), std::wstring());
    // Input ends at its first NUL.
    QCOMPARE(base::s2ws(std::string("ab\0cd", 5)), std::wstring(L"ab"));
}

void TestStringHelpers::utf8Scan_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("output");
    // The result counts the terminator: two characters plus one make 3. The output holds the low
    // byte of each, so U+00E9 becomes E9.
    QTest::newRow("ascii and two-byte") << QByteArray("a\xC3\xA9") << 3 << QByteArray("a\xE9");
    // U+7B7E keeps only its low byte, 7E.
    QTest::newRow("three-byte") << QByteArray("\xE7\xAD\xBE") << 2 << QByteArray("\x7E");
    QTest::newRow("four-byte refused") << QByteArray("\xF0\x9F\x98\x80") << -1 << QByteArray();
    QTest::newRow("cut off lead") << QByteArray("a\xC3") << -1 << QByteArray();
    // 0x41 lacks the 10xxxxxx form of a continuation byte.
    QTest::newRow("bad continuation") << QByteArray("\xE7\x41\xBE") << -1 << QByteArray();
    // Only the terminator is counted.
    QTest::newRow("empty") << QByteArray() << 1 << QByteArray();
}

void TestStringHelpers::utf8Scan()
{
    QFETCH(QByteArray, input);
    QFETCH(int, result);
    QFETCH(QByteArray, output);
    // A preset that no row expects shows that count is written even on failure, when it becomes 0.
    int32_t count = 99;
    QCOMPARE(base::Utf82Unicode(input.constData(), input.size(), nullptr, &count), result);
    QCOMPARE(count, result < 0 ? 0 : result);
    // Each decoded character uses at least one input byte, so the input size plus a terminator is
    // enough.
    QByteArray decoded(input.size() + 1, '\0');
    QCOMPARE(base::Utf82Unicode(input.constData(), input.size(), decoded.data(), &count), result);
    if (result > 0)
        QCOMPARE(decoded.left(result - 1), output);
    char one = 0;
    QCOMPARE(base::OneUtf8ToUnicode("\xC3\xA9", &one), 2);
    QCOMPARE(one, '\xE9');
    // A cut-off character gives 0, and the output pointer may be null.
    QCOMPARE(base::OneUtf8ToUnicode("\xC3", nullptr), 0);
}

void TestStringHelpers::utf8Copy()
{
    int32_t count = -1;
    // Length 0 still copies "abc", so it means up to the NUL. The count leaves out the terminator,
    // unlike that of Utf82Unicode.
    QCOMPARE(base::Unicode2Utf8("abc", 0, nullptr, &count), 3);
    QCOMPARE(count, 3);
    // The filler in the fourth byte shows that the terminator gets written.
    char copy[4] = {'x', 'x', 'x', 'x'};
    QCOMPARE(base::Unicode2Utf8("abc", 0, copy, &count), 3);
    QCOMPARE(QByteArray(copy), QByteArray("abc"));
    QCOMPARE(base::Unicode2Utf8("", 0, nullptr, &count), 0);
}

void TestStringHelpers::trim_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("mode"); // 0 TrimA, 1 TrimCharA, 2 TrimLeftA, 3 TrimRightA
    QTest::addColumn<char>("c");
    QTest::addColumn<QByteArray>("output");
    // Each character is trimmed in one pass, spaces before CR and LF. Removing the line breaks
    // bares new spaces, and those stay.
    QTest::newRow("passes in order") << QByteArray(" \r\n x \n") << 0 << ' ' << QByteArray(" x ");
    QTest::newRow("blank only") << QByteArray(" \r\n\t") << 0 << ' ' << QByteArray();
    QTest::newRow("empty") << QByteArray() << 0 << ' ' << QByteArray();
    // Only the given character goes, so the LF remains.
    QTest::newRow("char cr") << QByteArray("\r\n") << 1 << '\r' << QByteArray("\n");
    QTest::newRow("char lf") << QByteArray("\n") << 1 << '\n' << QByteArray();
    QTest::newRow("char both ends") << QByteArray("--a-b--") << 1 << '-' << QByteArray("a-b");
    QTest::newRow("left") << QByteArray("--a--") << 2 << '-' << QByteArray("a--");
    QTest::newRow("right") << QByteArray("--a--") << 3 << '-' << QByteArray("--a");
    QTest::newRow("right all") << QByteArray("---") << 3 << '-' << QByteArray();
}

void TestStringHelpers::trim()
{
    QFETCH(QByteArray, input);
    QFETCH(int, mode);
    QFETCH(char, c);
    QFETCH(QByteArray, output);
    std::string text = input.toStdString();
    switch (mode) {
    case 0:
        StringEx::TrimA(text);
        break;
    case 1:
        StringEx::TrimCharA(text, c);
        break;
    case 2:
        StringEx::TrimLeftA(text, c);
        break;
    default:
        StringEx::TrimRightA(text, c);
    }
    QCOMPARE(QByteArray::fromStdString(text), output);
}

void TestStringHelpers::wideTrim()
{
    std::wstring text = L" \r\n \u7B7E \n";
    StringEx::TrimW(text);
    QCOMPARE(text, std::wstring(L" \u7B7E "));
    // Removes the spaces that TrimW left behind.
    StringEx::TrimCharW(text, L' ');
    QCOMPARE(text, std::wstring(L"\u7B7E"));
}

void TestStringHelpers::replace_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("find");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("output");
    QTest::newRow("lf to crlf") << QByteArray("a\nb\n") << QByteArray("\n") << QByteArray("\r\n")
                                << QByteArray("a\r\nb\r\n");
    QTest::newRow("cr to space") << QByteArray("a\rb") << QByteArray("\r") << QByteArray(" ") << QByteArray("a b");
    // The search resumes after the inserted text. Otherwise "a" to "aa" would find its own output
    // and never end.
    QTest::newRow("replacement holds the text") << QByteArray("aa") << QByteArray("a") << QByteArray("aa")
                                                << QByteArray("aaaa");
    QTest::newRow("longer text") << QByteArray("xabcabx") << QByteArray("ab") << QByteArray("")
                                 << QByteArray("xcx");
    // An empty search text would match everywhere, so the input must stay as it is.
    QTest::newRow("empty search") << QByteArray("abc") << QByteArray() << QByteArray("z") << QByteArray("abc");
    QTest::newRow("delete all") << QByteArray("   ") << QByteArray(" ") << QByteArray() << QByteArray();
}

void TestStringHelpers::replace()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, find);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, output);
    std::string text = input.toStdString();
    std::string &result = StringEx::ReplaceA(text, find.toStdString(), replacement.toStdString());
    // The returned reference is the argument itself, not a copy.
    QCOMPARE(&result, &text);
    QCOMPARE(QByteArray::fromStdString(text), output);
}

void TestStringHelpers::wideReplace()
{
    std::wstring text = L"\u7B7E\n\u540D";
    StringEx::ReplaceW(text, L"\n", L"\r\n");
    QCOMPARE(text, std::wstring(L"\u7B7E\r\n\u540D"));
    StringEx::ReplaceW(text, L"", L"x");
    QCOMPARE(text, std::wstring(L"\u7B7E\r\n\u540D"));
}

QTEST_APPLESS_MAIN(TestStringHelpers)
#include "tst_stringhelpers.moc"
