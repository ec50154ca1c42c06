/*
 * Checks that SealDo::DigestFile answers from remembered digests while a FileDigests object is
 * alive on the calling thread, and that DigestFileNow goes by the present content. Apart from
 * perMethod, the tests take a digest, rewrite the file with other bytes and ask again, so getting
 * the old digest back proves that the remembered one was used. Qt Test runs init() before each
 * test and data row, which puts the starting content and time back.
 */
#include "FileDigests.h"
#include "SealDo.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const int kSm3 = 0;
const int kSha256 = 3;

// An invalid time leaves the file with the time that the write itself gave it.
bool writeFile(const QString& path, const QByteArray& bytes, const QDateTime& modified)
{
    QFile file(path);
    // The flush must come before setFileTime: bytes still buffered would be written on close and
    // move the modification time again.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    return !modified.isValid() || file.setFileTime(modified, QFileDevice::FileModificationTime);
}
}

class TestFileDigests : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void keptWhileUnchanged_data();
    void keptWhileUnchanged();
    void perMethod();
    void droppedWithTheLoad();
    void perThread();

private:
    QTemporaryDir m_dir;
    QString m_file;
    QDateTime m_time;
};

void TestFileDigests::init()
{
    QVERIFY(m_dir.isValid());
    m_file = m_dir.filePath(QStringLiteral("Content.xml"));
    m_time = QDateTime::fromSecsSinceEpoch(1700000000);
    QVERIFY(writeFile(m_file, "<ofd:Page>one</ofd:Page>", m_time));
}

void TestFileDigests::keptWhileUnchanged_data()
{
    QTest::addColumn<QByteArray>("rewritten");
    QTest::addColumn<int>("secondsLater");
    QTest::addColumn<bool>("kept");
    // Same size and time: taken to be the same file, as the package files of a load are.
    QTest::newRow("same size and time") << QByteArray("<ofd:Page>two</ofd:Page>") << 0 << true;
    // The content grows from 24 to 26 bytes at an unchanged time, so the size alone has to bring a
    // new digest.
    QTest::newRow("other size") << QByteArray("<ofd:Page>three</ofd:Page>") << 0 << false;
    QTest::newRow("other time") << QByteArray("<ofd:Page>two</ofd:Page>") << 5 << false;
}

void TestFileDigests::keptWhileUnchanged()
{
    QFETCH(QByteArray, rewritten);
    QFETCH(int, secondsLater);
    QFETCH(bool, kept);
    const FileDigests digests;
    const QByteArray first = SealDo::DigestFile(m_file, kSm3);
    QCOMPARE(first, SealDo::DigestFileNow(m_file, kSm3));
    QVERIFY(writeFile(m_file, rewritten, m_time.addSecs(secondsLater)));
    const QByteArray now = SealDo::DigestFileNow(m_file, kSm3);
    // The new bytes must have a digest of their own, otherwise the last comparison could not tell
    // first from now.
    QVERIFY(now != first);
    QCOMPARE(SealDo::DigestFile(m_file, kSm3), kept ? first : now);
}

void TestFileDigests::perMethod()
{
    const FileDigests digests;
    const QByteArray sm3 = SealDo::DigestFile(m_file, kSm3);
    const QByteArray sha256 = SealDo::DigestFile(m_file, kSha256);
    QVERIFY(sm3 != sha256);
    QCOMPARE(sha256, SealDo::DigestFileNow(m_file, kSha256));
    QCOMPARE(SealDo::DigestFile(m_file, kSm3), sm3);
    // A file that cannot be read stays an error, and does not hide one that appears.
    const QString missing = m_dir.filePath(QStringLiteral("missing.xml"));
    QCOMPARE(SealDo::DigestFile(missing, kSm3), QByteArray("DigestFile err"));
    QVERIFY(writeFile(missing, "<late/>", QDateTime()));
    QCOMPARE(SealDo::DigestFile(missing, kSm3), SealDo::DigestFileNow(missing, kSm3));
}

void TestFileDigests::droppedWithTheLoad()
{
    QVERIFY(!FileDigests::current());
    QByteArray kept;
    {
        // The object needs a name: an unnamed temporary would end with its statement, and
        // current() would be null again.
        const FileDigests digests;
        QCOMPARE(FileDigests::current(), &digests);
        kept = SealDo::DigestFile(m_file, kSm3);
        QVERIFY(writeFile(m_file, "<ofd:Page>two</ofd:Page>", m_time));
        QCOMPARE(SealDo::DigestFile(m_file, kSm3), kept);
        {
            // A load inside another has its own digests and gives the outer ones back.
            const FileDigests inner;
            QVERIFY(SealDo::DigestFile(m_file, kSm3) != kept);
        }
        QCOMPARE(FileDigests::current(), &digests);
        QCOMPARE(SealDo::DigestFile(m_file, kSm3), kept);
    }
    QVERIFY(!FileDigests::current());
    QVERIFY(SealDo::DigestFile(m_file, kSm3) != kept);
}

void TestFileDigests::perThread()
{
    const FileDigests digests;
    const QByteArray kept = SealDo::DigestFile(m_file, kSm3);
    QVERIFY(writeFile(m_file, "<ofd:Page>two</ofd:Page>", m_time));
    QByteArray other;
    // Starts as true so that the check below fails if the thread never ran the function.
    bool hadCache = true;
    std::unique_ptr<QThread> thread(QThread::create([&]() {
        hadCache = FileDigests::current() != nullptr;
        other = SealDo::DigestFile(m_file, kSm3);
    }));
    thread->start();
    // The thread writes hadCache and other through references, so both may be read only after it
    // has finished.
    QVERIFY(thread->wait(30000));
    QVERIFY(!hadCache);
    QVERIFY(other != kept);
}

QTEST_MAIN(TestFileDigests)
#include "tst_filedigests.moc"
