// The page's pace of Delays: a timer's lateness is paid back by the next
// Delays, never more than a Delay lasts, and a stall or a wait for a person
// is not paid back.
#include <gtest/gtest.h>

#include "pace.h"

namespace {

using pc::DelayPace;

TEST(WebPace, AnOnTimeDelayEndsItsLengthAfterItsCall) {
    DelayPace pace;
    EXPECT_DOUBLE_EQ(pace.deadline(1000, 20), 1020);
    pace.woke(1020, 1020);
    EXPECT_DOUBLE_EQ(pace.deadline(1030, 20), 1050);  // counts from its call, not from the last end
}

// A run of Delays woken 1.5 ms late each time ends where the Delays say,
// within one timer's lateness, instead of 1.5 ms later per Delay.
TEST(WebPace, LatenessDoesNotAddUpOverARun) {
    DelayPace pace;
    double now = 0;
    for (int i = 0; i < 1000; ++i) {
        const double deadline = pace.deadline(now, 20);
        now = deadline + 1.5;
        pace.woke(deadline, now);
    }
    EXPECT_NEAR(now, 20000.0, 1.5);
}

TEST(WebPace, ADelayIsShortenedByAtMostItsLength) {
    DelayPace pace;
    pace.woke(0, 30);  // 30 ms late
    EXPECT_DOUBLE_EQ(pace.deadline(100, 20), 100);  // 20 of the 30 paid
    EXPECT_DOUBLE_EQ(pace.owed_ms(), 10);
    EXPECT_DOUBLE_EQ(pace.deadline(100, 20), 110);
    EXPECT_DOUBLE_EQ(pace.owed_ms(), 0);
}

TEST(WebPace, AStallIsNotPaidBackBeyondItsCap) {
    DelayPace pace;
    pace.woke(0, 5000);
    EXPECT_DOUBLE_EQ(pace.owed_ms(), DelayPace::kMaxOwedMs);
    pace.woke(0, -3);  // early: nothing owed, nothing credited
    EXPECT_DOUBLE_EQ(pace.owed_ms(), DelayPace::kMaxOwedMs);
}

TEST(WebPace, AWaitForAPersonForgetsWhatWasOwed) {
    DelayPace pace;
    pace.woke(0, 7);
    pace.forgive();
    EXPECT_DOUBLE_EQ(pace.deadline(0, 20), 20);
}

}  // namespace
