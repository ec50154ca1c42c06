#include "rdstartup.h"

#include "passagemainwindow.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>

namespace {
const char kWindowIcon[] = ":/icons/source/icons/Plumeta.png";
const char kTranslation[] = ":/linguist/linguist_cn.qm";
// Where this style does not exist (it never does on Linux) the default style stays.
const char kStyle[] = "macintosh";
}

void RdStartup::prepareApplication()
{
    QApplication::setWindowIcon(QIcon(QString::fromLatin1(kWindowIcon)));
    QApplication::setStyle(QString::fromLatin1(kStyle));
    auto* translator = new QTranslator(qApp);
    if (translator->load(QString::fromLatin1(kTranslation), QString(), QString(), QString()))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

int RdStartup::run(const QStringList& arguments)
{
    PassageMainWindow window;
    window.checkUpdate();
    if (!window.checkFirstUse())
        return 0;
    if (arguments.size() > 1)
        window.openFile(arguments.at(1));
    window.show();
    return QApplication::exec();
}
