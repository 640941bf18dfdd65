// Text on its way to a stream: kept in memory and passed on in pieces of a
// mebibyte or more, so that a large table never sits whole in memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace tarnwick_ip {

class Output {
  public:
    explicit Output(std::FILE* stream) : _stream(stream) {}

    std::string text;  // what is not written yet

    Output& operator+=(std::string_view more) {
        text += more;
        return *this;
    }
    Output& operator+=(char c) {
        text += c;
        return *this;
    }

    // Writes the text out once it has grown large.
    void spill() {
        if (text.size() >= _SPILL_BYTES) _write();
    }
    // Writes the rest and flushes; false if any writing failed.
    bool finish();
    // Forgets what is not written yet.
    void drop() { text.clear(); }

  private:
    static constexpr std::size_t _SPILL_BYTES = std::size_t{1} << 20;
    void _write();

    std::FILE* _stream;
    bool _failed = false;
};

}  // namespace tarnwick_ip
