#include "platform/cpu/cpu.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdlib>
#include <thread>

namespace qz::cpu {
namespace {

// A confined process counts only the cores it may run on.
TEST(UsableCores, FollowsTheAffinityMask) {
  const int all = UsableCores();
  ASSERT_GE(all, 1);
  EXPECT_LE(all, static_cast<int>(std::thread::hardware_concurrency()));
  EXPECT_EXIT(
      {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        std::exit(sched_setaffinity(0, sizeof one, &one) == 0 && UsableCores() == 1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qz::cpu
