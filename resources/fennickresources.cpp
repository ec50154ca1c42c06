#include "fennickresources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE declares the registration functions where it is used, so it must stay outside any namespace.
// Naming them here also makes the linker keep the resource objects of this static library.
void initFennickResources()
{
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(texts);
}
