// The message of the InputError a call throws, for the core's tests.
#pragma once

#include <functional>
#include <string>

#include "tarnkit/error.hpp"

// The refusal's message, or "(accepted)" when `call` returns.
inline std::string refusal(const std::function<void()>& call) {
    try {
        call();
    } catch (const tarnkit::InputError& e) {
        return e.what();
    }
    return "(accepted)";
}
