// CReadConfig over the file-backed registry in a private directory: where
// values live, their exact layouts, the type rules of the reads, deletion,
// read-only stores, damaged hives and copies.
#include "module/config/read_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "platform/registry/registry.h"
#include "testing/loaded_module.h"
#include "testing/test_processes.h"

namespace {

namespace reg = qz::registry;
using Bytes = std::vector<uint8_t>;

// One value as the registry holds it. Type and bytes are compared together, so right bytes under a
// wrong type still fail a test.
struct Raw {
  uint32_t type;
  Bytes data;
  bool operator==(const Raw&) const = default;
};

// GoogleTest uses this to print a mismatch. The cast to int shows bytes as numbers rather than
// characters: type 4 with bytes 0x78 and 0 prints "type 4: 120 0".
std::ostream& operator<<(std::ostream& os, const Raw& r) {
  os << "type " << r.type << ":";
  for (uint8_t b : r.data) os << " " << static_cast<int>(b);
  return os;
}

// The raw value `name` of key `path` (below the hive's root), if there is one.
std::optional<Raw> Stored(const std::string& path, const std::string& name,
                          reg::Root root = reg::Root::LocalMachine) {
  reg::Key* key = nullptr;
  if (reg::OpenKey(reg::RootKey(root), path, reg::Access::Read, &key) != reg::Status::Ok) {
    return std::nullopt;
  }
  Raw raw{};
  uint32_t size = 0;
  // Without a buffer the query yields only the type and size; the second query then fills a buffer
  // of that size.
  bool ok = reg::QueryValue(key, name, &raw.type, nullptr, &size) == reg::Status::Ok;
  raw.data.resize(size);
  // A failed first query skips the second, but the key is closed on both paths.
  ok = ok && reg::QueryValue(key, name, &raw.type, raw.data.data(), &size) == reg::Status::Ok;
  reg::CloseKey(key);
  if (!ok) return std::nullopt;
  return raw;
}

// Opens rather than creates, so the check cannot make the key it asks about.
bool KeyExists(const std::string& path, reg::Root root = reg::Root::LocalMachine) {
  reg::Key* key = nullptr;
  if (reg::OpenKey(reg::RootKey(root), path, reg::Access::Read, &key) != reg::Status::Ok) {
    return false;
  }
  reg::CloseKey(key);
  return true;
}

// Writes a raw value, creating its key.
void Put(const std::string& path, const std::string& name, uint32_t type, const Bytes& data) {
  reg::Key* key = nullptr;
  // An ASSERT in a helper leaves only the helper: the calling test is marked as failed but carries
  // on.
  ASSERT_EQ(reg::CreateKey(reg::RootKey(reg::Root::LocalMachine), path, &key), reg::Status::Ok);
  ASSERT_EQ(reg::SetValue(key, name, type, data.data(), static_cast<uint32_t>(data.size())),
            reg::Status::Ok);
  reg::CloseKey(key);
}

// Binary mode keeps line ends as they are for exact comparison. A file that cannot be opened gives
// an empty string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Key of the fixture's store: SetUp names no company, so the default vendor applies, followed by
// the path given to Create.
const std::string kStoreKey = "Software\\Korvalin\\QZMode";

class ReadConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Flag 1 selects the machine-wide hive, which is also the one Put writes to and the other
    // helpers look in by default.
    config_.Create("QZMode", 1);
    ASSERT_EQ(config_.Valid(), 1);
  }
  std::string System() const { return dir_.path() + "/system.reg"; }

  // Declared before config_, so it is constructed first and destroyed last: config_ closes its key
  // while dir_ still exists.
  qztest::ScopedRegistryDir dir_;
  CReadConfig config_;
};

