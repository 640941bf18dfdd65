// The message of the InputError that a call throws, or "(accepted)" when it
// throws none: lets a table of cases compare refusals as plain text.
#pragma once

#include <string>
#include <utility>

#include "tarnkit/error.hpp"

template <class Call>
std::string refusal(Call&& call) {
    try {
        std::forward<Call>(call)();
    } catch (const tarnkit::InputError& e) {
        return e.what();
    }
    return "(accepted)";
}
