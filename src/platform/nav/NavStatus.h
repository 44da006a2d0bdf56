#pragma once
// Outcome of a navigation operation that can fail on bad input: fine, or why not.
#include <string>

namespace tb {

struct NavStatus {
    std::string error;  // empty when the operation worked

    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
    static NavStatus success() { return {}; }
    static NavStatus failure(std::string why) {
        return {why.empty() ? std::string("failed") : std::move(why)};
    }
};

}  // namespace tb
