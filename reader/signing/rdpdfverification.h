#ifndef RDPDFVERIFICATION_H
#define RDPDFVERIFICATION_H

#include <QString>

#include <memory>

struct fz_context;
struct pdf_info_s;

// The verification records of one PDF file, from verifypdf, held until they are converted into
// seal records and released with the context they were made in.
class RdPdfVerification
{
public:
    // ctx must outlive the records (clear, or the destructor, releases them).
    explicit RdPdfVerification(fz_context* ctx);
    ~RdPdfVerification();

    // Verifies the file's signatures into empty records. A failure thrown by the verification
    // leaves them empty, with the diagnostic written: the document stays readable without seals.
    bool verify(const QString& path);
    // Never null; its list is empty before verify and after clear.
    const pdf_info_s* info() const;
    void clear();

private:
    Q_DISABLE_COPY(RdPdfVerification)

    fz_context* m_ctx; // not owned
    std::unique_ptr<pdf_info_s> m_info;
};

#endif
