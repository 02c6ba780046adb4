// Scripted keys (--keys) reach the machine as the program's clock reaches
// the moment each was written for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "host.h"
#include "keyscript.h"

namespace pc {

class ScriptFeeder {
public:
    explicit ScriptFeeder(const KeyScript& script) : script_(script) {}
    // Pushes every key due at or before `now_ms`; true if any was pushed.
    bool deliver_due(KeyPort& keys, std::uint64_t now_ms);
    // Program time of the next key not yet delivered.
    std::optional<std::uint64_t> next_at() const;
    // Program time of the last key delivered.
    std::optional<std::uint64_t> last_delivered_at() const;
    bool exhausted() const { return next_ >= script_.keys.size(); }
    std::size_t undelivered() const { return script_.keys.size() - next_; }

private:
    const KeyScript& script_;
    std::size_t next_ = 0;
};

}  // namespace pc
