/*
 * Passes a URL to the installed function if there is one, otherwise to QDesktopServices; the
 * function stays installed for the whole process.
 */
#include "rdurlopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
RdUrlOpener::OpenFunction& openFunction()
{
    static RdUrlOpener::OpenFunction function;
    return function;
}
}

bool RdUrlOpener::openUrl(const QUrl& url)
{
    if (openFunction())
        return openFunction()(url);
    return QDesktopServices::openUrl(url);
}

void RdUrlOpener::setOpenFunction(const OpenFunction& function)
{
    openFunction() = function;
}
