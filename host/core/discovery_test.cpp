// Discovery of mode modules in a directory and binding one of them.
#include <gtest/gtest.h>

#include <optional>

#include "host/core/bound_module.h"
#include "host/core/module_list.h"
#include "platform/modules/shared_library.h"
#include "testing/bench_test_support.h"

namespace qz::bench {
namespace {

using qzbenchtest::FixtureLog;
using qzbenchtest::TempDir;

// Checks finding modules in a directory, choosing one by a typed name, and binding it. The tests
// fill a temporary directory with fixture libraries, then pass the entries of DiscoverModules to
// ChooseModule, or hand a path straight to BoundModule. What a bound fixture was asked to do is
// read back from its log, and modules::IsLoaded tells whether the process still holds a library.
// DisplayOrder and ChooseModule answer with indices into the entries, which themselves stay
// unsorted.
std::vector<std::u16string> NamesInDisplayOrder(const std::vector<ModuleEntry>& entries) {
  std::vector<std::u16string> names;
  for (size_t i : DisplayOrder(entries)) names.push_back(entries[i].DisplayName());
  return names;
}

TEST(Discovery, ListsModulesByNameWithoutRegardToCase) {
  TempDir dir;
  dir.AddFixtures({"beta.so", "alpha.so"});
  const auto entries = DiscoverModules(dir.path());
  // Comparing plain character codes would put "Beta" first, since 'B' is 66 and 'a' is 97.
  EXPECT_EQ(NamesInDisplayOrder(entries), (std::vector<std::u16string>{u"alpha", u"Beta"}));
  // An empty choice takes the first module in display order, here alpha.
  const auto first = ChooseModule(entries, u"");
  ASSERT_TRUE(first);
  EXPECT_EQ(entries[*first].fileName, "alpha.so");
}

TEST(Discovery, PassesOverLibrariesThatAreNoModulesAndUnloadsEverything) {
  TempDir dir;
  dir.AddFixtures({"beta.so", "notamodule.so"});
  dir.Write("broken.so", "not a library at all");
  const auto entries = DiscoverModules(dir.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].fileName, "beta.so");
  EXPECT_EQ(entries[0].setup.size, sizeof(QZSetupInfo));
  // Looking into a library loads it, so each one must be released again, whether it proved to be a
  // module or not.
  for (const char* name : {"beta.so", "notamodule.so"}) {
    EXPECT_FALSE(modules::IsLoaded(dir.File(name))) << name;
  }
}

TEST(Discovery, EmptyOrMissingDirectoryFindsNothing) {
  TempDir dir;
  EXPECT_TRUE(DiscoverModules(dir.path()).empty());
  EXPECT_TRUE(DiscoverModules(dir.File("missing")).empty());
  // An empty choice otherwise takes the first module, so with no entries the result has to be
  // empty rather than index 0.
  EXPECT_FALSE(ChooseModule({}, u""));
}

TEST(Discovery, DisplayNameStopsAtItsLimitWhenUnterminated) {
  TempDir dir;
  dir.AddFixtures({"unruly.so"});
  const auto entries = DiscoverModules(dir.path());
  ASSERT_EQ(entries.size(), 1u);
  // The name is cut at exactly kMaxDisplayName characters when no terminator comes before that.
  EXPECT_EQ(entries[0].DisplayName(), std::u16string(kMaxDisplayName, u'U'));
}

TEST(Discovery, StoredChoiceSelectsTheFirstModuleItBegins) {
  TempDir dir;
  dir.AddFixtures({"beta.so", "alpha.so", "twin1.so", "twin2.so"});
  const auto entries = DiscoverModules(dir.path());
  ASSERT_EQ(entries.size(), 4u);
  struct Case {
    std::u16string choice;
    std::optional<std::u16string> selected;
  };
  // A choice matches when the display name begins with it, whatever the case: "bEt" finds "Beta".
  // "alphabet" finds nothing, because it is longer than "alpha" and so cannot begin it.
  const Case cases[] = {
      {u"", u"alpha"},   {u"alpha", u"alpha"}, {u"ALPHA", u"alpha"}, {u"b", u"Beta"},
      {u"bEt", u"Beta"}, {u"twin", u"Twin"},   {u"gamma", {}},       {u"alphabet", {}},
  };
  for (const Case& c : cases) {
    const auto chosen = ChooseModule(entries, c.choice);
    // An assertion that ends the test, so that *c.selected below is read only when it holds a
    // name.
    ASSERT_EQ(chosen.has_value(), c.selected.has_value())
        << std::string(c.choice.begin(), c.choice.end());
    if (chosen) {
      EXPECT_EQ(entries[*chosen].DisplayName(), *c.selected);
    }
  }
  // Of two modules with one name the first one listed is chosen.
  const auto twin = ChooseModule(entries, u"Twin");
  for (size_t i = 0; i < *twin; ++i) EXPECT_NE(entries[i].DisplayName(), u"Twin");
}

TEST(BoundModule, BindingStartsTheModuleAnewEachTime) {
  TempDir dir;
  dir.AddFixtures({"beta.so"});
  const std::string path = dir.File("beta.so");
  BoundModule module;
  ASSERT_TRUE(module.Bind(path));
  EXPECT_TRUE(module.HasEncoder());
  EXPECT_TRUE(module.Command(QZ_TOOLBAR_COMMAND));
  EXPECT_EQ(FixtureLog(path), "init 8000 command 32771");

  // The same module again: unloaded, loaded afresh, its state gone.
  ASSERT_TRUE(module.Bind(path));
  // The "command 32771" entry is gone, which shows that the second Bind did not keep the running
  // instance.
  EXPECT_EQ(FixtureLog(path), "init 8000");

  module.Unbind();
  EXPECT_FALSE(modules::IsLoaded(path));
  EXPECT_FALSE(module.HasEncoder());
  // Asking an unbound module is allowed and answers false.
  EXPECT_FALSE(module.Command(QZ_TOOLBAR_COMMAND));
}

TEST(BoundModule, HookRunsWhileTheLibraryIsStillLoaded) {
  TempDir dir;
  dir.AddFixtures({"beta.so", "alpha.so"});
  // Both outlive the module, whose destructor would run the hook too.
  std::string bound;
  std::vector<bool> loadedInHook;
  BoundModule module;
  // The hook captures by reference and reads `bound` when it runs, so `bound` must name the
  // library that is being unloaded at that moment.
  module.SetBeforeUnload([&] { loadedInHook.push_back(modules::IsLoaded(bound)); });
  ASSERT_TRUE(module.Bind(bound = dir.File("beta.so")));
  ASSERT_TRUE(module.Bind(dir.File("alpha.so")));  // unloads beta first
  // Changed only after the second Bind, because the hook for beta runs inside that call.
  bound = dir.File("alpha.so");
  module.Unbind();
  module.Unbind();  // nothing bound: no hook
  EXPECT_EQ(loadedInHook, (std::vector<bool>{true, true}));
}

TEST(BoundModule, LibraryThatDoesNotLoadLeavesNothingBound) {
  TempDir dir;
  dir.AddFixtures({"beta.so"});
  dir.Write("broken.so", "junk");
  BoundModule module;
  ASSERT_TRUE(module.Bind(dir.File("beta.so")));
  // A failed Bind does not fall back to the module bound before: beta is unloaded all the same.
  EXPECT_FALSE(module.Bind(dir.File("broken.so")));
  EXPECT_FALSE(module.loaded());
  EXPECT_FALSE(module.HasEncoder() || module.HasDecoder() || module.HasSetup());
  EXPECT_FALSE(modules::IsLoaded(dir.File("beta.so")));
}

TEST(BoundModule, CountsBeyondTheCapacityAreHeldToIt) {
  TempDir dir;
  dir.AddFixtures({"unruly.so"});
  BoundModule module;
  ASSERT_TRUE(module.Bind(dir.File("unruly.so")));
  std::vector<int16_t> block(kEncodeBlockSamples);
  // The fixture claims more samples than it was given room for; the caller sees at most the count
  // it passed in.
  EXPECT_EQ(module.Twiddle(block.data(), 50), 50);
  EXPECT_EQ(module.EncodeCharacter(block.data(), 5, u'A'), 5);

  const std::vector<int16_t> signal = qzbenchtest::FixtureSignal(u"ABC", 3);
  std::u16string text;
  // The returned count is limited to the capacity, while the text is limited to the three
  // characters written, so the count cannot serve as the text's length.
  EXPECT_EQ(module.Decode(signal.data(), 3, &text), kDecodeTextCapacity);
  // Only what the module really wrote shows.
  EXPECT_EQ(text, u"ABC");
}

TEST(BoundModule, NarrowCoderGetsTheLowByteAndGivesLocaleText) {
  TempDir dir;
  dir.AddFixtures({"narrow.so"});
  const std::string path = dir.File("narrow.so");
  BoundModule module;
  ASSERT_TRUE(module.Bind(path));
  EXPECT_TRUE(module.HasEncoder());
  EXPECT_TRUE(module.HasDecoder());
  std::vector<int16_t> block(kEncodeBlockSamples);
  // U+0141 has the low byte 0x41, which is 65 or 'A', and that is what the log shows.
  EXPECT_EQ(module.EncodeCharacter(block.data(), kEncodeBlockSamples, u'\u0141'), 10);
  EXPECT_EQ(FixtureLog(path), "init 8000 encodeA 65/1");

  const std::vector<int16_t> signal = qzbenchtest::FixtureSignal(u"OK", 2);
  std::u16string text;
  EXPECT_EQ(module.Decode(signal.data(), 2, &text), 2);
  EXPECT_EQ(text, u"OK");
}

TEST(BoundModule, MissingExportsAreMissingFeatures) {
  TempDir dir;
  dir.AddFixtures({"noidle.so", "claimer.so"});
  BoundModule module;
  ASSERT_TRUE(module.Bind(dir.File("noidle.so")));
  EXPECT_FALSE(module.HasTwiddle());
  std::vector<int16_t> block(16);
  // Without the export the call yields 0 samples, so a caller may make it without asking
  // HasTwiddle first.
  EXPECT_EQ(module.Twiddle(block.data(), 16), 0);
  EXPECT_FALSE(module.Command(1002));

  ASSERT_TRUE(module.Bind(dir.File("claimer.so")));
  // One module accepts one command and refuses another, so the answer belongs to the command and
  // not to the module.
  EXPECT_TRUE(module.Command(1002));
  EXPECT_FALSE(module.Command(QZ_TOOLBAR_COMMAND));
}

}  // namespace
}  // namespace qz::bench
