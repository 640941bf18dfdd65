// Reading a list for the list commands: a file's bytes as they are, or
// standard input's, within a size bound.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace tarnwick_ip {

inline constexpr std::size_t MOST_LIST_BYTES = std::size_t{256} << 20;

// The bytes of the file `name` (UTF-8), or of standard input for "-". Throws
// tarnkit::InputError for a missing file, a folder, a read failure, or more
// than MOST_LIST_BYTES.
std::string read_list_file(const std::string& name);  // named in messages as shown() shows it

// Where "-" reads from: stdin until a program that runs the commands in its
// own process (the fuzz target) names another stream.
void read_standard_input_from(std::FILE* in);

}  // namespace tarnwick_ip
