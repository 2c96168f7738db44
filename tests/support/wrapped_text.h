#pragma once
// Text a screen shows is wrapped where a line runs out of room: at a space, which the break takes
// the place of, or inside a word too long for a line. Where the breaks fall depends on everything
// before them (a path, a port, a pid), so a test compares what it means to say with what is shown
// wherever the breaks fall: a break ('\n' or '\r') stands for one space or for nothing.

#include <cstddef>
#include <string>

namespace wrapped_text_detail {

inline bool isBreak(char c) { return c == '\n' || c == '\r'; }

// Whether words match shown from `at` on, wraps ignored; `end` is where the match stops in shown
// when it does (the first such end, or the end of shown when toTheEnd).
inline bool matchFrom(const std::string& shown, size_t at, const std::string& words, size_t word, bool toTheEnd,
                      size_t& end)
{
    for (;;) {
        if (word == words.size() && (!toTheEnd || at == shown.size())) {
            end = at;
            return true;
        }
        if (at == shown.size())
            return false;
        if (isBreak(shown[at])) {
            // A break in place of a space, or inside a word.
            if (word < words.size() && words[word] == ' ' && matchFrom(shown, at + 1, words, word + 1, toTheEnd, end))
                return true;
            at++;
            continue;
        }
        if (word == words.size() || shown[at] != words[word])
            return false;
        at++;
        word++;
    }
}

inline bool matchesAt(const std::string& shown, size_t at, const std::string& words, bool toTheEnd)
{
    size_t end = 0;
    return matchFrom(shown, at, words, 0, toTheEnd, end);
}

} // namespace wrapped_text_detail

// shown is words, its line breaks aside.
inline bool showsExactly(const std::string& shown, const std::string& words)
{
    return wrapped_text_detail::matchesAt(shown, 0, words, true);
}

// shown begins with words, its line breaks aside.
inline bool showsFirst(const std::string& shown, const std::string& words)
{
    return wrapped_text_detail::matchesAt(shown, 0, words, false);
}

// shown ends with words, its line breaks aside.
inline bool showsLast(const std::string& shown, const std::string& words)
{
    for (size_t at = 0; at <= shown.size(); at++)
        if (wrapped_text_detail::matchesAt(shown, at, words, true))
            return true;
    return false;
}

// words appear somewhere in shown, its line breaks aside.
inline bool shows(const std::string& shown, const std::string& words)
{
    for (size_t at = 0; at <= shown.size(); at++)
        if (wrapped_text_detail::matchesAt(shown, at, words, false))
            return true;
    return false;
}
