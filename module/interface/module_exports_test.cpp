// Black-box tests of the module's surface, loaded as a host loads it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "module/interface/qzmode.h"
#include "testing/loaded_module.h"
#if !defined(_WIN32)
#include "testing/needed_libraries.h"
#endif

namespace {

// The DLL's export and import tables are read by dll_tables_test.sh.
#if !defined(_WIN32)

std::set<std::string> DynamicExports(const std::string& path) {
  std::set<std::string> names;
  // -D with --defined-only lists the dynamic symbols the library itself defines, leaving out its
  // imports. -C demangles, so the C++ members arrive with their parameter lists.
  std::string command = "nm -D --defined-only -C --format=posix '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // The empty set returned here cannot pass for a good result: the caller compares it with the
  // full list of names.
  if (!pipe) return names;
  std::array<char, 4096> line{};
  while (fgets(line.data(), line.size(), pipe)) {
    std::string text(line.data());
    // posix format: "<name> <type> <value> [<size>]"; demangled names hold blanks,
    // so cut at the type letter that follows the name.
    auto paren = text.rfind(')');
    // "GetQZSetup T 1139 5c" has no parenthesis and is cut at its first blank;
    // "CReadConfig::Create(char const*, int) T 2f10 8a" is cut after the last parenthesis, which
    // keeps the blanks inside the parameter list.
    std::string name =
        paren != std::string::npos ? text.substr(0, paren + 1) : text.substr(0, text.find(' '));
    // Constructor and destructor variants that demangle to the same text fall together in the set.
    names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(ModuleExports, TableHoldsExactlyTheContract) {
  std::set<std::string> found = DynamicExports(qztest::ModulePath());
  std::set<std::string> plain, members;
  for (const std::string& name : found) {
    (name.rfind("CReadConfig::", 0) == 0 ? members : plain).insert(name);
  }
  // Equality works both ways: an additional plain symbol fails the test just as a missing export
  // does.
  EXPECT_EQ(plain, (std::set<std::string>{"GetQZSetup", "InitQZMode", "EncodeQZDataW",
                                          "EncodeQZDataA", "DecodeQZDataW", "DecodeQZDataA",
                                          "GetQZTwiddle", "GetQZInternalFrequency", "GetQZToolbar",
                                          "DoQZCommand", "InvokeQZSetup", "SaveQZUserData",
                                          "LoadQZUserData", "InvokeQZFunc1", "HasQZData"}));
  std::set<std::string> member_names;
  for (const std::string& m : members) {
    // Cutting at the parameter list folds overloads into one name, so adding or dropping one
    // overload of several goes unnoticed here. The ABI tag stands before the parenthesis and needs
    // its own cut; where there is none, find gives npos and the name stays whole.
    std::string name = m.substr(0, m.find('('));
    name = name.substr(0, name.find("[abi:"));
    member_names.insert(name);
  }
  EXPECT_EQ(member_names,
            (std::set<std::string>{
                "CReadConfig::CReadConfig", "CReadConfig::~CReadConfig", "CReadConfig::operator=",
                "CReadConfig::SetCompany", "CReadConfig::Create", "CReadConfig::Valid",
                "CReadConfig::Subset", "CReadConfig::Flush", "CReadConfig::GetProfileIntA",
                "CReadConfig::WriteProfileInt", "CReadConfig::GetProfileStringA",
                "CReadConfig::WriteProfileStringA", "CReadConfig::GetProfileArray",
                "CReadConfig::WriteProfileArray", "CReadConfig::RegFree",
                "CReadConfig::GetProfileStrings", "CReadConfig::WriteProfileStrings"}));
}

TEST(ModuleExports, NeedsNoQtLibrary) {
  const std::vector<std::string> needed = qztest::NeededLibraries(qztest::ModulePath());
  // With an empty list the loop below would pass without checking anything.
  ASSERT_FALSE(needed.empty()) << "readelf found no entries";
  for (const std::string& name : needed) EXPECT_EQ(name.find("Qt"), std::string::npos) << name;
}
#endif

TEST(ModuleExports, GetQZSetupRefusesMissingOrShortRecords) {
  qztest::LoadedModule module;  // freshly loaded: no InitQZMode
  auto getSetup = module.Get<PFN_GetQZSetup>("GetQZSetup");
  ASSERT_TRUE(getSetup);
  EXPECT_EQ(getSetup(nullptr), 0);

  QZSetupInfo info;
  // The fill pattern makes a stray write show up in the memcmp. The size is set after it and
  // before the copy is taken, so both records start out identical.
  std::memset(&info, 0xAB, sizeof info);
  info.size = 543;
  QZSetupInfo before = info;
  EXPECT_EQ(getSetup(&info), 0);
  EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0);
}

TEST(ModuleExports, GetQZSetupFillsTheRecordWithoutInit) {
  qztest::LoadedModule module;
  auto getSetup = module.Get<PFN_GetQZSetup>("GetQZSetup");
  ASSERT_TRUE(getSetup);
  // 543 is refused above and 544 accepted here, so the limit is a minimum: a caller may announce a
  // larger record.
  for (uint32_t size : {544u, 600u}) {
    QZSetupInfo info{};
    info.size = size;
    ASSERT_EQ(getSetup(&info), 1);
    EXPECT_EQ(std::u16string(info.displayName), u"RTTY");
    EXPECT_EQ(info.reserved1, 32);
    EXPECT_EQ(info.reserved2, 0);
    EXPECT_EQ(info.noAudioInterface, 0);
  }
}

TEST(ModuleExports, ConstantAnswers) {
  // Declared before the module so that it outlives it; InitQZMode reads its settings from the
  // registry.
  qztest::ScopedRegistryDir registry;
  qztest::LoadedModule module;
  EXPECT_EQ(module.Get<PFN_GetQZInternalFrequency>("GetQZInternalFrequency")(), 8000.0);
  auto hasData = module.Get<PFN_HasQZData>("HasQZData");
  EXPECT_EQ(hasData(), 0);
  EXPECT_EQ(module.Get<PFN_InitQZMode>("InitQZMode")(44100.0), 1);
  EXPECT_EQ(hasData(), 0);
}

}  // namespace