TEST_F(ReadConfigTest, CreateMakesTheVendorKeyAndEveryPathSegment) {
  EXPECT_TRUE(KeyExists("Software\\Korvalin\\QZMode"));
  const struct {
    const char* path;
    int32_t flag;
    reg::Root root;
    const char* key;
  } cases[] = {
      {"QZMode", 2, reg::Root::LocalMachine, "Software\\Korvalin\\QZMode"},
      {"A\\B\\C", 1, reg::Root::LocalMachine, "Software\\Korvalin\\A\\B\\C"},
      {"", 1, reg::Root::LocalMachine, "Software\\Korvalin"},
      {nullptr, 1, reg::Root::LocalMachine, "Software\\Korvalin"},
      {"QZBENCH", 0, reg::Root::CurrentUser, "Software\\Korvalin\\QZBENCH"},
  };
  // Any non-zero flag means machine-wide, as the case with 2 shows. An empty or null path ends on
  // the vendor key itself.
  for (const auto& c : cases) {
    CReadConfig store;
    store.Create(c.path, c.flag);
    ASSERT_EQ(store.Valid(), 1) << c.key;
    // With a null section the value lands directly in the store's key, so finding it at c.key
    // shows where Create ended.
    ASSERT_EQ(store.WriteProfileInt(nullptr, "Here", 7), 1) << c.key;
    EXPECT_EQ(Stored(c.key, "Here", c.root), (Raw{reg::kRegDword, {7, 0, 0, 0}})) << c.key;
  }
}

TEST_F(ReadConfigTest, CompanyNamesTheVendorKey) {
  const struct {
    std::vector<const char*> companies;  // SetCompany calls in order
    std::string vendor;
  } cases[] = {
      {{"Acme"}, "Acme"},
      {{"Acme", nullptr}, "Acme"},  // null keeps the earlier company
      {{"Acme", ""}, "Korvalin"},   // empty falls back to the default vendor
      {{}, "Korvalin"},
  };
  for (const auto& c : cases) {
    CReadConfig store;
    // Create copies the company into the vendor field, so these calls must come before it to have
    // an effect.
    for (const char* company : c.companies) store.SetCompany(company);
    store.Create("P", 1);
    ASSERT_EQ(store.WriteProfileInt("S", "V", 1), 1);
    EXPECT_TRUE(Stored("Software\\" + c.vendor + "\\P\\S", "V")) << c.vendor;
  }
}

TEST_F(ReadConfigTest, LongPathsAndCompaniesAreCutTo254Characters) {
  // CopyField keeps 254 characters, so the last 46 of these 300 are dropped and the store opens
  // under the shortened name.
  std::string longName(300, 'x');
  CReadConfig byPath;
  byPath.Create(longName.c_str(), 1);
  ASSERT_EQ(byPath.WriteProfileInt(nullptr, "V", 1), 1);
  EXPECT_TRUE(Stored("Software\\Korvalin\\" + longName.substr(0, 254), "V"));

  CReadConfig byCompany;
  byCompany.SetCompany(longName.c_str());
  byCompany.Create("P", 1);
  ASSERT_EQ(byCompany.WriteProfileInt(nullptr, "V", 1), 1);
  EXPECT_TRUE(Stored("Software\\" + longName.substr(0, 254) + "\\P", "V"));
}

// Section and key are joined by one backslash, then at most two leading segments become sub-keys.
// "A\B\C\D" with "K" gives sub-keys A and B and the value name "C\D\K"; section "A" with key "B\K"
// reaches the same place as "A\B" with "K".
TEST_F(ReadConfigTest, SectionAndKeyFormTheLocation) {
  const struct {
    const char* section;
    const char* key;
    std::string subKey;  // below the store's key
    std::string valueName;
  } cases[] = {
      {"RTTY", "Baud", "\\RTTY", "Baud"},
      {nullptr, "Baud", "", "Baud"},
      {"", "Baud", "", "Baud"},
      {"RTTY\\", "Baud", "\\RTTY", "Baud"},
      {"A\\B", "K", "\\A\\B", "K"},
      {"A\\B\\C", "K", "\\A\\B", "C\\K"},
      {"A\\B\\C\\D", "K", "\\A\\B", "C\\D\\K"},
      {"A", "B\\K", "\\A\\B", "K"},
  };
  // Some cases share a location, such as "RTTY" and "RTTY\". A fresh number for each one shows
  // that its own write arrived, not an earlier one.
  int32_t n = 0;
  for (const auto& c : cases) {
    ++n;
    ASSERT_EQ(config_.WriteProfileInt(c.section, c.key, n), 1) << c.subKey << " " << c.valueName;
    EXPECT_EQ(Stored(kStoreKey + c.subKey, c.valueName),
              (Raw{reg::kRegDword, {static_cast<uint8_t>(n), 0, 0, 0}}))
        << c.subKey << " " << c.valueName;
    // The fallback -1 would come back as 0xffffffff, which no case stores, so a failed read cannot
    // pass for a good one.
    EXPECT_EQ(config_.GetProfileIntA(c.section, c.key, -1), static_cast<uint32_t>(n));
  }
}

