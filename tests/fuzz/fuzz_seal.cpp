// Seal files ("Seal.esl"): decoding, and reading a seal file into a record with its picture.
#include "CT_SealData.h"
#include "SealCodec.h"
#include "SealDo.h"
#include "TestSealSigner.h"
#include "fuzzsupport.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SESeal *seal = nullptr;
    if (SealDo::DecodeSealData(data, size, &seal))
        SealCodec::freeSeal(seal);
    const QString path = FuzzSupport::writeScratch(QStringLiteral("Seal.esl"), data, size);
    CT_SealData record = TestSealSigner::blankRecord();
    SealDo::GetSealFilePath(path, &record);
    // Each reading writes a new picture file: gone again, so that long runs fill no disk.
    if (!record.picPath.isEmpty())
        QFile::remove(record.picPath);
    long count = 0;
    SealDo::GetGMSealImgData(path, nullptr, &count);
    return 0;
}
