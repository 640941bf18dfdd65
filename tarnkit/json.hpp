// The kit's own JSON text: a writer with one fixed layout and a strict reader,
// both of which also know the bare words NaN, Infinity and -Infinity.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace tarnkit::json {

// The text line break of the system the kit runs on.
#ifdef _WIN32
inline constexpr std::string_view LINE_BREAK = "\r\n";
#else
inline constexpr std::string_view LINE_BREAK = "\n";
#endif

// How deeply arrays and objects may nest, in both directions.
inline constexpr std::size_t MAX_DEPTH = 512;

// `value` as pure-ASCII JSON text: two spaces of indentation per level, one
// member or element per line, no line break at the end. Throws InputError for
// a value that has no JSON form (a string or key that is not UTF-8, binary
// data, nesting deeper than MAX_DEPTH), and for one that read() would refuse
// for the memory it takes, so that whatever is written reads back.
std::string write(const nlohmann::ordered_json& value);

// The one JSON value that `text` holds, with white space around it and nothing
// else. Strict UTF-8; NaN, Infinity and -Infinity read as numbers; a repeated
// key keeps its first place and takes its last value; an integer beyond 64 bits
// reads as the nearest double. Throws InputError for anything else, and for a
// text whose values would take more than 16 times its size in memory (as a
// text packed with tiny values does, never a file of settings or lists); the
// values built until then are given back without taking more memory, so
// running out of it while reading throws std::bad_alloc, never ends the program.
nlohmann::ordered_json read(std::string_view text);

}  // namespace tarnkit::json