TEST_F(ReadConfigTest, EveryLayoutIsStoredByteForByte) {
  // Four different bytes reveal the order: the lowest comes first, giving 78 56 34 12.
  ASSERT_EQ(config_.WriteProfileInt("RTTY", "Int", 0x12345678), 1);
  // In two's complement -12 is 0xfffffff4, stored as f4 ff ff ff.
  ASSERT_EQ(config_.WriteProfileInt("RTTY", "Negative", -12), 1);
  // Text is stored without its terminating zero: "abc" takes three bytes and an empty text none.
  ASSERT_EQ(config_.WriteProfileStringA("RTTY", "Text", "abc"), 1);
  ASSERT_EQ(config_.WriteProfileStringA("RTTY", "EmptyText", ""), 1);
  // Zero bytes at both ends show that the length comes from the count and not from a terminator.
  const uint8_t block[] = {0, 1, 0xfe, 0xff, 0};
  ASSERT_EQ(config_.WriteProfileArray("RTTY", "Array", sizeof block, block), 1);
  // Null data is accepted only with a count of zero, and then an empty binary value is stored.
  ASSERT_EQ(config_.WriteProfileArray("RTTY", "EmptyArray", 0, nullptr), 1);
  // Each string gets a zero byte and one more zero ends the list, so an empty list is a single
  // zero byte.
  ASSERT_EQ(config_.WriteProfileStrings("RTTY", "List", {"a", "bc"}), 1);
  ASSERT_EQ(config_.WriteProfileStrings("RTTY", "EmptyList", {}), 1);

  const std::string at = kStoreKey + "\\RTTY";
  const struct {
    const char* name;
    Raw raw;
  } cases[] = {
      {"Int", {reg::kRegDword, {0x78, 0x56, 0x34, 0x12}}},
      {"Negative", {reg::kRegDword, {0xf4, 0xff, 0xff, 0xff}}},
      {"Text", {reg::kRegSz, {'a', 'b', 'c'}}},
      {"EmptyText", {reg::kRegSz, {}}},
      {"Array", {reg::kRegBinary, {0, 1, 0xfe, 0xff, 0}}},
      {"EmptyArray", {reg::kRegBinary, {}}},
      {"List", {reg::kRegMultiSz, {0x61, 0x00, 0x62, 0x63, 0x00, 0x00}}},
      {"EmptyList", {reg::kRegMultiSz, {0x00}}},
  };
  for (const auto& c : cases) EXPECT_EQ(Stored(at, c.name), c.raw) << c.name;
  // The hive file shows them in its own text form.
  EXPECT_NE(ReadText(System()).find("\"Int\"=dword:12345678\n\"Negative\"=dword:fffffff4\n"
                                    "\"Text\"=\"abc\"\n\"EmptyText\"=\"\"\n"
                                    "\"Array\"=hex:00,01,fe,ff,00\n\"EmptyArray\"=hex:\n"
                                    "\"List\"=hex(7):61,00,62,63,00,00\n\"EmptyList\"=hex(7):00\n"),
            std::string::npos)
      << ReadText(System());
}

