#ifndef STDERRCAPTURE_H
#define STDERRCAPTURE_H

#include <QByteArray>
#include <QTemporaryFile>

// While it captures, what the process writes to its standard error (the terminal's log lines,
// MuPDF's messages) goes into a file instead; finish gives it back.
class StderrCapture
{
    Q_DISABLE_COPY(StderrCapture)
public:
    StderrCapture();
    ~StderrCapture();

    // Stops capturing and answers what was written.
    QByteArray finish();

private:
    QTemporaryFile m_sink;
    int m_saved = -1;
};

#endif
