/*
 * Allocates zeroed storage one byte larger than the capacity and overwrites all of it on
 * destruction, whatever size says; a larger size is cut to the capacity.
 */
#include "WipedBuffer.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <cstring>

WipedBuffer::WipedBuffer(std::size_t capacity)
    : m_data(new unsigned char[capacity + 1]())
    , m_capacity(capacity)
    , m_size(0)
{
}

WipedBuffer::WipedBuffer(const void *data, std::size_t size)
    : WipedBuffer(size)
{
    if (size > 0)
        std::memcpy(m_data.get(), data, size);
    m_size = size;
}

WipedBuffer::~WipedBuffer()
{
    OPENSSL_cleanse(m_data.get(), m_capacity + 1);
}

void WipedBuffer::setSize(std::size_t size)
{
    m_size = std::min(size, m_capacity);
}
