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

// The bytes that write() takes for a string value of `text`, its quotes
// included, without writing it. Throws InputError as write() does for a text
// that is not UTF-8.
std::size_t written_size(std::string_view text);

// The layout of write(), a piece at a time, for a document too large to
// build as one value: its bytes are those write() gives for the whole. Opens
// and closes arrays and objects; inside an object, each member starts with
// key(). Checks neither the text's UTF-8 beyond what write() checks of each
// string, nor the memory a reader would need.
class Writer {
  public:
    explicit Writer(std::string& out) : _out(out) {}

    void open_object() { _open('{'); }
    void open_array() { _open('['); }
    void close();
    void key(std::string_view name);
    void value(std::string_view text);
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(bool yes);
    void value(long long n);
    void value(int n) { value(static_cast<long long>(n)); }
    // A whole value at this place, as write() lays it out.
    void value(const nlohmann::ordered_json& v);

    // For the elements of the open array that a caller writes itself, each
    // a value that needs no escaping: what starts each element (after the
    // comma that comes between two), and the note that the array has some.
    std::string element_start() const;
    void elements_written() { _filled[_depth - 1] = true; }

  private:
    static constexpr std::size_t _MOST_DEPTH = 16;
    void _open(char bracket);
    // Before a value: the comma and line break of an element.
    void _place();

    std::string& _out;
    std::size_t _depth = 0;
    bool _keyed = false;             // a key was written; its value comes next
    bool _filled[_MOST_DEPTH] = {};  // whether the open array or object at each depth has an item
    char _open_brackets[_MOST_DEPTH] = {};
};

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
