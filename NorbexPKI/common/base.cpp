/*
 * Converts text between narrow, wide and UTF-8 strings. The std::string functions are thin layers
 * over convertText, which uses the C library's current locale, so their results can change with
 * setlocale; Utf8ToUnicode first runs Utf82Unicode over its input. The functions on raw buffers
 * share decodeSequence, apart from Unicode2Utf8, which copies bytes.
 */
#include "base.h"

#include <climits>
#include <cstring>
#include <cwchar>

namespace {

// Runs a restartable conversion (mbsrtowcs or wcsrtombs) twice: once for the size, once for the text.
template <typename Out, typename In, typename Convert>
Out convertText(const In &text, Convert convert)
{
    const typename In::value_type *source = text.c_str();
    std::mbstate_t state{};
    const size_t size = convert(nullptr, &source, 0, &state);
    // Size -1 means a character the locale cannot convert; both that and an empty text end here.
    if (size == static_cast<size_t>(-1) || size == 0)
        return Out();
    Out result(size, typename Out::value_type());
    // Both start afresh, so that the second pass sees the same input as the first and yields the
    // same size.
    source = text.c_str();
    state = std::mbstate_t{};
    // The limit leaves no room for a terminator; the string object has its own.
    if (convert(&result[0], &source, size, &state) != size)
        return Out();
    return result;
}

std::wstring narrowToWide(const std::string &text)
{
    return convertText<std::wstring>(text, std::mbsrtowcs);
}

std::string wideToNarrow(const std::wstring &text)
{
    return convertText<std::string>(text, std::wcsrtombs);
}

// The byte length of the one- to three-byte sequence at input, 0 when it is invalid or cut off.
size_t decodeSequence(const unsigned char *input, size_t available, uint32_t *codePoint)
{
    const unsigned char lead = input[0];
    if (lead < 0x80) {
        *codePoint = lead;
        return 1;
    }
    size_t length = 0;
    uint32_t value = 0;
    // The lead byte gives the length and the top bits: E4 BD A0 starts with 4, then 0x13D, then
    // 0x4F60. Continuation bytes (80 to BF) and F0 upwards are refused as a lead.
    if (lead >= 0xC0 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else {
        return 0;
    }
    if (available < length)
        return 0;
    // Checked one by one, so a NUL ends the walk before anything behind it is read.
    for (size_t i = 1; i < length; ++i) {
        if (input[i] < 0x80 || input[i] > 0xBF)
            return 0;
        value = (value << 6) | (input[i] & 0x3Fu);
    }
    *codePoint = value;
    return length;
}

}

namespace base {

std::wstring s2ws(std::string text)
{
    return narrowToWide(text);
}

std::string ws2s(std::wstring text)
{
    return wideToNarrow(text);
}

std::wstring AnsiToUnicode(std::string text)
{
    return narrowToWide(text);
}

std::string UnicodeToAnsi(std::wstring text)
{
    return wideToNarrow(text);
}

std::string UnicodeToUtf8(std::wstring text)
{
    return ws2s(text);
}

std::string AnsiToUtf8(std::string text)
{
    return UnicodeToUtf8(AnsiToUnicode(text));
}

std::wstring Utf8ToUnicode(std::string text)
{
    const size_t length = std::strlen(text.c_str());
    if (length > size_t(INT32_MAX))
        return std::wstring();
    // Each character takes at least one input byte, so length bytes hold the result. The spare
    // zeros end the text for s2ws.
    std::string decoded(length + 1, '\0');
    int32_t count = 0;
    if (Utf82Unicode(text.c_str(), int32_t(length), &decoded[0], &count) < 0)
        return std::wstring();
    return s2ws(decoded);
}

std::string Utf8ToAnsi(std::string text)
{
    return UnicodeToAnsi(Utf8ToUnicode(text));
}

int32_t Utf82Unicode(const char *input, int32_t length, char *output, int32_t *count)
{
    if (count)
        *count = 0;
    // No input counts as zero characters, hence 1, before input is looked at; output is not
    // written.
    if (length <= 0) {
        if (count)
            *count = 1;
        return 1;
    }
    if (!input)
        return -1;
    const auto *bytes = reinterpret_cast<const unsigned char *>(input);
    const size_t total = size_t(length);
    size_t position = 0;
    size_t characters = 0;
    while (position < total) {
        uint32_t codePoint = 0;
        const size_t used = decodeSequence(bytes + position, total - position, &codePoint);
        // Output may already hold the characters before the bad byte.
        if (used == 0)
            return -1;
        if (output)
            output[characters] = char(codePoint & 0xFFu);
        ++characters;
        position += used;
    }
    if (characters >= size_t(INT32_MAX))
        return -1;
    // The count is one more than the characters written; no terminator is stored, so the caller
    // provides one.
    const int32_t result = int32_t(characters + 1);
    if (count)
        *count = result;
    return result;
}

int32_t OneUtf8ToUnicode(const char *input, char *output)
{
    if (!input)
        return 0;
    uint32_t codePoint = 0;
    // Three bytes are claimed whatever the input holds; in a NUL-terminated text the NUL fails the
    // continuation test first.
    const size_t used = decodeSequence(reinterpret_cast<const unsigned char *>(input), 3, &codePoint);
    if (used != 0 && output)
        *output = char(codePoint & 0xFFu);
    return int32_t(used);
}

int32_t Unicode2Utf8(const char *input, int32_t, char *output, int32_t *count)
{
    if (count)
        *count = 0;
    if (!input)
        return 0;
    const size_t size = std::strlen(input);
    if (size > size_t(INT32_MAX))
        return -1;
    if (output) {
        // output needs room for size + 1 bytes.
        std::memcpy(output, input, size);
        output[size] = '\0';
    }
    if (count)
        *count = int32_t(size);
    return int32_t(size);
}

}
