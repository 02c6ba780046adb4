// A test suite whose tests all look at one run of a program, made once for
// the whole suite: `Suite` derives from SharedRun<Suite> and says how the run
// is made in a static `RunResult MakeRun()`.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "support/program_run.h"

namespace testing_support {

template <typename Suite>
class SharedRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = std::make_unique<RunResult>(Suite::MakeRun()); }
    static void TearDownTestSuite() { run_.reset(); }
    static const RunResult& R() { return *run_; }
    static int Px(int x, int y) { return R().screen.at(x, y); }

private:
    static inline std::unique_ptr<RunResult> run_;
};

}  // namespace testing_support
