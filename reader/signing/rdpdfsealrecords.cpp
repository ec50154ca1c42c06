/*
 * Turns the linked list of signature verification records into CT_SealData objects. baseRecord
 * fills what both uses share; pageRecord adds the page details and replaces algorithm, chain and
 * time where the signature carries a more specific one. Texts are copied, so the records outlive
 * the list they were made from.
 */
#include "rdpdfsealrecords.h"

#include "rdlog.h"
#include "rdpkidelegate.h"

#include "CT_SealData.h"
#include "UnitTool.h"
#include "pdf/pdf-safe.h"

#include <QDateTime>

namespace {

// Kinds of GM signature, whose chain is the seal certificate's.
bool isGmKind(int kind)
{
    return kind == FNK_SIG_GM_SEAL || kind == FNK_SIG_GM_0031;
}

// Heap text of the record, up to its terminator and never past its length.
QByteArray chainText(const char* text, int length)
{
    return text && length > 0 ? QByteArray(text, int(qstrnlen(text, uint(length)))) : QByteArray();
}

// N is the array's size, so a field filled to its last byte without a terminator is read no
// further.
template <size_t N>
QString fixedText(const char (&text)[N])
{
    return QString::fromUtf8(text, int(qstrnlen(text, N)));
}

template <size_t N>
QString algorithmText(const char (&text)[N])
{
    return QString::fromLocal8Bit(text, int(qstrnlen(text, N))).trimmed();
}

// A record without a time (no M) shows none rather than the first second of 1970.
QString timeText(int64_t seconds)
{
    if (seconds == 0)
        return QString();
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// A field without a signature value holds nothing to check: it is no signature, valid or not.
bool isEmptyField(const pdf_sig_widget_info_s& sig)
{
    // Both conditions must hold: an unsigned status with signature bytes present still gets a
    // record.
    return sig.status == FNK_STATUS_UNSIGNED && sig.p7_len <= 0;
}

void writeDiagnostic(const pdf_sig_widget_info_s& sig)
{
    qCDebug(lcPdf) << "--------------sign_cert result:------------" << sig.signer_result;
}

} // namespace

CT_SealData* RdPdfSealRecords::baseRecord(const pdf_sig_widget_info_s& sig)
{
    CT_SealData* record = RdPkiDelegate::newSealData();
    record->x = sig.rect[0];
    record->y = sig.rect[1];
    record->picWidth = UnitTool::toInt(sig.rect[2]);
    record->picHeight = UnitTool::toInt(sig.rect[3]);
    record->sealName = fixedText(sig.field_name);
    // Every status but FNK_STATUS_VALID sets this, whatever the cause.
    record->docChanged = sig.status != FNK_STATUS_VALID;
    record->certStatus = sig.signer_result;
    // Replaces the 2 that newSealData sets; the attribute dialog reads time and algorithm from the
    // record itself for kind 1.
    record->sealKind = 1;
    record->signMethod = algorithmText(sig.sign_alg);
    record->signCert = chainText(sig.signer_chain, sig.signer_chain_len);
    record->signTime = timeText(sig.sign_time);
    record->visible = sig.visible != 0;
    return record;
}

CT_SealData* RdPdfSealRecords::pageRecord(const pdf_sig_widget_info_s& sig)
{
    CT_SealData* record = baseRecord(sig);
    record->certifyMode = sig.certified;
    record->certLevel = sig.ltv;
    record->pageIndex = sig.page;
    writeDiagnostic(sig);
    if (sig.inner)
        record->signMethod = algorithmText(sig.inner->sign_alg);
    if (isGmKind(sig.kind))
        record->signCert = chainText(sig.gm_seal_chain, sig.gm_seal_chain_len);
    // A timestamp's time wins over the signer's own: with sign_time 100 and ts_time 160 the record
    // shows second 160. At 0 or below, the time from baseRecord stays.
    if (sig.ts_time > 0) {
        record->signTime = timeText(sig.ts_time);
        record->hasTimestamp = true;
        record->tsaCert = chainText(sig.tsa_chain, sig.tsa_chain_len);
    }
    return record;
}

void RdPdfSealRecords::addPageRecords(RdPkiDelegate* holder, const pdf_info_s* info, int page)
{
    if (!holder || !info)
        return;
    for (const pdf_sig_widget_info_s* sig = info->sigs; sig; sig = sig->next) {
        if (sig->page == page && !isEmptyField(*sig))
            holder->addCtSealData(pageRecord(*sig));
    }
}

CT_SealData* RdPdfSealRecords::newestRecord(const pdf_info_s* info, int page)
{
    const pdf_sig_widget_info_s* last = info ? info->sigs : nullptr;
    if (!last)
        return nullptr;
    // Only the last field counts: if it is empty the answer is null, even when earlier ones are
    // signed.
    while (last->next)
        last = last->next;
    if (isEmptyField(*last))
        return nullptr;
    CT_SealData* record = baseRecord(*last);
    // The page is the caller's, not sig.page as in pageRecord.
    record->pageIndex = page;
    writeDiagnostic(*last);
    return record;
}
