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
    explicit ScriptFeeder(const KeyScript& script) : script_(script), reader_(script) {}
    // Keys typed ahead that the machine holds at most: a script's keys due
    // beyond these wait in the script (two bytes a key) until the program
    // has taken some, rather than in the machine's buffer (a 16 MB script
    // due at once took 580 MB there).
    static constexpr std::size_t kMostKeysWaiting = 4096;
    // Pushes every key due at or before `now_ms` while the machine holds
    // fewer than kMostKeysWaiting; true if any was pushed.
    bool deliver_due(KeyPort& keys, std::uint64_t now_ms);
    // Keys due were held back by the limit: they come at the next delivery
    // after the program has taken keys, not at a time of their own.
    bool held_back() const { return held_back_; }
    // Program time of the next key not yet delivered.
    std::optional<std::uint64_t> next_at() const;
    // Program time of the last key delivered.
    std::optional<std::uint64_t> last_delivered_at() const;
    bool exhausted() const { return reader_.done(); }
    std::size_t undelivered() const { return script_.size() - reader_.index(); }

private:
    const KeyScript& script_;
    KeyScript::Reader reader_;  // at the next key not yet delivered
    std::optional<std::uint64_t> last_delivered_at_;
    bool held_back_ = false;
};

}  // namespace pc