// The read offers a four-byte buffer. A missing value or one longer than that fails the query and
// gives the fallback, 99. A value that fits but is no dword gives 0, even when its text looks like
// a number. A short dword is filled up with zeros, so the single byte 05 reads as 5. The bytes c7
// 01 00 00 give 199 + 256 = 455.
TEST_F(ReadConfigTest, IntegerReadsFollowTheTypeRules) {
  const std::string at = kStoreKey + "\\RTTY";
  const struct {
    const char* name;
    std::optional<Raw> stored;
    uint32_t expected;
  } cases[] = {
      {"Missing", std::nullopt, 99},
      {"Dword", Raw{reg::kRegDword, {0xc7, 0x01, 0, 0}}, 455},
      {"Negative", Raw{reg::kRegDword, {0xf4, 0xff, 0xff, 0xff}}, 0xfffffff4},
      {"OneCharText", Raw{reg::kRegSz, {'5', 0}}, 0},
      {"FourByteText", Raw{reg::kRegSz, {'1', '2', '3', 0}}, 0},
      {"LongText", Raw{reg::kRegSz, {'1', '2', '3', '4', '5'}}, 99},
      {"Binary", Raw{reg::kRegBinary, {1, 0, 0, 0}}, 0},
      {"LongBinary", Raw{reg::kRegBinary, {1, 0, 0, 0, 0}}, 99},
      {"Empty", Raw{reg::kRegBinary, {}}, 0},
      {"ShortDword", Raw{reg::kRegDword, {0x05}}, 5},
  };
  for (const auto& c : cases) {
    // An empty optional stores nothing, so the later read meets a missing value.
    if (c.stored) Put(at, c.name, c.stored->type, c.stored->data);
  }
  for (const auto& c : cases) {
    EXPECT_EQ(config_.GetProfileIntA("RTTY", c.name, 99), c.expected) << c.name;
  }
}

// Plain and expandable text are both accepted, the latter returned with %HOME% unexpanded. The
// first zero byte ends the text, so a, b, 0, c reads as "ab". Stored empty text gives an empty
// string, not the fallback; a missing value or another type gives the fallback, and a null
// fallback counts as empty.
TEST_F(ReadConfigTest, TextReadsFollowTheTypeRules) {
  const std::string at = kStoreKey + "\\RTTY";
  const struct {
    const char* name;
    std::optional<Raw> stored;
    const char* fallback;
    std::string expected;
  } cases[] = {
      {"Missing", std::nullopt, "dflt", "dflt"},
      {"MissingNull", std::nullopt, nullptr, ""},
      {"Text", Raw{reg::kRegSz, {'a', 'b', 'c'}}, "dflt", "abc"},
      {"Terminated", Raw{reg::kRegSz, {'a', 'b', 0, 'c'}}, "dflt", "ab"},
      {"Empty", Raw{reg::kRegSz, {}}, "dflt", ""},
      {"Expand", Raw{reg::kRegExpandSz, {'%', 'H', 'O', 'M', 'E', '%'}}, "dflt", "%HOME%"},
      {"Dword", Raw{reg::kRegDword, {1, 0, 0, 0}}, "dflt", "dflt"},
      {"List", Raw{reg::kRegMultiSz, {'a', 0, 0}}, "dflt", "dflt"},
  };
  for (const auto& c : cases) {
    if (c.stored) Put(at, c.name, c.stored->type, c.stored->data);
  }
  for (const auto& c : cases) {
    EXPECT_EQ(config_.GetProfileStringA("RTTY", c.name, c.fallback), c.expected) << c.name;
  }
  // The writer leaves out the terminator, so this read has to take the end of the text from the
  // size of the data.
  ASSERT_EQ(config_.WriteProfileStringA("RTTY", "Written", "xyz"), 1);
  EXPECT_EQ(config_.GetProfileStringA("RTTY", "Written", nullptr), "xyz");
}

