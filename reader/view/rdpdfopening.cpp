#include "rdpdfopening.h"

#include "rdpdfsealrecords.h"
#include "rdpdfverification.h"
#include "rdpdfworkingcopy.h"
#include "rdpkidelegate.h"

#include <QImage>

RdPdfOpening::~RdPdfOpening()
{
    m_document.close();
    RdPdfWorkingCopy::remove(m_workingCopy);
}

bool RdPdfOpening::open(const QString& filePath)
{
    m_document.close();
    RdPdfWorkingCopy::remove(m_workingCopy);
    m_workingCopy = RdPdfWorkingCopy::create(filePath);
    if (m_workingCopy.isEmpty()) {
        m_failure = RdPdfFailure::WorkingCopy;
        return false;
    }
    if (!m_document.open(m_workingCopy)) {
        m_failure = m_document.failure();
        RdPdfWorkingCopy::remove(m_workingCopy);
        m_workingCopy.clear();
        return false;
    }
    m_failure = RdPdfFailure::None;
    return true;
}

RdPdfFailure RdPdfOpening::failure() const
{
    return m_failure;
}

QString RdPdfOpening::workingCopy() const
{
    return m_workingCopy;
}

const RdPdfDocument& RdPdfOpening::document() const
{
    return m_document;
}

bool RdPdfOpening::loadPages(const PageSink& sink)
{
    RdPdfVerification verification(m_document.context());
    for (int i = 0; i < m_document.pageCount(); ++i) {
        const QImage image = m_document.renderPage(i, 1.0);
        if (image.isNull()) {
            m_failure = RdPdfFailure::Damaged;
            // The records go with the context they were made in.
            verification.clear();
            m_document.close();
            return false;
        }
        if (i == 0)
            verification.verify(m_workingCopy);
        RdPkiDelegate* holder = new RdPkiDelegate();
        RdPdfSealRecords::addPageRecords(holder, verification.info(), i);
        sink(i, image, holder);
    }
    m_document.finishOpening();
    return true;
}

void RdPdfOpening::handOver(fz_context** ctx, fz_document** doc)
{
    m_document.handOver(ctx, doc);
    m_workingCopy.clear();
}
