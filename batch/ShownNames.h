#pragma once

#include <string>
#include <string_view>

namespace vornalis::batch {

// The streams the program writes names to.
enum class Stream { output, errors };

// A name as the shell would read it back when it holds anything a terminal
// could take for a command: a control character (C0, DEL or C1) or a byte
// that is no part of UTF-8 text. Such a name is written as one $'…' word,
// the style ls uses on a terminal: \n, \t and the other C escapes by letter,
// the rest as three octal digits, a quote or backslash escaped. Any other
// name, Japanese and spaces included, comes back as it is.
std::string ShellQuoted(std::string_view name);

// Text with every control character and stray byte replaced by "?", as
// ls --hide-control-chars shows names: for messages that carry a name
// inside words the program did not write itself.
std::string ControlsHidden(std::string_view text);

// True when the stream is a terminal; asked once.
bool IsTerminal(Stream stream);

// A page, spread or path name as it goes to the stream: ShellQuoted on a
// terminal, as it is elsewhere (a pipe or file gets the name's own bytes).
std::string Shown(std::string_view name, Stream stream = Stream::errors);

// A line of text as it goes to the stream: ControlsHidden on a terminal, as
// it is elsewhere.
std::string SafeText(std::string_view text, Stream stream);

// Lines of text as they go to the stream: SafeText line by line, the line
// feeds kept.
std::string SafeLines(std::string_view text, Stream stream);

} // namespace vornalis::batch
