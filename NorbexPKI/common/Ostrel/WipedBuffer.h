#ifndef WIPEDBUFFER_H
#define WIPEDBUFFER_H

#include <cstddef>
#include <memory>

// A fixed-capacity byte buffer for key material, wiped when released. It never reallocates, so
// no unwiped copy is left behind.
class WipedBuffer
{
public:
    explicit WipedBuffer(std::size_t capacity);
    WipedBuffer(const void *data, std::size_t size);
    ~WipedBuffer();
    WipedBuffer(const WipedBuffer &) = delete;
    WipedBuffer &operator=(const WipedBuffer &) = delete;

    unsigned char *data() { return m_data.get(); }
    const unsigned char *data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_capacity; }
    // Marks how much of the capacity holds data.
    void setSize(std::size_t size);

private:
    std::unique_ptr<unsigned char[]> m_data;
    std::size_t m_capacity;
    std::size_t m_size;
};

#endif
