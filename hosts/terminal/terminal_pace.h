// Pictures paced by the terminal's own answers. A link that buffers (sshd
// reads the pseudo-terminal at once and keeps what the network has not
// taken) hides how far behind the terminal is: the host's output is never
// busy, and every picture would be sent. So after each picture the host
// asks the terminal for its status (DSR, CSI 5 n), which every terminal
// answers as soon as it has read everything before it, and keeps at most as
// many pictures unanswered as about 100 ms of the link's measured rate
// carry (always one): the pictures sent are those the link can take, and
// the animation skips pictures rather than fall behind.
//
// A terminal that answered nothing at the start is not asked; one whose
// answer does not come within 2 s (more where the bytes before it take
// longer at the rate measured) is asked no more. Then the host goes back to
// sending a picture whenever its output has gone out. Within tmux or GNU screen the
// multiplexer answers itself and cannot see the link beyond it.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace pc {

class AnswerPacer {
public:
    using Steady = std::chrono::steady_clock;
    // The query that follows each picture, and how long an answer may take
    // beyond its bytes' time on the link.
    static constexpr const char* kQuery = "\x1b[5n";
    static constexpr std::chrono::milliseconds kAnswerLimit{2000};
    // The link's time that the unanswered pictures may take.
    static constexpr std::chrono::milliseconds kInFlight{100};
    // The rate assumed for a picture's time on the link before one is
    // measured, and the least ever assumed: the slowest link the host is
    // made for (a slower one is taken for a terminal that stopped answering).
    static constexpr double kSlowestRate = 9600.0;  // bytes a second

    // `answers`: the terminal answered the start's queries, in
    // `round_trip`; a terminal that did not is never asked.
    AnswerPacer(bool answers, std::chrono::nanoseconds round_trip);

    // Whether the terminal is asked after each picture.
    bool asking() const { return state_ != State::Off; }
    // A picture of `bytes`, the query included, was queued at `at`.
    void sent(Steady::time_point at, std::size_t bytes);
    // An answer came at `at` (one of the queries, in order).
    void answered(Steady::time_point at);
    // Whether a picture of about `next_bytes` may be queued now; gives up
    // asking where an answer is late.
    bool may_send(Steady::time_point now, std::size_t next_bytes);
    // The queries not answered yet.
    std::size_t unanswered() const { return in_flight_.size(); }
    // When the answers still missing are due at the latest (the end waits
    // that long for them, so that none reaches the shell); now where none is.
    Steady::time_point answers_due(Steady::time_point now) const;
    // The link's rate as measured, bytes a second; 0 before any measure.
    double rate() const { return rate_; }

private:
    enum class State { Pacing, Off };
    struct Picture {
        Steady::time_point sent;
        std::size_t bytes;
    };

    void give_up_if_late(Steady::time_point now);
    std::size_t bytes_in_flight() const;

    State state_;
    std::deque<Picture> in_flight_;
    Steady::time_point last_answer_{};
    // Samples of the link: the shortest round trip lately seen, and bytes
    // against the time the link took for them.
    std::chrono::nanoseconds round_trip_;
    double window_bytes_ = 0, window_seconds_ = 0;
    double rate_ = 0;
};

}  // namespace pc