// Reading stops at the first empty string: a, 0, 0, b, 0, 0 yields only "a". A last string without
// its zero byte is still returned, while a value of another type gives an empty list.
TEST_F(ReadConfigTest, ListReadsFollowTheTypeRules) {
  const std::string at = kStoreKey + "\\RTTY";
  using List = std::list<std::string>;
  const struct {
    const char* name;
    std::optional<Raw> stored;
    List expected;
  } cases[] = {
      {"Missing", std::nullopt, {}},
      {"Two", Raw{reg::kRegMultiSz, {'a', 0, 'b', 'c', 0, 0}}, {"a", "bc"}},
      {"EmptyInside", Raw{reg::kRegMultiSz, {'a', 0, 0, 'b', 0, 0}}, {"a"}},
      {"OnlyTerminator", Raw{reg::kRegMultiSz, {0}}, {}},
      {"NoData", Raw{reg::kRegMultiSz, {}}, {}},
      {"Unterminated", Raw{reg::kRegMultiSz, {'a', 0, 'b', 'c'}}, {"a", "bc"}},
      {"Text", Raw{reg::kRegSz, {'a'}}, {}},
  };
  for (const auto& c : cases) {
    if (c.stored) Put(at, c.name, c.stored->type, c.stored->data);
  }
  for (const auto& c : cases) {
    // The old entries must vanish even when the value is missing, because the list is cleared
    // before anything can fail.
    List list{"stale", "entries"};
    config_.GetProfileStrings("RTTY", c.name, list);
    EXPECT_EQ(list, c.expected) << c.name;
  }
  // This is stored as x, 0, 0, y, 0, 0. The empty string looks like the end of the list, so only
  // the strings before it come back.
  ASSERT_EQ(config_.WriteProfileStrings("RTTY", "Round", {"x", "", "y"}), 1);
  List list;
  config_.GetProfileStrings("RTTY", "Round", list);
  EXPECT_EQ(list, List{"x"});
  // A zero byte inside a string would split it on reading: such a list is refused.
  EXPECT_EQ(config_.WriteProfileStrings("RTTY", "Zero", {std::string("a\0b", 3)}), 0);
  // The list is refused before the registry is touched, so not even a partial value exists.
  EXPECT_FALSE(Stored(at, "Zero"));
}

TEST_F(ReadConfigTest, ArrayReadsHandOutANewBufferOrNothing) {
  const std::string at = kStoreKey + "\\RTTY";
  // An empty binary value exists but has nothing to hand out, so the read treats it like a missing
  // one.
  Put(at, "Empty", reg::kRegBinary, {});
  Put(at, "Text", reg::kRegSz, {'a', 'b'});
  const uint8_t block[] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0xff, 0x80, 0x7f, 1, 2, 3};
  ASSERT_EQ(config_.WriteProfileArray("RTTY", "UserData", sizeof block, block), 1);

  // Its address marks the pointer as untouched. Starting from null could not tell "left alone"
  // from "set to null".
  uint8_t sentinel = 0;
  for (const char* name : {"Empty", "Text", "Missing"}) {
    // A non-zero start shows that a failed read resets the count, although it leaves the data
    // pointer as it was.
    uint32_t count = 1234;
    uint8_t* data = &sentinel;
    EXPECT_EQ(config_.GetProfileArray("RTTY", name, count, &data), 0u) << name;
    EXPECT_EQ(count, 0u) << name;
    EXPECT_EQ(data, &sentinel) << name;  // no buffer handed out
  }
  uint32_t count = 0;
  uint8_t* data = nullptr;
  ASSERT_EQ(config_.GetProfileArray("RTTY", "UserData", count, &data), sizeof block);
  ASSERT_EQ(count, sizeof block);
  EXPECT_EQ(Bytes(data, data + count), Bytes(block, block + sizeof block));
  // The module allocated the buffer with new[], so it goes back through RegFree for the matching
  // delete[]. Null is allowed there and does nothing.
  config_.RegFree(data);
  config_.RegFree(nullptr);
  // Without a place for the buffer the read gives up before allocating one.
  EXPECT_EQ(config_.GetProfileArray("RTTY", "UserData", count, nullptr), 0u);
  // A count of 3 promises bytes that a null pointer cannot supply, so the write is refused.
  EXPECT_EQ(config_.WriteProfileArray("RTTY", "Bad", 3, nullptr), 0);
}

// In a writable store reads reach their section the way writes do, creating keys on the way. The
// caller still gets the fallback, but both section levels now exist.
TEST_F(ReadConfigTest, AReadInAWritableStoreLeavesTheSectionKeyBehind) {
  EXPECT_EQ(config_.GetProfileIntA("Fresh\\Deeper", "Missing", 42), 42u);
  EXPECT_TRUE(KeyExists(kStoreKey + "\\Fresh\\Deeper"));
}

