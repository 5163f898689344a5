// Black-box tests of the receive-shift exports, called as a host calls them.
#include <gtest/gtest.h>

#include <climits>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"

namespace {

class ShiftExports : public ::testing::Test {
 protected:
  qztest::ScopedRegistryDir registry_;
  qztest::LoadedModule module_;
};

TEST_F(ShiftExports, DoQZCommandAnswersOnlyTheToolbarButton) {
  auto doCommand = module_.Get<PFN_DoQZCommand>("DoQZCommand");
  ASSERT_TRUE(doCommand);
  // Works before and after InitQZMode: it touches only the receive shift.
  EXPECT_EQ(doCommand(32771), 1);
  auto init = module_.Get<PFN_InitQZMode>("InitQZMode");
  ASSERT_TRUE(init);
  ASSERT_EQ(init(8000.0), 1);
  for (unsigned id : {32771u, 32771u}) EXPECT_EQ(doCommand(id), 1);
  for (unsigned id : {0u, 1013u, 32770u, 32772u, 32802u, 0x18003u, 0xFFFF8003u, 0xFFFFFFFFu}) {
    EXPECT_EQ(doCommand(id), 0) << id;
  }
}

TEST_F(ShiftExports, InvokeQZFunc1AlwaysReturnsZero) {
  auto invoke = module_.Get<PFN_InvokeQZFunc1>("InvokeQZFunc1");
  ASSERT_TRUE(invoke);
  for (int mode : {1, 2, 3, 0, -1, INT_MIN, INT_MAX}) {
    EXPECT_EQ(invoke(0, 0, mode), 0) << mode;
    EXPECT_EQ(invoke(0xFFFFFFFFu, 12345u, mode), 0) << mode;
  }
}

}  // namespace
