/*
 * Starts without content and deletes the attached page, if there is one, on destruction.
 */
#include "CT_TemplatePage.h"

#include "Page.h"

CT_TemplatePage::CT_TemplatePage()
    : Content(nullptr)
{
}

CT_TemplatePage::~CT_TemplatePage()
{
    delete Content;
}
