#ifndef CONVERTEDOUTPUT_H
#define CONVERTEDOUTPUT_H

// A CERTIFICATE writer's array on its way to a caller buffer of the C interface; wiped and
// released with the holder, since it may hold key bytes.
struct ConvertedOutput
{
    char *data = nullptr;
    int length = 0;

    ConvertedOutput() = default;
    ConvertedOutput(const ConvertedOutput &) = delete;
    ConvertedOutput &operator=(const ConvertedOutput &) = delete;
    ~ConvertedOutput();

    // The lenient output rule: copy only when everything fits; the full length is always returned.
    void copyTo(unsigned char *out, int *outLen) const;

    // The CERTIFICATE format of an output format selector: 2 DER, anything else PEM.
    static int formatOf(int selector);
};

#endif
