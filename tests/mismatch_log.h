// The compare loop's bookkeeping for the reference tests: counts what was
// checked and what did not match, shows the first few mismatches as
// "operation: operands => got, expected" and fails the test at the end.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <utility>

namespace reference {

// What a mismatch shows, as text.
struct Shown {
    std::string operands, got, expected;
};

class MismatchLog {
public:
    static constexpr long kShownMismatches = 8;

    explicit MismatchLog(std::string operation) : operation_(std::move(operation)) {}
    MismatchLog(const MismatchLog&) = delete;
    MismatchLog& operator=(const MismatchLog&) = delete;

    // `show` returns a Shown; it is called only for a mismatch that is shown.
    template <class T, class Show>
    void check(const T& got, const T& expected, Show show) {
        ++checked_;
        if (got == expected) return;
        if (++mismatched_ <= kShownMismatches) {
            const Shown shown = show();
            ADD_FAILURE() << operation_ << ": " << shown.operands << " => " << shown.got << ", expected "
                          << shown.expected;
        }
    }

    ~MismatchLog() {
        std::cout << "[  checked ] " << operation_ << ": " << checked_ << " cases\n";
        EXPECT_EQ(mismatched_, 0) << operation_ << ": " << mismatched_ << " of " << checked_ << " cases wrong";
    }

private:
    std::string operation_;
    long checked_ = 0;
    long mismatched_ = 0;
};

}  // namespace reference
