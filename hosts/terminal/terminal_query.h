// What the terminal says of itself: the queries the host sends once at the
// start, in raw mode, and what their answers mean.
//
// Every terminal answers the Primary Device Attributes query (DA1), and
// answers in order: DA1 goes last, so that once its answer is in, every
// answer the terminal will give is in. A 4 among its attributes means sixel
// graphics. The kitty graphics query asks about a one-pixel image that is
// never shown; XTSMGRAPHICS gives the largest sixel picture (asked for
// its current value and its maximum, the larger taken); the cell size
// query (CSI 16 t) gives the character cell in pixels where TIOCGWINSZ does
// not. An answer with a number past 65535, a sign or anything else but
// digits among its numbers says nothing (a size said wrongly), as does a
// cell size with a side of 0. Bytes that are no answer (keys typed
// meanwhile) are kept as typed.
#pragma once

#include <string>
#include <string_view>

namespace pc {

struct TerminalReplies {
    bool answered = false;          // the DA1 answer came
    bool sixel = false;             // DA1 lists attribute 4
    bool kitty = false;             // the kitty graphics query was answered OK
    int sixel_max_width = 0;        // XTSMGRAPHICS, 0 when not said
    int sixel_max_height = 0;
    int cell_width = 0, cell_height = 0;  // CSI 16 t, 0 when not said
    std::string typed;              // every byte that belongs to no answer
};

// The queries, DA1 last; the kitty query only where `kitty_query`.
std::string terminal_queries(bool kitty_query);
// DA1 alone: whether the terminal answers at all (where nothing else needs asking).
std::string device_attributes_query();
// Whether a terminal of this TERM is asked anything: not where TERM is
// unset, dumb or the Linux console, which need no waiting for an answer.
bool terminal_answers(const char* term);
// tmux or GNU screen stands between us and the terminal: TMUX or STY is set
// (a shell within it), or TERM names it (a shell over SSH). Both take an APC
// string for a title (tmux's pane title, screen's hardstatus line), where
// the kitty query stayed after the run, and neither shows kitty images.
bool multiplexer_in_between(const char* term, const char* tmux, const char* sty);
// True once `bytes` hold the DA1 answer.
bool replies_complete(std::string_view bytes);
TerminalReplies parse_terminal_replies(std::string_view bytes);

}  // namespace pc
