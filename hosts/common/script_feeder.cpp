/*
 * Steps through the script with one index that only moves forward, so keys go out in script order,
 * none twice.
 */
#include "script_feeder.h"

namespace pc {

bool ScriptFeeder::deliver_due(KeyPort& keys, std::uint64_t now_ms) {
    bool any = false;
    // Stops at the first key still ahead: with keys at 5, 20 and 30, a call at 20 pushes two.
    while (next_ < script_.keys.size() && script_.keys[next_].at_ms <= now_ms) {
        const ScriptedKey& k = script_.keys[next_++];
        if (k.is_break) keys.press_break();
        else keys.push_key(k.key);
        any = true;
    }
    return any;
}

std::optional<std::uint64_t> ScriptFeeder::next_at() const {
    if (exhausted()) return std::nullopt;
    return script_.keys[next_].at_ms;
}

std::optional<std::uint64_t> ScriptFeeder::last_delivered_at() const {
    if (next_ == 0) return std::nullopt;
    return script_.keys[next_ - 1].at_ms;
}

}  // namespace pc
