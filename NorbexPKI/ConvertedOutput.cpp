/*
 * Hands a converted certificate or key to the caller's buffer and picks the output format.
 */
#include "ConvertedOutput.h"

#include "common/Ostrel/CertificateOpenssl.h"

#include <cstring>

namespace {

const int selectorDer = 2;

}

ConvertedOutput::~ConvertedOutput()
{
    CERTIFICATE::FreeBuff(data, length);
}

void ConvertedOutput::copyTo(unsigned char *out, int *outLen) const
{
    // With a length of 100, a capacity of 99 copies nothing.
    if (out && *outLen >= length)
        std::memcpy(out, data, std::size_t(length));
    *outLen = length;
}

int ConvertedOutput::formatOf(int selector)
{
    return selector == selectorDer ? CERTIFICATE::FORMAT_DER : CERTIFICATE::FORMAT_PEM;
}
