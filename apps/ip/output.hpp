// Text on its way to a stream: kept in memory and passed on in pieces of a
// mebibyte or more, so that a large table never sits whole in memory.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

#include "tarnkit/report.hpp"

namespace tarnwick_ip {

class Output : public tarnkit::report::Out {
  public:
    // Takes the room for a piece and the line that ends it at once, before
    // any work: writing the answer then takes no more memory for its text.
    explicit Output(std::FILE* stream);

    // Passes the text on once it has grown to a piece.
    void line_done() override {
        if (text.size() >= PIECE_BYTES) _write();
    }
    // Writes the text, then the lines as they are.
    void put(std::string_view lines) override;
    // Writes the rest and flushes; false if any writing failed.
    bool finish();

    static constexpr std::size_t PIECE_BYTES = std::size_t{1} << 20;
    // Room beyond a piece for the line that ends it.
    static constexpr std::size_t LINE_ROOM = std::size_t{64} << 10;

  private:
    void _write();

    std::FILE* _stream;
    bool _failed = false;
};

}  // namespace tarnwick_ip
