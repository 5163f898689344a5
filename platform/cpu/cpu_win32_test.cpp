// Usable cores on Windows (run under Wine): the process's affinity mask.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/cpu/cpu.h"

namespace qz::cpu {
namespace {

TEST(UsableCoresWin32, FollowsTheAffinityMask) {
  DWORD_PTR process = 0, system = 0;
  ASSERT_TRUE(GetProcessAffinityMask(GetCurrentProcess(), &process, &system));
  ASSERT_GE(UsableCores(), 1);
  const DWORD_PTR lowest = process & (~process + 1);
  ASSERT_TRUE(SetProcessAffinityMask(GetCurrentProcess(), lowest));
  EXPECT_EQ(UsableCores(), 1);
  SetProcessAffinityMask(GetCurrentProcess(), process);
}

}  // namespace
}  // namespace qz::cpu
