#ifndef TBUFFER_H
#define TBUFFER_H

#include <cstddef>

namespace TCommon {

// The Base64 alphabet (RFC 4648, "+" and "/"), zero-terminated.
extern const char data_bin2ascii[65];
// 6-bit values by a character's low 7 bits: 0x00 for "=", 0xE0 tab and blank, 0xF0 LF, 0xF1 CR,
// 0xF2 "-", 0xFF for anything else.
extern const unsigned char data_ascii2bin[128];

// Writes the Base64 text of count bytes and a terminating zero; returns the characters written.
long Base64EncodeBlock(unsigned char *out, const unsigned char *in, long count);
// Decodes count characters into 3 bytes per group of 4; returns the bytes decoded or -1.
long Base64DecodeBlock(unsigned char *out, const unsigned char *in, long count);

// The seal engine's growable byte buffer, on the C heap, with Base64 and hex forms of its content.
class TBuffer
{
public:
    TBuffer();
    explicit TBuffer(size_t size);
    TBuffer(const unsigned char *bytes, size_t count);
    TBuffer(const TBuffer &other);
    virtual ~TBuffer();

    size_t GetLength() const;
    unsigned char *GetData() const;
    operator unsigned char *() const;

    bool Append(const unsigned char *bytes, size_t count);
    bool Append(const TBuffer &other);
    bool Append(unsigned char byte);
    TBuffer &operator+=(const TBuffer &other);
    TBuffer &operator+=(unsigned char byte);

    void SetAt(size_t index, unsigned char byte);
    unsigned char GetAt(size_t index) const;
    unsigned char operator[](size_t index) const;
    bool operator==(const TBuffer &other) const;
    TBuffer operator+(const TBuffer &other) const;
    TBuffer &operator=(const TBuffer &other);
    TBuffer &operator=(unsigned char byte);

    void Assign(const unsigned char *bytes, size_t count);
    // Takes ownership of bytes from the C heap.
    void Attach(unsigned char *bytes, size_t count);
    // Hands the content to the caller, who releases it with free().
    unsigned char *Detach(size_t *count = nullptr);
    void Trans(TBuffer &other);
    void Empty();
    void ResetCache();

    // The texts stay valid until the next encode, Empty, ResetCache or destruction.
    const char *HexEncode();
    const char *Base64Encode();
    bool HexDecode(const wchar_t *text);
    bool Base64Decode(const wchar_t *text);

private:
    size_t ownOffset(const unsigned char *bytes) const;
    bool reserve(size_t needed);
    void setCache(char *text);

    unsigned char *buffer;
    size_t length;
    size_t capacity;
    char *cache;
};

} // namespace TCommon

#endif
