#ifndef RDPDFLOG_H
#define RDPDFLOG_H

#include <QStringList>

struct fz_context;

// What MuPDF reports on a context, its warnings and errors, which it would otherwise print on the
// terminal: kept while a document opens and written as one log line; outside an opening they are
// debug lines of "fennick.pdf".
class RdPdfLog
{
public:
    RdPdfLog() = default;
    ~RdPdfLog();

    // Keeps the messages of ctx from now on.
    void collect(fz_context* ctx);
    // Writes line and the messages kept as one line (nothing when both are empty), then passes later
    // messages straight to the log; the context no longer refers to this object.
    void finish(const QString& line);

private:
    Q_DISABLE_COPY(RdPdfLog)

    static void keep(void* user, const char* message);

    fz_context* m_ctx = nullptr; // not owned
    QStringList m_messages;
};

#endif
