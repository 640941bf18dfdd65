// The one failure the kit's readers throw for bad input, and the helpers that
// word a refusal quoting the text that was read.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tarnkit {

// Bad input. The message is finished, plain English, ready to show unchanged.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// User text fit to quote in a message: at most 40 characters, then "…"; control,
// zero-width and bidirectional formatting characters shown as escapes such as
// "\u202e" (one character each), so that a quoted text can neither hide
// characters nor reorder the message; invalid UTF-8 as U+FFFD.
std::string excerpt(std::string_view text);
// User text fit to print whole, as excerpt() shows it but not cut: for the
// names, notes and file names that a program writes to a terminal.
std::string shown(std::string_view text);
// Whether `text` is printable ASCII alone, which shown() leaves as it is.
bool is_plain(std::string_view text);

// Throws InputError with `message`, finished as every refusal is: with a
// full stop at the end, unless it ends with one or with a question mark.
[[noreturn]] void refuse(const std::string& message);
// Throws InputError with `message` followed by " (in TEXT)" and the full
// stop, TEXT being the excerpt of `input`, the text that was being read.
[[noreturn]] void refuse(const std::string& message, std::string_view input);

}  // namespace tarnkit
