/*
 * Prepares names and text for writing where a terminal may read them. PrintableSequence steps
 * through UTF-8 one character at a time and returns 0 for any byte that starts no printable
 * character. ShellQuoted turns each such byte into an escape inside one $'…' word, and
 * ControlsHidden turns it into '?'. Shown, SafeText and SafeLines apply these only when the stream
 * is a terminal, which IsTerminal asks once per process and keeps.
 */
#include "ShownNames.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace vornalis::batch {

namespace {

bool IsControl(std::uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0);
}

// The length of the UTF-8 sequence at text[at] that encodes a character a
// terminal prints (no control character, no overlong or surrogate form);
// 0 when the byte there starts none.
std::size_t PrintableSequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[at + k]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    std::uint32_t codePoint = 0;
    std::uint32_t least = 0;
    if (lead < 0x80) {
        return IsControl(lead) ? 0 : 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, codePoint = lead & 0x1Fu, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, codePoint = lead & 0x0Fu, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, codePoint = lead & 0x07u, least = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(k) & 0xC0) != 0x80) {
            return 0;
        }
        codePoint = codePoint << 6 | (byte(k) & 0x3Fu);
    }
    // least rejects overlong forms: C0 80 decodes to 0, below 0x80, and is refused like a stray
    // byte, as are values past 0x10FFFF and UTF-16 surrogates.
    const bool valid =
        codePoint >= least && codePoint <= 0x10FFFF && (codePoint < 0xD800 || codePoint > 0xDFFF);
    return valid && !IsControl(codePoint) ? length : 0;
}

// One byte that needs escaping, as $'…' writes it.
std::string Escaped(std::uint8_t byte) {
    switch (byte) {
    case '\a':
        return "\\a";
    case '\b':
        return "\\b";
    case '\t':
        return "\\t";
    case '\n':
        return "\\n";
    case '\v':
        return "\\v";
    case '\f':
        return "\\f";
    case '\r':
        return "\\r";
    default:
        break;
    }
    // Any other byte becomes a backslash and three octal digits, high bits first: 0x1B is 27 =
    // 0*64 + 3*8 + 3, written \033.
    const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)),
                          static_cast<char>('0' + ((byte >> 3) & 7)), static_cast<char>('0' + (byte & 7))};
    return std::string(octal, sizeof octal);
}

bool NeedsQuoting(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = PrintableSequence(text, at);
        if (length == 0) {
            return true;
        }
        at += length;
    }
    return false;
}

} // namespace

std::string ShellQuoted(std::string_view name) {
    // A name with nothing to escape stays unquoted, so spaces alone never bring the $'…' form.
    if (!NeedsQuoting(name)) {
        return std::string(name);
    }
    std::string quoted = "$'";
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t length = PrintableSequence(name, at);
        if (length == 0) {
            quoted += Escaped(static_cast<std::uint8_t>(name[at]));
            ++at;
            continue;
        }
        // Inside $'…' a quote would end the word and a backslash would start an escape, so each
        // gets a backslash of its own.
        if (name[at] == '\'' || name[at] == '\\') {
            quoted += '\\';
        }
        quoted.append(name, at, length);
        at += length;
    }
    return quoted + "'";
}

std::string ControlsHidden(std::string_view text) {
    std::string shown;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = PrintableSequence(text, at);
        if (length == 0) {
            shown += '?';
            ++at;
            continue;
        }
        shown.append(text, at, length);
        at += length;
    }
    return shown;
}

bool IsTerminal(Stream stream) {
    static const bool outputIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    static const bool errorsAreTerminal = ::isatty(STDERR_FILENO) == 1;
    return stream == Stream::output ? outputIsTerminal : errorsAreTerminal;
}

std::string Shown(std::string_view name, Stream stream) {
    return IsTerminal(stream) ? ShellQuoted(name) : std::string(name);
}

std::string SafeText(std::string_view text, Stream stream) {
    return IsTerminal(stream) ? ControlsHidden(text) : std::string(text);
}

std::string SafeLines(std::string_view text, Stream stream) {
    std::string safe;
    for (std::size_t start = 0; start < text.size();) {
        // find gives npos past the last line feed, and min clamps it to the end so the last line
        // is taken whole.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        safe += SafeText(text.substr(start, end - start), stream);
        // A line feed is added back only where the text had one: "a\nb" and "a\n" both come out
        // with just their own line feeds.
        if (end < text.size()) {
            safe += '\n';
        }
        start = end + 1;
    }
    return safe;
}

} // namespace vornalis::batch
