#include "terminal_pace.h"

#include <algorithm>

namespace pc {
namespace {

// The measure of the link's rate forgets by halves once it holds this much
// of the link's time, so that it follows a link that changes.
constexpr double kRateWindowSeconds = 1.0;

double seconds(std::chrono::nanoseconds d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

AnswerPacer::AnswerPacer(bool answers, std::chrono::nanoseconds round_trip)
    : state_(answers ? State::Pacing : State::Off), round_trip_(round_trip) {}

void AnswerPacer::sent(Steady::time_point at, std::size_t bytes) {
    if (state_ == State::Off) return;
    in_flight_.push_back(Picture{at, bytes});
}

void AnswerPacer::answered(Steady::time_point at) {
    if (in_flight_.empty()) return;  // an answer to a query before the pacer's (the start's, late)
    const Picture p = in_flight_.front();
    in_flight_.pop_front();
    round_trip_ = std::min(round_trip_, std::chrono::nanoseconds(at - p.sent));
    // The picture's time on the link: from when the link was free for it
    // (the answer before, or its sending and a bare round trip) to its answer.
    const Steady::time_point link_free = std::max(last_answer_, p.sent + round_trip_);
    window_bytes_ += static_cast<double>(p.bytes);
    window_seconds_ += std::max(0.0, seconds(at - link_free));
    last_answer_ = at;
    if (window_seconds_ > kRateWindowSeconds) {
        window_bytes_ /= 2;
        window_seconds_ /= 2;
    }
    if (window_seconds_ > 0) rate_ = window_bytes_ / window_seconds_;
}

std::size_t AnswerPacer::bytes_in_flight() const {
    std::size_t n = 0;
    for (const Picture& p : in_flight_) n += p.bytes;
    return n;
}

AnswerPacer::Steady::time_point AnswerPacer::answers_due(Steady::time_point now) const {
    if (in_flight_.empty()) return now;
    // The bytes still on the link at the rate measured (never below the
    // slowest one), from the last sign of it moving.
    const double rate = std::max(rate_, kSlowestRate);
    const auto on_link = std::chrono::duration_cast<Steady::duration>(
        std::chrono::duration<double>(static_cast<double>(bytes_in_flight()) / rate));
    const Steady::time_point moving = std::max(last_answer_, in_flight_.front().sent);
    return moving + kAnswerLimit + on_link;
}

void AnswerPacer::give_up_if_late(Steady::time_point now) {
    if (state_ == State::Pacing && !in_flight_.empty() && now > answers_due(now)) state_ = State::Off;
}

bool AnswerPacer::may_send(Steady::time_point now, std::size_t next_bytes) {
    give_up_if_late(now);
    if (state_ == State::Off || in_flight_.empty()) return true;
    const double budget = rate_ * seconds(kInFlight);
    return static_cast<double>(bytes_in_flight() + next_bytes) <= budget;
}

}  // namespace pc
