#ifndef FILESIZELIMIT_H
#define FILESIZELIMIT_H

#include <QtGlobal>

#include <sys/resource.h>

// While it lives, writes to files of the process beyond the size fail (the signal that would stop
// the process is ignored): a disk that fills up in the middle of a save, also for root.
class FileSizeLimit
{
    Q_DISABLE_COPY(FileSizeLimit)
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
};

#endif
