/*
 * Writes kept text to a stream; a short write sets a flag that later writes leave set, and
 * finish() reports it.
 */
#include "apps/ip/output.hpp"

namespace tarnwick_ip {

Output::Output(std::FILE* stream) : _stream(stream) {
    text.reserve(PIECE_BYTES + LINE_ROOM);
}

void Output::_write() {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), _stream) != text.size())
        _failed = true;
    text.clear();
}

void Output::put(std::string_view lines) {
    // The kept text goes first, or the order would change.
    _write();
    if (!lines.empty() && std::fwrite(lines.data(), 1, lines.size(), _stream) != lines.size())
        _failed = true;
}

bool Output::finish() {
    _write();
    if (std::fflush(_stream) != 0) _failed = true;
    return !_failed;
}

}  // namespace tarnwick_ip
