/*
 * Starts with an empty page list and releases it through Ownership.
 */
#include "Pages.h"

#include "Ownership.h"
#include "Page.h"

Pages::Pages() : PageList(new QVector<Page *>)
{
}

Pages::~Pages()
{
    Ownership::deleteList(PageList);
}
