/*
 * Points the standard error descriptor itself at a temporary file, so output that bypasses stdio
 * is caught too.
 */
#include "StderrCapture.h"

#include <cstdio>
#include <unistd.h>

StderrCapture::StderrCapture()
{
    if (!m_sink.open())
        return;
    std::fflush(stderr);
    m_saved = dup(STDERR_FILENO);
    if (m_saved >= 0 && dup2(m_sink.handle(), STDERR_FILENO) < 0) {
        close(m_saved);
        m_saved = -1;
    }
}

StderrCapture::~StderrCapture()
{
    finish();
}

QByteArray StderrCapture::finish()
{
    if (m_saved < 0)
        return QByteArray();
    // Text still buffered must reach the file before the descriptor is switched back.
    std::fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    m_saved = -1;
    m_sink.seek(0);
    return m_sink.readAll();
}
