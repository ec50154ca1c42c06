/*
 * Starts the loader on a file and reacts to its signals: the model and working folder are kept,
 * pages go to the view's scene, and failures are passed on.
 */
#include "ofdviewer.h"

#include "CT_SealData.h"
#include "WorkRoot.h"
#include "pageinfo.h"
#include "rddocscene.h"
#include "rddocview.h"
#include "rdparseofd.h"
#include "rdpkidelegate.h"

OfdViewer::OfdViewer(RdDocView* view, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_loader(new RdParseOfd)
{
    connect(m_loader, &RdParseOfd::sigSendSign, this, &OfdViewer::onSendSign);
    connect(m_loader, &RdParseOfd::sigPageFinish, this, &OfdViewer::onPageFinish);
    connect(m_loader, &RdParseOfd::sigParseFailed, this,
            [this](const QString&, const QString& reason) { emit failed(reason); });
}

OfdViewer::~OfdViewer()
{
    // The loader goes first, so that it no longer works in the folder when that is removed.
    delete m_loader;
    if (!m_tempPath.isEmpty())
        WorkRoot::removePath(m_tempPath);
}

void OfdViewer::open(const QString& path)
{
    m_loader->startParse(path);
}

void OfdViewer::onSendSign(Signatures*, const QString& tempPath, const QSharedPointer<OFD>& model)
{
    m_tempPath = tempPath;
    m_model = model;
}

void OfdViewer::onPageFinish(PageInfo* page, const QList<OfdDrawData*>& list)
{
    m_view->getScene()->addOfdPage(page->pageSize, list);
    // The index counts from 0: index 2 of 3 pages is the last.
    const bool last = page->index + 1 == page->pageCount;
    const int count = page->pageCount;
    // The records are reached through the delegate and the delegate through the page, so they are
    // deleted in that order; count was copied beforehand.
    qDeleteAll(page->pkiDelegate->getCtSealData());
    delete page->pkiDelegate;
    delete page;
    if (last)
        emit loaded(count);
}
