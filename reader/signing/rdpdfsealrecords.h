#ifndef RDPDFSEALRECORDS_H
#define RDPDFSEALRECORDS_H

class CT_SealData;
class RdPkiDelegate;
struct pdf_info_s;
struct pdf_sig_widget_info_s;

// Seal records (CT_SealData, kind 1) made from the verification records of a PDF file. The records
// made here are the caller's (the tab, through its page holders).
class RdPdfSealRecords
{
public:
    RdPdfSealRecords() = delete;

    // Adds to holder a record for every signature of info that lies on page, in list order, with
    // its certification, long-term validation and timestamp. Fields without a signature value get
    // no record.
    static void addPageRecords(RdPkiDelegate* holder, const pdf_info_s* info, int page);
    // The record of the newest signature (the last of the list) after a signing, placed on page; null
    // for an empty list or an empty last field.
    static CT_SealData* newestRecord(const pdf_info_s* info, int page);
    // A new record with what every signature has: name, rectangle, changes, certificate status,
    // algorithm, signer chain and signing time; the caller's.
    static CT_SealData* baseRecord(const pdf_sig_widget_info_s& sig);

private:
    static CT_SealData* pageRecord(const pdf_sig_widget_info_s& sig);
};

#endif
