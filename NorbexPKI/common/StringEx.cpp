/*
 * Gives narrow and wide strings the same trimming and replacing by keeping the logic in templates
 * that the exported functions call. Everything changes the caller's string in place.
 */
#include "StringEx.h"

namespace {

template <typename S>
void trimLeft(S &text, typename S::value_type c)
{
    text.erase(0, text.find_first_not_of(c));
}

template <typename S>
void trimRight(S &text, typename S::value_type c)
{
    const typename S::size_type last = text.find_last_not_of(c);
    // With nothing but c in the text, last is npos and the whole text goes; otherwise "abxx" with
    // c = 'x' gives last = 1 and erases from 2.
    text.erase(last == S::npos ? 0 : last + 1);
}

template <typename S>
void trimChar(S &text, typename S::value_type c)
{
    trimRight(text, c);
    trimLeft(text, c);
}

template <typename S>
void trimBlanks(S &text)
{
    const typename S::value_type blanks[] = {' ', '\r', '\n', '\t'};
    // Each character gets one pass, so the order shows: "a\n " loses the space, then the line
    // feed, but "a \n" keeps its space, as the space pass came first.
    for (const auto c : blanks) {
        if (text.empty())
            return;
        trimChar(text, c);
    }
}

template <typename S>
S &replaceAll(S &text, const S &find, const S &replacement)
{
    if (find.empty())
        return text;
    typename S::size_type position = text.find(find);
    while (position != S::npos) {
        text.replace(position, find.size(), replacement);
        // Resuming behind the inserted text lets "a" become "aa" without finding its own output
        // for ever.
        position = text.find(find, position + replacement.size());
    }
    return text;
}

}

namespace StringEx {

void TrimA(std::string &text)
{
    trimBlanks(text);
}

void TrimW(std::wstring &text)
{
    trimBlanks(text);
}

void TrimCharA(std::string &text, char c)
{
    trimChar(text, c);
}

void TrimCharW(std::wstring &text, wchar_t c)
{
    trimChar(text, c);
}

void TrimLeftA(std::string &text, char c)
{
    trimLeft(text, c);
}

void TrimLeftW(std::wstring &text, wchar_t c)
{
    trimLeft(text, c);
}

void TrimRightA(std::string &text, char c)
{
    trimRight(text, c);
}

void TrimRightW(std::wstring &text, wchar_t c)
{
    trimRight(text, c);
}

std::string &ReplaceA(std::string &text, const std::string &find, const std::string &replacement)
{
    return replaceAll(text, find, replacement);
}

std::wstring &ReplaceW(std::wstring &text, const std::wstring &find, const std::wstring &replacement)
{
    return replaceAll(text, find, replacement);
}

}
