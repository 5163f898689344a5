// The module in a process without Qt, as a host that only encodes and decodes
// runs it: neither loading it nor asking it for windows loads a Qt library.
#include <gtest/gtest.h>
#include <link.h>

#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"

namespace {

std::vector<std::string> LoadedQtLibraries() {
  std::vector<std::string> found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        const std::string name = info->dlpi_name ? info->dlpi_name : "";
        if (name.find("libQt") != std::string::npos) {
          static_cast<std::vector<std::string>*>(data)->push_back(name);
        }
        return 0;
      },
      &found);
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
