/*
 * Moves keys from the script to the machine in order, stopping at the first that is not yet due or
 * that finds the machine full.
 */
#include "script_feeder.h"

namespace pc {

bool ScriptFeeder::deliver_due(KeyPort& keys, std::uint64_t now_ms) {
    bool any = false;
    held_back_ = false;
    for (; !reader_.done() && reader_.key().at_ms <= now_ms; reader_.next()) {
        // Tested only with a due key in hand; once it holds, next_at() gives a time already
        // reached.
        if (keys.keys_waiting() >= kMostKeysWaiting) {
            held_back_ = true;
            break;
        }
        const ScriptedKey& k = reader_.key();
        if (k.is_break) keys.press_break();
        else keys.push_key(k.key);
        last_delivered_at_ = k.at_ms;
        any = true;
    }
    return any;
}

std::optional<std::uint64_t> ScriptFeeder::next_at() const {
    if (exhausted()) return std::nullopt;
    return reader_.key().at_ms;
}

std::optional<std::uint64_t> ScriptFeeder::last_delivered_at() const { return last_delivered_at_; }

}  // namespace pc
