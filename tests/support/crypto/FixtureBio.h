#ifndef FIXTUREBIO_H
#define FIXTUREBIO_H

#include "common/Ostrel/OpensslPtr.h"

#include <QByteArray>

// Runs a writer of the crypto library into a memory stream and returns what it wrote, or
// nothing when the writer failed (it answers 1 on success).
template <class Writer>
QByteArray fixtureBytes(Writer write)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || write(bio.get()) != 1)
        return QByteArray();
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

#endif
