// A host without Qt: a module that links Qt leaves Qt loaded behind it, while
// the module itself unloads. Each case runs in a process of its own, which
// starts without Qt.
#include "host/core/resident_toolkit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "host/core/bound_module.h"
#include "host/core/module_list.h"
#include "platform/modules/shared_library.h"
#include "testing/bench_test_support.h"

namespace qz::bench {
namespace {

bool Loaded(const char* soname) {
  return qz::modules::IsLoaded(soname);
}

TEST(ResidentToolkit, QtOutlivesTheModuleThatBroughtItIn) {
  ASSERT_FALSE(Loaded("libQt6Core.so.6")) << "this test must not link Qt";
  qzbenchtest::TempDir dir;
  dir.AddFixtures({"beta.so"});
  const std::string path = dir.File("beta.so");
  struct Case {
    const char* name;
    std::function<void()> load;
  };
  const Case cases[] = {
      {"discovery", [&] { DiscoverModules(dir.path()); }},
      {"binding", [&] { BoundModule().Bind(path); }},
  };
  for (const Case& c : cases) {
    // Exit status: bit 0 the module still loaded, bit 1 Qt Core gone, bit 2
    // Qt Widgets gone.
    EXPECT_EXIT(
        {
          c.load();
          std::exit((modules::IsLoaded(path) ? 1 : 0) | (Loaded("libQt6Core.so.6") ? 0 : 2) |
                    (Loaded("libQt6Widgets.so.6") ? 0 : 4));
        },
        ::testing::ExitedWithCode(0), "")
        << c.name;
  }
}

}  // namespace
}  // namespace qz::bench
