// Seal signature values ("SignedValue.dat"): decoding, and the check against the Signature.xml beside it.
#include "CT_SealData.h"
#include "SealCodec.h"
#include "SealDo.h"
#include "TestSealSigner.h"
#include "TestSignedValue.h"
#include "fuzzsupport.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
        const QByteArray signedFile = TestSignedValueParts::defaultSignatureXml();
    // Written once, since runs replace only SignedValue.dat, which lands beside it in the same
    // scratch folder.
    FuzzSupport::writeScratch(QStringLiteral("Signature.xml"), reinterpret_cast<const uint8_t *>(signedFile.constData()),
                              size_t(signedFile.size()));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SESSignature *signature = nullptr;
    // Only a successful decode hands over a signature that has to be freed here.
    if (SealDo::DecodeSignData(data, size, &signature))
        SealCodec::freeSignature(signature);
    const QString path = FuzzSupport::writeScratch(QStringLiteral("SignedValue.dat"), data, size);
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo::GetSignDataWFilePath(path, &record);
    // A reading can leave a picture file behind; removing it keeps long runs from filling the
    // disk.
    if (!record.picPath.isEmpty())
        QFile::remove(record.picPath);
    return 0;
}
