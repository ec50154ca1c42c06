#ifndef RDURLOPENER_H
#define RDURLOPENER_H

#include <functional>

class QUrl;

// Where the reader hands URLs and folders to the desktop. The program uses the desktop's handlers;
// tests put a recorder in their place.
class RdUrlOpener
{
public:
    using OpenFunction = std::function<bool(const QUrl& url)>;

    // True when the handler accepted the URL.
    static bool openUrl(const QUrl& url);
    // An empty function brings the desktop's handlers back.
    static void setOpenFunction(const OpenFunction& function);
};

#endif
