/*
 * Opens a PDF through a private copy: the source is copied first, MuPDF then opens only the copy,
 * and a failed step leaves the path empty.
 */
#include "rdpdfopening.h"

#include "rdpdfworkingcopy.h"

RdPdfOpening::~RdPdfOpening()
{
    // MuPDF reads from the copy while the document is open, so the document closes first.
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
    m_document.finishOpening();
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

void RdPdfOpening::handOver(fz_context** ctx, fz_document** doc)
{
    m_document.handOver(ctx, doc);
    // Forgetting the path keeps the destructor from removing the copy the tab still reads.
    m_workingCopy.clear();
}
