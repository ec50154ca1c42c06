#ifndef STRINGEX_H
#define STRINGEX_H

#include <string>

// In-place trimming and replacing on narrow (A) and wide (W) strings.
namespace StringEx {

// Removes trailing then leading runs of space, carriage return, line feed and tab, in that order.
void TrimA(std::string &text);
void TrimW(std::wstring &text);
// Removes the trailing run, then the leading run, of one character.
void TrimCharA(std::string &text, char c);
void TrimCharW(std::wstring &text, wchar_t c);
void TrimLeftA(std::string &text, char c);
void TrimLeftW(std::wstring &text, wchar_t c);
void TrimRightA(std::string &text, char c);
void TrimRightW(std::wstring &text, wchar_t c);
// Replaces every occurrence; the search goes on after the inserted text. An empty search text
// changes nothing.
std::string &ReplaceA(std::string &text, const std::string &find, const std::string &replacement);
std::wstring &ReplaceW(std::wstring &text, const std::wstring &find, const std::wstring &replacement);

}

#endif
