/*
 * Creates the QApplication before anything else and returns RdStartup::run's result as exit code.
 */
#include "fennickresources.h"
#include "rdstartup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    initFennickResources();
    RdStartup::prepareApplication();
    return RdStartup::run(QCoreApplication::arguments());
}
