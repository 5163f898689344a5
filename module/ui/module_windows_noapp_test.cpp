// The module's windows in a process that has no Qt application object.
#include <gtest/gtest.h>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"

TEST(ModuleWindowsWithoutApplication, NoWindowIsShownOrMade) {
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  ASSERT_TRUE(module.ok());
  EXPECT_EQ(module.Get<PFN_InvokeQZSetup>("InvokeQZSetup")(nullptr), 2);
  EXPECT_EQ(module.Get<PFN_GetQZToolbar>("GetQZToolbar")(nullptr, 0, 0), nullptr);
}
