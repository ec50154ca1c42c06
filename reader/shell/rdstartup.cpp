#include "rdstartup.h"

#include "passagemainwindow.h"
#include "rdterminationwatcher.h"
#include "WorkRoot.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

#include <csignal>

namespace {
const char kWindowIcon[] = ":/icons/source/icons/Plumeta.png";
const char kTranslation[] = ":/linguist/linguist_cn.qm";
// Qt's own texts (standard buttons, file and colour dialogs) in the interface's language.
const char kQtTranslation[] = "qt_zh_CN";
// Where this style does not exist (it never does on Linux) the default style stays.
const char kStyle[] = "macintosh";
}

void RdStartup::prepareApplication()
{
    // A save beyond the file-size limit then fails as a write error, the original untouched,
    // instead of the signal ending the program with every open document.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kWindowIcon)));
    QApplication::setStyle(QString::fromLatin1(kStyle));
    installTranslation(QString::fromLatin1(kTranslation), QString());
    installTranslation(QString::fromLatin1(kQtTranslation), QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

void RdStartup::installTranslation(const QString& file, const QString& folder)
{
    auto* translator = new QTranslator(qApp);
    if (translator->load(file, folder, QString(), QString()))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

// A termination signal ends every event loop, modal dialogs' included; the documents are then
// discarded as "不保存" would, and the working root goes when the program exits.
int RdStartup::run(const QStringList& arguments)
{
    WorkRoot::removeStaleRoots();
    RdTerminationWatcher watcher;
    bool terminated = false;
    QObject::connect(&watcher, &RdTerminationWatcher::terminationRequested, [&terminated]() {
        terminated = true;
        QCoreApplication::exit(0);
    });
    PassageMainWindow window;
    window.checkUpdate();
    if (!window.checkFirstUse())
        return 0;
    if (!terminated && arguments.size() > 1)
        window.openFile(arguments.at(1));
    int result = 0;
    if (!terminated) {
        window.show();
        result = QApplication::exec();
    }
    if (!terminated)
        return result;
    window.discardDocuments();
    return 0;
}
