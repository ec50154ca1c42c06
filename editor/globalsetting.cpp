/*
 * Keeps one process-wide set of editor defaults, built on the first request and alive until it is
 * destroyed explicitly. The constructor fills the fields by plain assignment, while the setters
 * for the defaults go through `update`, so `changed` tells a later edit from the initial values.
 * Nothing here lowers that flag again.
 */
#include "globalsetting.h"

GlobalSetting* GlobalSetting::m_instance = nullptr;

GlobalSetting::GlobalSetting()
{
    setDefaultSetting();
}

GlobalSetting::~GlobalSetting() = default;

GlobalSetting* GlobalSetting::getInstance()
{
    if (!m_instance)
        m_instance = new GlobalSetting;
    return m_instance;
}

void GlobalSetting::DestoryInstance()
{
    // Deleting null does nothing, so this may run before the first getInstance or twice in a row.
    // Pointers handed out earlier dangle afterwards.
    delete m_instance;
    m_instance = nullptr;
}

void GlobalSetting::setDefaultSetting()
{
    // Plain assignments bypass `update`: a fresh instance has `changed` false, and a later reset
    // leaves the flag as it was.
    creator = QStringLiteral("OFD");
    creatorVersion = QStringLiteral("1.0");
    docType = QStringLiteral("OFD");
    docVersion = QStringLiteral("1.0");
    viewMode = QStringLiteral("Edit");
    undoSize = 10;
    fontFamily = tr("Test");
    fontSize = 12;
    physicalWidth = 210;
    physicalHeight = 297;
    // The content area covers the whole page. Page size, content size and pageType are separate
    // fields, so a new default for one has to be matched in the others.
    contentWidth = 210;
    contentHeight = 297;
    contentX = 0;
    contentY = 0;
    pageType = QStringLiteral("A4");
    horizontal = QStringLiteral("AlignLeft");
    paraIndent = 0;
    firstIndent = 0;
    spaceBefore = 0;
    spaceAfter = 0;
    lineHeight = QStringLiteral("SingleHeight");
    lineHeightValue = 0;
}

// No settings file exists; loading and exporting are kept for an editor window.
void GlobalSetting::loadGlobalSetting(QString)
{
}

void GlobalSetting::exportGlobalSetting(QString)
{
}

void GlobalSetting::setfilePath(QString path)
{
    filePath = path;
}

void GlobalSetting::SaveSetting()
{
    exportGlobalSetting(filePath);
}

void GlobalSetting::setCreator(QString creator)
{
    // Without this-> the parameter hides the field and would be compared with itself, so nothing
    // would be stored.
    update(this->creator, creator);
}

void GlobalSetting::setCreatorVersion(QString creatorVersion)
{
    update(this->creatorVersion, creatorVersion);
}

void GlobalSetting::setDocType(QString docType)
{
    update(this->docType, docType);
}

void GlobalSetting::setDocVersion(QString docVersion)
{
    update(this->docVersion, docVersion);
}

void GlobalSetting::setViewMode(QString viewMode)
{
    update(this->viewMode, viewMode);
}

void GlobalSetting::setUndoSize(int undosize)
{
    // The parameter is spelt undosize, so the plain undoSize is the field.
    update(undoSize, undosize);
}

void GlobalSetting::setFontFamily(QString fontFamily)
{
    update(this->fontFamily, fontFamily);
}

void GlobalSetting::setFontSize(double fontSize)
{
    // From the default 12, setting 12 leaves `changed` alone and 14 raises it; going back to 12
    // keeps it raised.
    update(this->fontSize, fontSize);
}

void GlobalSetting::setPhysicalWidth(double physicalWidth)
{
    update(this->physicalWidth, physicalWidth);
}

void GlobalSetting::setPhysicalHeight(double physicalHeight)
{
    update(this->physicalHeight, physicalHeight);
}

void GlobalSetting::setContentWidth(double contentWidth)
{
    update(this->contentWidth, contentWidth);
}

void GlobalSetting::setContentHeight(double contentHeight)
{
    update(this->contentHeight, contentHeight);
}

void GlobalSetting::setContentX(double contentX)
{
    update(this->contentX, contentX);
}

void GlobalSetting::setContentY(double contentY)
{
    update(this->contentY, contentY);
}

void GlobalSetting::setPageType(QString pageType)
{
    // Stores the name alone; the widths and heights stay as they are.
    update(this->pageType, pageType);
}

void GlobalSetting::setHorizontal(QString horizontal)
{
    update(this->horizontal, horizontal);
}

void GlobalSetting::setParaIndent(double paraIndent)
{
    update(this->paraIndent, paraIndent);
}

void GlobalSetting::setFirstIndent(double firstIndent)
{
    update(this->firstIndent, firstIndent);
}

void GlobalSetting::setSpaceBefore(double spaceBefore)
{
    update(this->spaceBefore, spaceBefore);
}

void GlobalSetting::setSpaceAfter(double spaceAfter)
{
    update(this->spaceAfter, spaceAfter);
}

void GlobalSetting::setLineHeight(QString lineHeight)
{
    update(this->lineHeight, lineHeight);
}

void GlobalSetting::setLineHeightValue(double lineHeightValue)
{
    update(this->lineHeightValue, lineHeightValue);
}
