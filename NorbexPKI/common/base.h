#ifndef BASE_H
#define BASE_H

#include <cstdint>
#include <string>

// Text conversions between the C library's current locale ("Ansi"), wide text ("Unicode", UCS-4)
// and UTF-8. Every conversion reads its input up to the first NUL; a failure gives an empty result.
namespace base {

std::wstring s2ws(std::string text);
std::string ws2s(std::wstring text);
std::wstring AnsiToUnicode(std::string text);
std::string UnicodeToAnsi(std::wstring text);
std::string UnicodeToUtf8(std::wstring text);
std::string AnsiToUtf8(std::string text);
std::wstring Utf8ToUnicode(std::string text);
std::string Utf8ToAnsi(std::string text);

// Decodes length bytes of one- to three-byte UTF-8, one output byte (the code point's low eight
// bits) per character. Returns and stores the character count + 1, or -1 with the count left at 0.
int32_t Utf82Unicode(const char *input, int32_t length, char *output, int32_t *count);
// The byte length (1 to 3) of the sequence at the start of input, 0 when it is invalid.
int32_t OneUtf8ToUnicode(const char *input, char *output);
// Copies the NUL-terminated input and terminates it; returns and stores the bytes copied.
int32_t Unicode2Utf8(const char *input, int32_t length, char *output, int32_t *count);

}

#endif