TEST_F(ReadConfigTest, DeletionRemovesTheSubKeyOrElseTheValue) {
  ASSERT_EQ(config_.WriteProfileInt("RTTY", "Baud", 500), 1);
  // RTTY now holds a value and a sub-key with the same name, so the order of deletion can be
  // observed.
  ASSERT_EQ(config_.WriteProfileInt("RTTY\\Baud", "Inner", 1), 1);  // a sub-key also named Baud
  // WriteProfileInt would stop at RTTY\Busy and name the value "Deep\V", so the third key level
  // has to be made through the registry directly.
  Put(kStoreKey + "\\RTTY\\Busy\\Deep", "V", reg::kRegDword,
      {1, 0, 0, 0});  // deeper than writes go
  ASSERT_EQ(config_.WriteProfileInt(nullptr, "Top", 1), 1);

  EXPECT_EQ(config_.WriteProfileStringA("RTTY", "Baud", nullptr), 1);  // the sub-key goes first
  EXPECT_FALSE(KeyExists(kStoreKey + "\\RTTY\\Baud"));
  EXPECT_TRUE(Stored(kStoreKey + "\\RTTY", "Baud"));
  // The trailing backslash is dropped before the walk, and the lower-case name still matches. With
  // the sub-key gone, deletion falls through to the value.
  EXPECT_EQ(config_.WriteProfileStringA("RTTY\\", "baud", nullptr), 1);  // then the value
  EXPECT_FALSE(Stored(kStoreKey + "\\RTTY", "Baud"));
  EXPECT_EQ(config_.WriteProfileStringA("RTTY", "Baud", nullptr), 0);  // nothing left
  // Deletion opens each segment without creating it, so a missing section ends the walk with 0.
  EXPECT_EQ(config_.WriteProfileStringA("Nowhere", "Baud", nullptr), 0);
  // Busy still has a sub-key of its own: the deletion is refused and the whole branch stays.
  EXPECT_EQ(config_.WriteProfileStringA("RTTY", "Busy", nullptr), 0);
  EXPECT_TRUE(KeyExists(kStoreKey + "\\RTTY\\Busy\\Deep"));
  // Deletion walks the whole section, past the two levels that writes stop at.
  EXPECT_EQ(config_.WriteProfileStringA("RTTY\\Busy\\Deep", "V", nullptr), 1);
  EXPECT_FALSE(Stored(kStoreKey + "\\RTTY\\Busy\\Deep", "V"));
  // With a null section the walk ends at the store's own key.
  EXPECT_EQ(config_.WriteProfileStringA(nullptr, "Top", nullptr), 1);
  EXPECT_FALSE(Stored(kStoreKey, "Top"));
}

