/*
 * Implements a byte buffer on the C heap together with the Base64 and hex conversions it offers.
 * Content enters by copying, by taking over a block, or by decoding text into a new block that is
 * attached only once the whole text has proved valid. Copies that need more room go through
 * reserve, which may move the storage, so a source inside the buffer is remembered as an offset.
 * The encoders build a separate text that the buffer owns until it is replaced or reset. Blocks
 * must come from malloc and its relatives, because they are released with free and grown with
 * realloc.
 */
#include "TBuffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>

namespace TCommon {

const char data_bin2ascii[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

const unsigned char data_ascii2bin[128] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0, 0xF0, 0xFF, 0xFF, 0xF1, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xE0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3E, 0xFF, 0xF2, 0xFF, 0x3F,
    0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF,
    0xFF, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
    0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
};

namespace {

const unsigned char kBlank = 0xE0;
// The marks 0xE0, 0xF0, 0xF1 and 0xF2 all become 0xF3 when combined with 0x13, while 0xFF stays
// 0xFF and a 6-bit value stays below 0x40. One comparison thus recognises blanks, tabs, line ends
// and "-".
const unsigned char kTrailingSpace = 0xF3;
// This bit is set in each mark of the table and clear in the 6-bit values.
const unsigned char kNotBase64 = 0x80;

unsigned char base64Value(unsigned char c)
{
    return data_ascii2bin[c & 0x7F];
}

int hexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Base64 texts are ASCII; anything else cannot be Base64, so it is refused instead of narrowed.
unsigned char *narrowAscii(const wchar_t *text, size_t count)
{
    unsigned char *narrow = static_cast<unsigned char *>(calloc(count + 1, 1));
    if (!narrow)
        return nullptr;
    for (size_t i = 0; i < count; ++i) {
        // wchar_t is signed on some platforms, hence the test for negative values.
        if (text[i] < 0 || text[i] > 0x7F) {
            free(narrow);
            return nullptr;
        }
        narrow[i] = static_cast<unsigned char>(text[i]);
    }
    return narrow;
}

// malloc that never asks for zero bytes, so a null result always means failure.
unsigned char *allocBytes(size_t count)
{
    return static_cast<unsigned char *>(malloc(count ? count : 1));
}

} // namespace

// The caller provides 4 characters per started group of 3 bytes plus one for the zero. The single
// byte 0x4D gives the values 19 and 16 and two pads, "TQ==", and returns 4.
long Base64EncodeBlock(unsigned char *out, const unsigned char *in, long count)
{
    long written = 0;
    for (long i = 0; i < count; i += 3) {
        const long left = count - i;
        const unsigned b0 = in[i];
        // Bytes missing from the last group count as zero bits, and the input is not read past its
        // end.
        const unsigned b1 = left > 1 ? in[i + 1] : 0;
        const unsigned b2 = left > 2 ? in[i + 2] : 0;
        out[written] = data_bin2ascii[b0 >> 2];
        out[written + 1] = data_bin2ascii[((b0 & 3) << 4) | (b1 >> 4)];
        out[written + 2] = left > 1 ? data_bin2ascii[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        out[written + 3] = left > 2 ? data_bin2ascii[b2 & 63] : '=';
        written += 4;
    }
    out[written] = 0;
    return written;
}

// The caller provides 3 bytes of output per group of 4 characters, even for a padded group. "TQ=="
// collects the bits 0x4D0000, writes 4D 00 00 and returns 1, because each "=" in the last two
// places takes one byte off the count.
long Base64DecodeBlock(unsigned char *out, const unsigned char *in, long count)
{
    while (count > 0 && base64Value(*in) == kBlank) {
        ++in;
        --count;
    }
    // Stopping at 3 characters keeps the index inside the text; what is left then fails the test
    // for whole groups.
    while (count > 3 && (base64Value(in[count - 1]) | 0x13) == kTrailingSpace)
        --count;
    if (count % 4 != 0)
        return -1;

    long decoded = 0;
    for (long i = 0; i < count; i += 4) {
        unsigned long bits = 0;
        for (int j = 0; j < 4; ++j) {
            const unsigned char v = base64Value(in[i + j]);
            // Only the ends are trimmed, so a blank or line break in the middle is refused here.
            // Some output may already be written by then.
            if (v & kNotBase64)
                return -1;
            bits = (bits << 6) | v;
        }
        *out++ = static_cast<unsigned char>(bits >> 16);
        *out++ = static_cast<unsigned char>(bits >> 8);
        *out++ = static_cast<unsigned char>(bits);
        decoded += 3 - ((in[i + 2] & 0x7F) == '=') - ((in[i + 3] & 0x7F) == '=');
    }
    return decoded;
}

TBuffer::TBuffer()
    : buffer(nullptr), length(0), capacity(0), cache(nullptr)
{
}

TBuffer::TBuffer(size_t size)
    : TBuffer()
{
    // The size only reserves room: the length stays 0, and a failed allocation leaves an ordinary
    // empty buffer.
    if (size > 0 && (buffer = static_cast<unsigned char *>(malloc(size))))
        capacity = size;
}

TBuffer::TBuffer(const unsigned char *bytes, size_t count)
    : TBuffer()
{
    Assign(bytes, count);
}

TBuffer::TBuffer(const TBuffer &other)
    : TBuffer()
{
    Assign(other.buffer, other.length);
}

TBuffer::~TBuffer()
{
    Empty();
}

size_t TBuffer::GetLength() const
{
    return length;
}

unsigned char *TBuffer::GetData() const
{
    return buffer;
}

TBuffer::operator unsigned char *() const
{
    return buffer;
}

// Where bytes lie inside this buffer's storage (which growing moves), or SIZE_MAX when they do not.
size_t TBuffer::ownOffset(const unsigned char *bytes) const
{
    // The addresses are compared as integers because ordering pointers into unrelated blocks is
    // not defined by the language.
    const uintptr_t from = reinterpret_cast<uintptr_t>(bytes);
    const uintptr_t start = reinterpret_cast<uintptr_t>(buffer);
    if (!buffer || from < start || from - start >= capacity)
        return std::numeric_limits<size_t>::max();
    return from - start;
}

bool TBuffer::reserve(size_t needed)
{
    if (needed <= capacity)
        return true;
    // realloc leaves the old block alone when it fails, so buffer is replaced only after success.
    // A null buffer makes it act like malloc.
    unsigned char *grown = static_cast<unsigned char *>(realloc(buffer, needed));
    if (!grown)
        return false;
    buffer = grown;
    capacity = needed;
    return true;
}

bool TBuffer::Append(const unsigned char *bytes, size_t count)
{
    // The last test keeps length + count from wrapping around to a small number.
    if (!bytes || count == 0 || count > std::numeric_limits<size_t>::max() - length)
        return false;
    // The offset has to be taken before reserve, which may free the block that bytes points into.
    const size_t offset = ownOffset(bytes);
    if (!reserve(length + count))
        return false;
    // An offset below capacity means the source was our own storage. Appending a 4-byte buffer to
    // itself gives offset 0, grows to 8 and copies bytes 0 to 3 to positions 4 to 7.
    memmove(buffer + length, offset < capacity ? buffer + offset : bytes, count);
    length += count;
    return true;
}

bool TBuffer::Append(const TBuffer &other)
{
    return Append(other.buffer, other.length);
}

bool TBuffer::Append(unsigned char byte)
{
    return Append(&byte, 1);
}

TBuffer &TBuffer::operator+=(const TBuffer &other)
{
    Append(other);
    return *this;
}

TBuffer &TBuffer::operator+=(unsigned char byte)
{
    Append(byte);
    return *this;
}

void TBuffer::SetAt(size_t index, unsigned char byte)
{
    if (index < length)
        buffer[index] = byte;
}

unsigned char TBuffer::GetAt(size_t index) const
{
    // An index past the end reads as 0, which a caller cannot tell from a stored zero byte.
    return index < length ? buffer[index] : 0;
}

unsigned char TBuffer::operator[](size_t index) const
{
    return GetAt(index);
}

bool TBuffer::operator==(const TBuffer &other) const
{
    // Empty buffers may have null storage, which memcmp must not be given.
    return length == other.length && (length == 0 || memcmp(buffer, other.buffer, length) == 0);
}

TBuffer TBuffer::operator+(const TBuffer &other) const
{
    TBuffer sum(*this);
    sum.Append(other);
    return sum;
}

TBuffer &TBuffer::operator=(const TBuffer &other)
{
    // Self-assignment works because Assign finds its own storage at offset 0 and moves the bytes
    // onto themselves.
    Assign(other.buffer, other.length);
    return *this;
}

TBuffer &TBuffer::operator=(unsigned char byte)
{
    Assign(&byte, 1);
    return *this;
}

void TBuffer::Assign(const unsigned char *bytes, size_t count)
{
    if (!bytes || count == 0) {
        Empty();
        return;
    }
    const size_t offset = ownOffset(bytes);
    if (!reserve(count))
        return;
    // memmove is needed as source and target may overlap when part of the buffer is assigned to
    // itself.
    memmove(buffer, offset < capacity ? buffer + offset : bytes, count);
    length = count;
}

void TBuffer::Attach(unsigned char *bytes, size_t count)
{
    // Attaching the block already held must not free it.
    if (bytes != buffer)
        free(buffer);
    ResetCache();
    buffer = bytes;
    length = capacity = bytes ? count : 0;
}

unsigned char *TBuffer::Detach(size_t *count)
{
    unsigned char *bytes = buffer;
    if (count)
        *count = length;
    // Clearing the pointer hands over ownership: the destructor has nothing left to free, and a
    // later Append starts a new block.
    buffer = nullptr;
    length = capacity = 0;
    return bytes;
}

void TBuffer::Trans(TBuffer &other)
{
    // Without this test the closing Empty would free the content that had just been moved.
    if (&other == this)
        return;
    // Detach reports only the length and Attach takes that as the capacity, so the spare room is
    // saved here and restored afterwards.
    const size_t otherCapacity = other.capacity;
    size_t count = 0;
    unsigned char *bytes = other.Detach(&count);
    Attach(bytes, count);
    if (bytes)
        capacity = otherCapacity;
    // The storage is already gone from other; this releases its cached text.
    other.Empty();
}

void TBuffer::Empty()
{
    free(buffer);
    buffer = nullptr;
    length = capacity = 0;
    ResetCache();
}

void TBuffer::ResetCache()
{
    free(cache);
    cache = nullptr;
}

void TBuffer::setCache(char *text)
{
    // The buffer takes ownership of text, which must come from the C heap.
    ResetCache();
    cache = text;
}

const char *TBuffer::HexEncode()
{
    static const char digits[] = "0123456789abcdef";
    // The bound keeps 2 * length + 1 from overflowing. Without content there is no text, and the
    // former one is released too.
    if (length == 0 || length > (std::numeric_limits<size_t>::max() - 1) / 2) {
        ResetCache();
        return nullptr;
    }
    char *text = static_cast<char *>(malloc(2 * length + 1));
    if (!text) {
        ResetCache();
        return nullptr;
    }
    for (size_t i = 0; i < length; ++i) {
        text[2 * i] = digits[buffer[i] >> 4];
        text[2 * i + 1] = digits[buffer[i] & 15];
    }
    text[2 * length] = 0;
    setCache(text);
    return cache;
}

const char *TBuffer::Base64Encode()
{
    // Base64EncodeBlock counts in long; 4 characters per started group of 3 and a zero.
    const size_t limit = static_cast<size_t>(std::numeric_limits<long>::max() / 4 * 3);
    if (length == 0 || length > limit) {
        ResetCache();
        return nullptr;
    }
    // Whole groups need only the zero, a started group needs 4 more: 3 bytes take 5 characters of
    // room, 4 bytes take 4 + 5 = 9.
    const size_t size = 4 * (length / 3) + (length % 3 == 0 ? 1 : 5);
    char *text = static_cast<char *>(malloc(size));
    if (!text) {
        ResetCache();
        return nullptr;
    }
    Base64EncodeBlock(reinterpret_cast<unsigned char *>(text), buffer, static_cast<long>(length));
    setCache(text);
    return cache;
}

bool TBuffer::HexDecode(const wchar_t *text)
{
    if (!text)
        return false;
    const size_t count = wcslen(text);
    if (count % 2 != 0)
        return false;
    // An empty text is valid hex for no bytes, whereas Base64Decode refuses one.
    if (count == 0) {
        Empty();
        return true;
    }
    unsigned char *bytes = allocBytes(count / 2);
    if (!bytes)
        return false;
    for (size_t i = 0; i < count; i += 2) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            free(bytes);
            return false;
        }
        // The digits "4d" give 4 << 4 | 13 = 0x4D.
        bytes[i / 2] = static_cast<unsigned char>(high << 4 | low);
    }
    Attach(bytes, count / 2);
    return true;
}

bool TBuffer::Base64Decode(const wchar_t *text)
{
    if (!text || !*text)
        return false;
    const size_t count = wcslen(text);
    if (count > static_cast<size_t>(std::numeric_limits<long>::max()))
        return false;
    unsigned char *narrow = narrowAscii(text, count);
    if (!narrow)
        return false;
    // Pads take room as well, since the decoder writes 3 bytes for each group: 8 characters need 6
    // bytes whatever they decode to.
    unsigned char *bytes = allocBytes(count / 4 * 3 + count % 4 * 3 / 4);
    // A failed allocation shares the path of an invalid text, so the present content stays as it
    // was.
    const long decoded = bytes ? Base64DecodeBlock(bytes, narrow, static_cast<long>(count)) : -1;
    free(narrow);
    if (decoded < 0) {
        free(bytes);
        return false;
    }
    Attach(bytes, static_cast<size_t>(decoded));
    return true;
}

} // namespace TCommon
