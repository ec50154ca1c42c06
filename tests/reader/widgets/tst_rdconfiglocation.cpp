/*
 * Runs RdConfigLocation against two temporary folders, one as the program folder and one as the
 * configuration folder. init redirects both before the test body and cleanup undoes it, because
 * the program folder and the environment are shared by the whole process. The test ships a
 * settings file, locks the folder in one of its two rows, writes through the class and compares
 * what each file then holds.
 */
#include "rdconfiglocation.h"

#include "UnwritableFolder.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Where the records beside the program are written and in which order they are read.
class TestRdConfigLocation : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void places_data();
    void places();

private:
    std::unique_ptr<QTemporaryDir> m_program;
    std::unique_ptr<QTemporaryDir> m_config;
    QByteArray m_oldConfig;
};

void TestRdConfigLocation::init()
{
    // New folders for each data row, so a file written in one row cannot be read by the next.
    m_program = std::make_unique<QTemporaryDir>();
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_program->isValid() && m_config->isValid());
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
    RdConfigLocation::setProgramFolder(m_program->path());
}

void TestRdConfigLocation::cleanup()
{
    RdConfigLocation::setProgramFolder(QString());
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

void TestRdConfigLocation::places_data()
{
    QTest::addColumn<bool>("writable");
    QTest::newRow("writable program folder") << true;
    QTest::newRow("read-only program folder") << false;
}

// A file shipped beside the program is read in both cases; what the program writes goes beside it
// when it can, else to the configuration folder, which then wins over the shipped values.
void TestRdConfigLocation::places()
{
    QFETCH(bool, writable);
    {
        // The inner block ends the QSettings object, whose destructor writes the file. That has to
        // happen before the folder is locked and before the class reads it.
        QSettings shipped(m_program->filePath("setting.ini"), QSettings::IniFormat);
        shipped.setValue("Server/update", "https://updates.example");
        shipped.setValue("Info/buserStat", "0");
    }
    // Declared outside the branch so that the lock holds until the checks at the end have run.
    std::unique_ptr<UnwritableFolder> locked;
    if (!writable) {
        locked = std::make_unique<UnwritableFolder>(m_program->path());
        // A user whose rights override folder permissions can still write, and the read-only row
        // would then prove nothing.
        if (!locked->isUnwritable())
            QSKIP("cannot make a folder unwritable here");
    }
    const QString written = RdConfigLocation::writableFile("setting.ini");
    QCOMPARE(QFileInfo(written).absolutePath(),
             writable ? m_program->path() : QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    QVERIFY(written.startsWith((writable ? m_program : m_config)->path() + "/"));

    QVERIFY(RdConfigLocation::setValue("setting.ini", "Info/buserStat", "1"));
    QCOMPARE(RdConfigLocation::value("setting.ini", "Info/buserStat").toString(), QString("1"));
    // This key exists in the shipped file alone, so in the read-only row the lookup has to pass
    // the written file and go on to the shipped one.
    QCOMPARE(RdConfigLocation::value("setting.ini", "Server/update").toString(), QString("https://updates.example"));
    QCOMPARE(RdConfigLocation::value("setting.ini", "Server/missing", "none").toString(), QString("none"));
    QCOMPARE(RdConfigLocation::readFiles("setting.ini").value(0), written);
    // Opens the shipped file directly: it is changed to 1 when writable and keeps 0 when locked,
    // although value() returns 1 in both rows.
    QCOMPARE(QSettings(m_program->filePath("setting.ini"), QSettings::IniFormat).value("Info/buserStat").toString(),
             QString(writable ? "1" : "0"));
}

QTEST_MAIN(TestRdConfigLocation)
#include "tst_rdconfiglocation.moc"
