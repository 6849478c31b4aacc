// SPDX-License-Identifier: MIT
// A test with the simulated system installed for its whole life.
#pragma once

#include "platform/System.h"
#include "tests/sim/SimulatedSystem.h"

#include <gtest/gtest.h>

namespace vellmark {

class SimTest : public ::testing::Test {
protected:
    sim::SimulatedSystem sim;

private:
    ScopedSystem guard_{sim};
};

} // namespace vellmark
