// The module in a process without Qt, as a host that only encodes and decodes
// runs it: neither loading it nor asking it for windows loads a Qt library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "platform/modules/shared_library.h"
#include "testing/loaded_module.h"

namespace {

std::vector<std::string> LoadedQtLibraries() {
  std::vector<std::string> found;
  for (const std::string& path : qz::modules::LoadedLibraries()) {
    if (path.find("libQt") != std::string::npos) found.push_back(path);
  }
  return found;
}

TEST(ModuleWithoutQt, LoadingAndAskingForWindowsLoadsNoQt) {
  ASSERT_EQ(LoadedQtLibraries(), std::vector<std::string>{}) << "the test itself links Qt";
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  ASSERT_TRUE(module.ok());
  ASSERT_EQ(module.Get<PFN_InitQZMode>("InitQZMode")(8000.0), 1);
  EXPECT_EQ(module.Get<PFN_InvokeQZSetup>("InvokeQZSetup")(nullptr), 2);
  EXPECT_EQ(module.Get<PFN_GetQZToolbar>("GetQZToolbar")(nullptr, 0, 0), nullptr);
  EXPECT_EQ(LoadedQtLibraries(), std::vector<std::string>{});
  EXPECT_FALSE(qztest::IsLoaded(qztest::WindowsLibraryPath()));
}

}  // namespace
