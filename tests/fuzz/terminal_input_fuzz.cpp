// What the terminal sends, on any bytes: the answers to the start's queries
// and the key decoder that reads everything after them.
//
// The reply parser never stops short: every byte is either in an answer or
// kept as typed, in order, and the answers are complete exactly when the
// device attributes came. The key decoder, fed byte by byte, always ends
// (after its timeout) with nothing pending, and an answer that arrives
// late, between two keys, changes none of the keys around it and is no key
// itself: the answers that pace the pictures come out as one answer in its
// place, the others as nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "terminal_keys.h"
#include "terminal_query.h"

namespace {

// Answers real terminals give to the queries, and whether the decoder hands
// it on as an answer (the status report and the device attributes, which
// pace the pictures) or drops it (the rest come too late to mean anything).
struct Answer {
    std::string_view bytes;
    bool paces;
};
constexpr Answer kAnswers[] = {
    {"\x1b_Gi=31;OK\x1b\\", false},
    {"\x1b_Gi=31;EINVAL:bad\x1b\\", false},
    {"\x1b[?2;0;1000;1000S", false},
    {"\x1b[6;20;10t", false},
    {"\x1b[?63;1;2;4;6;9;15;16;22;28c", true},
    {"\x1b[?62;c", true},
    {"\x1b[0n", true},
    {"\x1b[3n", true},
};

// Every byte is either typed or in an answer: the typed bytes are the input
// with whole runs left out, in order.
void check_replies(std::string_view bytes) {
    const pc::TerminalReplies r = pc::parse_terminal_replies(bytes);
    FUZZ_REQUIRE(pc::replies_complete(bytes) == r.answered, "complete and answered disagree");
    std::size_t at = 0;
    for (const char c : r.typed) {
        at = bytes.find(c, at);
        FUZZ_REQUIRE(at != std::string_view::npos, "a typed byte %02x that was not sent", unsigned(std::uint8_t(c)));
        ++at;
    }
    FUZZ_REQUIRE(r.sixel_max_width >= 0 && r.sixel_max_height >= 0 && r.cell_width >= 0 && r.cell_height >= 0,
                 "a negative size");
}

std::vector<pc::TermInput> decode(pc::TerminalKeyDecoder& d, std::string_view bytes) {
    std::vector<pc::TermInput> out;
    for (const char c : bytes) d.feed(static_cast<std::uint8_t>(c), out);
    return out;
}

// Keys, then a late answer, then more keys: the keys of each part alone,
// where the first part ends between keys, with the answer's one answer
// between them if it is one that paces the pictures.
void check_late_answer(std::string_view bytes) {
    if (bytes.size() < 2) return;
    const Answer& answer = kAnswers[std::uint8_t(bytes[0]) % std::size(kAnswers)];
    const std::size_t split = 1 + std::uint8_t(bytes[1]) % (bytes.size() - 1);
    const std::string_view before = bytes.substr(2, split > 2 ? split - 2 : 0), after = bytes.substr(std::max<std::size_t>(split, 2));

    pc::TerminalKeyDecoder first;
    std::vector<pc::TermInput> expected = decode(first, before);
    if (first.pending()) return;  // the answer would come inside a key's bytes
    if (answer.paces) {
        pc::TermInput answered;
        answered.is_answer = true;
        expected.push_back(answered);
    }
    pc::TerminalKeyDecoder rest;
    std::vector<pc::TermInput> tail = decode(rest, after);
    rest.timeout(tail);
    expected.insert(expected.end(), tail.begin(), tail.end());

    pc::TerminalKeyDecoder whole;
    std::vector<pc::TermInput> got = decode(whole, std::string(before) + std::string(answer.bytes) + std::string(after));
    whole.timeout(got);
    FUZZ_REQUIRE(!whole.pending(), "pending after the timeout");
    FUZZ_REQUIRE(got == expected, "a late answer made %zu keys of %zu", got.size(), expected.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check_replies(bytes);
    check_late_answer(bytes);
    return 0;
}