TEST_F(ReadConfigTest, AStoreWithoutKeyGivesDefaultsAndWritesNothing) {
  CReadConfig none;  // never created
  std::string garbage = "no hive here";
  // Replaces the hive file after the fixture opened its store, so config_ keeps a handle from
  // before the damage.
  std::ofstream(System()) << garbage;
  CReadConfig damaged;  // created over a hive that cannot be parsed
  damaged.Create("QZMode", 1);
  // Both stores hold no key, one because Create was not called and the other because Create
  // failed. Their methods check for that first and return fallbacks, empty results or 0.
  for (CReadConfig* store : {&none, &damaged}) {
    EXPECT_EQ(store->Valid(), 0);
    EXPECT_EQ(store->GetProfileIntA("RTTY", "Baud", 455), 455u);
    EXPECT_EQ(store->GetProfileStringA("RTTY", "T", "d"), "d");
    uint32_t count = 5;
    uint8_t* data = nullptr;
    EXPECT_EQ(store->GetProfileArray("RTTY", "UserData", count, &data), 0u);
    EXPECT_EQ(count, 0u);
    // Starts with an entry to show that the list is emptied even without a key.
    std::list<std::string> list{"x"};
    store->GetProfileStrings("RTTY", "L", list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(store->WriteProfileInt("RTTY", "Baud", 1), 0);
    EXPECT_EQ(store->WriteProfileStringA("RTTY", "T", "x"), 0);
    // Deletion walks from the hive with handles of its own, so the missing key does not stop it by
    // itself; the check ahead of it does.
    EXPECT_EQ(store->WriteProfileStringA("RTTY", "T", nullptr), 0);
    EXPECT_EQ(store->WriteProfileArray("RTTY", "A", 1, reinterpret_cast<const uint8_t*>("x")), 0);
    EXPECT_EQ(store->WriteProfileStrings("RTTY", "L", {"a"}), 0);
    store->Flush();
  }
  // Neither Create nor the failed calls may have rewritten the damaged file.
  EXPECT_EQ(ReadText(System()), garbage);
  // The open store keeps failing cleanly too: its writes meet the damaged file.
  EXPECT_EQ(config_.WriteProfileInt("RTTY", "Baud", 1), 0);
  // This store has a key and gets past the first check, so the failure comes from the registry
  // calls. The caller sees the same fallback.
  EXPECT_EQ(config_.GetProfileIntA("RTTY", "Baud", 7), 7u);
  EXPECT_EQ(ReadText(System()), garbage);
}

TEST_F(ReadConfigTest, CopiesHoldKeysOfTheirOwn) {
  ASSERT_EQ(config_.WriteProfileInt("RTTY", "Baud", 500), 1);
  // Held by pointer so that reset can destroy it in mid-test, while the other two stores stay in
  // use.
  auto copy = std::make_unique<CReadConfig>(config_);
  CReadConfig assigned;
  assigned.Create("Other", 1);  // its key is closed by the assignment
  assigned = *copy;
  copy.reset();  // closes only the copy's key
  EXPECT_EQ(config_.GetProfileIntA("RTTY", "Baud", 0), 500u);
  EXPECT_EQ(assigned.Valid(), 1);
  // Both objects have separate handles to one key, so a value written through one is read back
  // through the other.
  EXPECT_EQ(assigned.WriteProfileInt("RTTY", "Baud", 600), 1);
  EXPECT_EQ(config_.GetProfileIntA("RTTY", "Baud", 0), 600u);
  CReadConfig& self = assigned;
  // Assigning to itself returns at the address check, so the key stays open and readable.
  assigned = self;
  EXPECT_EQ(assigned.GetProfileIntA("RTTY", "Baud", 0), 600u);
  const CReadConfig blank;
  CReadConfig blankCopy(blank);
  EXPECT_EQ(blankCopy.Valid(), 0);
  // Assigning a store without a key swaps the held key into a temporary, which closes it, and
  // leaves this object without one.
  assigned = blank;
  EXPECT_EQ(assigned.Valid(), 0);
}

TEST_F(ReadConfigTest, ASecondCreateMovesTheStore) {
  config_.Create("Second", 1);
  ASSERT_EQ(config_.Valid(), 1);
  ASSERT_EQ(config_.WriteProfileInt(nullptr, "V", 3), 1);
  EXPECT_TRUE(Stored("Software\\Korvalin\\Second", "V"));
  // The old key stays empty, so the write went through the new handle alone.
  EXPECT_FALSE(Stored(kStoreKey, "V"));
  // Deletion follows the new path too.
  EXPECT_EQ(config_.WriteProfileStringA(nullptr, "V", nullptr), 1);
  // Deletion finds its target from the stored path and not from the open key, so Create has to
  // replace both together.
  EXPECT_FALSE(Stored("Software\\Korvalin\\Second", "V"));
}

TEST_F(ReadConfigTest, SubsetChangesNoLocation) {
  std::string longSubset(400, 's');
  // These cover the ways the field is filled: backslash appended, already there, too short for one
  // at a single character, empty, and null. The 400 characters are cut to 254; a backslash and the
  // final zero then fill the 256 bytes exactly.
  for (const char* subset :
       {"Sub", "Sub\\", "x", "", static_cast<const char*>(nullptr), longSubset.c_str()}) {
    config_.Subset(subset);
    ASSERT_EQ(config_.WriteProfileInt("RTTY", "Baud", 1), 1);
    EXPECT_TRUE(Stored(kStoreKey + "\\RTTY", "Baud"));
  }
  config_.Flush();
}

// Read-only stores: the checks run in a child process that the permissions bind.
class ReadOnlyStoreTest : public ReadConfigTest {
 protected:
  void SetUp() override {
    ReadConfigTest::SetUp();
    ASSERT_EQ(config_.WriteProfileInt("RTTY", "Baud", 500), 1);
    ASSERT_EQ(config_.WriteProfileStringA("RTTY", "Call", "DL0XX"), 1);
    // Taken after the last permitted write, as the state that Check compares with.
    before_ = ReadText(System());
    chmod(System().c_str(), 0444);
    // The directory loses write access too, since a read-only file can still be replaced by
    // renaming another one over it.
    chmod(dir_.path().c_str(), 0555);
  }
  // Files can be removed only from a writable directory, so the rights return before dir_ is
  // destroyed.
  void TearDown() override { chmod(dir_.path().c_str(), 0700); }

  // GoogleTest failures raised in a child process would not reach this one. The checks are
  // therefore counted in the child and the number of failures comes back as the result, 0 meaning
  // that all passed.
  void Check(const std::function<void(qztest::ChildChecks&)>& checks) {
    int rc = qztest::WithoutWriteRights({System(), dir_.path()}, [&] {
      qztest::ChildChecks c;
      checks(c);
      return c.failures();
    });
    // If the mode bits do not stop writes, the checks would prove nothing, so the test is skipped.
    // The skip returns from Check only.
    if (rc == qztest::kPermissionsDoNotBind) GTEST_SKIP() << "permissions do not bind";
    EXPECT_EQ(rc, 0);
    // Comparing the whole file also catches a write that reports failure but still changes
    // something.
    EXPECT_EQ(ReadText(System()), before_);
  }

  std::string before_;
};

TEST_F(ReadOnlyStoreTest, ReadsWorkAndEveryWriteFails) {
  Check([](qztest::ChildChecks& c) {
    // The child opens a store of its own, because config_ got its key with write access before the
    // rights were taken away.
    CReadConfig store;
    // Opening for writing is refused, so Create tries again for reading only and from then on
    // opens keys without creating them. The store is still valid.
    store.Create("QZMode", 1);
    c.Expect(store.Valid() == 1, "the existing key opens");
    c.Expect(store.GetProfileIntA("RTTY", "Baud", 455) == 500, "integer read");
    c.Expect(store.GetProfileStringA("RTTY", "Call", "") == "DL0XX", "text read");
    // A read-only store does not create the section on the way, unlike a writable one; the caller
    // gets the fallback in both cases.
    c.Expect(store.GetProfileIntA("Missing", "Baud", 455) == 455, "missing section read");
    c.Expect(store.WriteProfileInt("RTTY", "Baud", 1) == 0, "integer write");
    c.Expect(store.WriteProfileStringA("RTTY", "Call", "X") == 0, "text write");
    // The read-only flag stops this before the deletion walk begins.
    c.Expect(store.WriteProfileStringA("RTTY", "Call", nullptr) == 0, "deletion");
    const uint8_t byte = 1;
    c.Expect(store.WriteProfileArray("RTTY", "UserData", 1, &byte) == 0, "array write");
    c.Expect(store.WriteProfileStrings("RTTY", "L", {"a"}) == 0, "list write");
    store.Flush();
  });
}

TEST_F(ReadOnlyStoreTest, AMissingVendorOrPathLeavesNoKey) {
  Check([](qztest::ChildChecks& c) {
    // In turn the path, the vendor and only the last of three segments are missing. In the last
    // case QZMode and RTTY do open, but one missing segment is enough to leave the store without a
    // key.
    for (auto [company, path] : {std::pair<const char*, const char*>{"Korvalin", "Absent"},
                                 {"Absent", "QZMode"},
                                 {"Korvalin", "QZMode\\RTTY\\Absent"}}) {
      CReadConfig store;
      store.SetCompany(company);
      store.Create(path, 1);
      c.Expect(store.Valid() == 0, path);
      c.Expect(store.GetProfileIntA("RTTY", "Baud", 455) == 455, "default");
    }
  });
}

}  // namespace
