#ifndef SEALPARAMSSCOPE_H
#define SEALPARAMSSCOPE_H

#include "SealDo.h"

// Brackets one seal operation with InitSealParams and UnInitSealParams, however it ends.
class SealParamsScope
{
public:
    explicit SealParamsScope(SealDo &seal) : seal(seal) { seal.InitSealParams(); }
    ~SealParamsScope() { seal.UnInitSealParams(); }

private:
    Q_DISABLE_COPY(SealParamsScope)

    SealDo &seal;
};

#endif
