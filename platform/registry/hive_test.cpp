// The hive's text form: exact layout of every value form, and what the parser
// accepts and refuses.
#include "platform/registry/hive.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::registry::detail {
namespace {

// Takes the length from the view, so a NUL inside or at the end survives when the view was built
// with a size.
std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// Uses EXPECT because a gtest ASSERT needs a function that returns void. After a failed parse the
// caller still gets the tree as the parser left it.
HiveKey ParseOk(std::string_view text) {
  HiveKey root("HKEY_LOCAL_MACHINE");
  std::string error;
  EXPECT_TRUE(ParseHive(text, &root, &error)) << error;
  return root;
}

// Pins the text byte for byte, with values in the order they were set. Each value below picks a
// different form: dword, quoted string, plain hex or hex with its type code.
TEST(HiveText, EveryValueFormIsWrittenExactly) {
  HiveKey root("HKEY_LOCAL_MACHINE");
  HiveKey& rtty = root.AddChild("Software").AddChild("Korvalin").AddChild("RTTY");
  // The bytes are stored low byte first, so c7 01 00 00 is written as dword:000001c7.
  rtty.SetValue("Baud", 4, {0xc7, 0x01, 0x00, 0x00});
  rtty.SetValue("Short", 4, {0x01, 0x02});  // not 4 bytes: kept as typed hex
  rtty.SetValue("Name", 1, Bytes("a \"q\" \\ b"));
  rtty.SetValue("Utf8", 1, Bytes("gr\xC3\xBC\xC3\x9F"));
  // The explicit size keeps the NUL. A string holding one is not written in quotes but as hex(1),
  // so that no byte is lost.
  rtty.SetValue("Zero", 1, Bytes(std::string_view("ab\0", 3)));
  // 0xC3 starts a two-byte UTF-8 sequence that never ends here. Invalid UTF-8 also falls back to
  // hex(1).
  rtty.SetValue("Bad8", 1, {0xC3});
  rtty.SetValue("Empty", 1, {});
  rtty.SetValue("Path", 2, Bytes("%X%"));
  rtty.SetValue("UserData", 3, {0x00, 0xff});
  rtty.SetValue("NoData", 3, {});
  rtty.SetValue("List", 7, {'a', 0, 'b', 'c', 0, 0});
  // The empty name is written as @ without quotes, and the type code in the parentheses is
  // hexadecimal.
  rtty.SetValue("", 0x4000001a, {0x10});
  rtty.SetValue("C\\K", 4, {1, 0, 0, 0});
  // A key without values still gets its section, or it would vanish on reading back.
  rtty.AddChild("Empty Key");

  EXPECT_EQ(SerializeHive(root),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Korvalin]\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Korvalin\\RTTY]\n"
            "\"Baud\"=dword:000001c7\n"
            "\"Short\"=hex(4):01,02\n"
            "\"Name\"=\"a \\\"q\\\" \\\\ b\"\n"
            "\"Utf8\"=\"gr\xC3\xBC\xC3\x9F\"\n"
            "\"Zero\"=hex(1):61,62,00\n"
            "\"Bad8\"=hex(1):c3\n"
            "\"Empty\"=\"\"\n"
            "\"Path\"=hex(2):25,58,25\n"
            "\"UserData\"=hex:00,ff\n"
            "\"NoData\"=hex:\n"
            "\"List\"=hex(7):61,00,62,63,00,00\n"
            "@=hex(4000001a):10\n"
            "\"C\\\\K\"=dword:00000001\n"
            "\n"
            "[HKEY_LOCAL_MACHINE\\Software\\Korvalin\\RTTY\\Empty Key]\n"
            "\n");
  EXPECT_EQ(ParseOk(SerializeHive(root)), root);
}

TEST(HiveText, LongHexDataWrapsAndReadsBack) {
  HiveKey root("HKEY_CURRENT_USER");
  std::vector<uint8_t> block(300);
  // The cast keeps the low eight bits: index 37 gives 259, stored as 3.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  root.AddChild("Software").SetValue("Block", 3, block);
  std::string text = SerializeHive(root);

  size_t lines = 0, start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    start = end + 1;
    ++lines;
  }
  // 300 bytes at two digits and a comma take about 900 characters, which cannot fit in ten lines
  // of 80.
  EXPECT_GT(lines, 10u);
  HiveKey back("HKEY_CURRENT_USER");
  std::string error;
  ASSERT_TRUE(ParseHive(text, &back, &error)) << error;
  EXPECT_EQ(back, root);
}

// The root's section appears only when the root has values; in the first test it has none and the
// text starts with Software.
TEST(HiveText, RootValuesGetASectionOfTheirOwn) {
  HiveKey root("HKEY_CURRENT_USER");
  // Four different bytes show the order: 01 02 03 04 must come out as 04030201.
  root.SetValue("Top", 4, {1, 2, 3, 4});
  EXPECT_EQ(
      SerializeHive(root),
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER]\n\"Top\"=dword:04030201\n\n");
}

TEST(HiveText, AcceptsTheUsualVariantsOfTheFormat) {
  HiveKey expected("HKEY_LOCAL_MACHINE");
  HiveKey& key = expected.AddChild("Software").AddChild("A");
  key.SetValue("Bin", 3, {0x0a, 0xbc, 0x01});
  key.SetValue("N", 4, {0xff, 0, 0, 0});
  key.SetValue("T", 1, Bytes("x"));

  const char* variants[] = {
      // CRLF line ends, byte-order mark, comments, blank lines
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n; note\r\n"
      "[HKEY_LOCAL_MACHINE\\Software\\A]\r\n\"Bin\"=hex:0a,bc,01\r\n\"N\"=dword:000000ff\r\n"
      "\"T\"=\"x\"\r\n",
      // upper-case hex, hex(3) for binary, a wrapped line, a lower-case root
      "Windows Registry Editor Version 5.00\n[hkey_local_machine\\Software\\A]\n"
      "\"Bin\"=hex(3):0A,BC,\\\n   01\n\"N\"=dword:000000FF\n\"T\"=\"x\"\n",
      // the same key in two sections, a value written twice (the last one wins),
      // no blank lines, spaces around the bytes and at line ends
      "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\Software\\A]\n"
      "\"Bin\"=hex:00\n\"N\"=dword:000000ff  \n[HKEY_LOCAL_MACHINE\\Software\\a]\n"
      "\"BIN\"=hex: 0a , bc,01\n\"T\"=\"x\"\n",
  };
  // Compares the written text with that of the expected tree, which checks names, types, bytes and
  // order at once. In the last variant "a" and "BIN" must land in the existing "A" and "Bin", with
  // the later bytes replacing 00.
  for (const char* text : variants) {
    HiveKey root = ParseOk(text);
    // Same values and keys; the names keep the spelling they were first written with.
    EXPECT_EQ(SerializeHive(root), SerializeHive(expected)) << text;
  }
}

// HiveFile::Load depends on this: it hands the parser empty text when the file is missing. Text
// that is not empty does need the header.
TEST(HiveText, EmptyTextIsAnEmptyHive) {
  HiveKey root = ParseOk("");
  EXPECT_EQ(root, HiveKey("HKEY_LOCAL_MACHINE"));
}

TEST(HiveText, RefusesWhatItCannotReadLosslessly) {
  const std::string h = "Windows Registry Editor Version 5.00\n";
  // `h` is a valid header and `k` adds a valid key, so in the cases built on them the fault lies
  // in what follows.
  const std::string k = h + "[HKEY_LOCAL_MACHINE\\Software]\n";
  const std::string cases[] = {
      "garbage\n",
      "\x01\x02\x03\xff",
      "[HKEY_LOCAL_MACHINE\\Software]\n",  // no header
      h + "\"Baud\"=dword:00000001\n",     // value before any key
      h + "[HKEY_CURRENT_USER\\Software]\n",
      h + "[-HKEY_LOCAL_MACHINE\\Software]\n",
      h + "[HKEY_LOCAL_MACHINE\\Software\\\\A]\n",
      h + "[HKEY_LOCAL_MACHINE\\Software\n",
      k + "\"Baud\"=dword:000000001\n",
      k + "\"Baud\"=dword:000001\n",  // cut off: a dword is eight digits
      k + "\"Baud\"=dword:FF\n",
      k + "\"Baud\"=hex:01,0\n",  // cut off: a byte is two digits
      k + "\"Baud\"=hex:a\n",
      k + "\"Baud\"=hex:01,\\\n  2\n",
      k + "\"Baud\"=dword:\n",
      k + "\"Baud\"=dword:12g\n",
      k + "\"Baud\"=-\n",
      k + "\"Baud\"=\n",
      k + "\"Baud\"=hex:1,\n",
      k + "\"Baud\"=hex:123\n",
      k + "\"Baud\"=hex:01,,02\n",
      k + "\"Baud\"=hex(xyz):01\n",
      k + "\"Baud\"=hex(123456789):01\n",
      k + "\"Baud\"=hex:01,\\\n",
      k + "\"Baud\"=\"open\n",
      k + "\"Baud\"=\"a\\nb\"\n",
      k + "\"Baud\"=\"a\" x\n",
      k + "\"Ba\tud\"=\"a\"\n",
      k + "\"\"=\"a\"\n",
      k + "Baud=dword:00000001\n",
      k + "\"Baud\" = dword:00000001\n",
  };
  for (const std::string& text : cases) {
    // A new root for each case keeps anything left by a refused text out of the next one.
    HiveKey root("HKEY_LOCAL_MACHINE");
    std::string error;
    EXPECT_FALSE(ParseHive(text, &root, &error)) << text;
    // Load shows this reason to the user after the path, so a refusal must not leave it empty.
    EXPECT_FALSE(error.empty()) << text;
  }
}

TEST(HiveText, ErrorsNameTheLine) {
  HiveKey root("HKEY_LOCAL_MACHINE");
  std::string error;
  ASSERT_FALSE(ParseHive("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\A]\nx\n",
                         &root, &error));
  EXPECT_EQ(error.rfind("line 4:", 0), 0u) << error;
}

TEST(HiveKeyTree, NamesAreCaseInsensitiveAndCasePreserving) {
  HiveKey root("HKEY_CURRENT_USER");
  HiveKey& rtty = root.AddChild("RTTY");
  // Compares addresses: adding under another spelling must return the same node, not a second one.
  EXPECT_EQ(&root.AddChild("rtty"), &rtty);
  EXPECT_EQ(root.Child("Rtty"), &rtty);
  EXPECT_EQ(rtty.name(), "RTTY");

  rtty.SetValue("Baud", 4, {1, 0, 0, 0});
  // Setting under another spelling replaces the data but keeps the one entry and its first name.
  rtty.SetValue("BAUD", 4, {2, 0, 0, 0});
  ASSERT_EQ(rtty.Values().size(), 1u);
  EXPECT_EQ(rtty.Values()[0].name, "Baud");
  EXPECT_EQ(rtty.Value("baud")->data, (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_TRUE(rtty.RemoveValue("bAUD"));
  EXPECT_EQ(rtty.Value("Baud"), nullptr);
  EXPECT_TRUE(root.RemoveChild("rTTY"));
  EXPECT_EQ(root.Child("RTTY"), nullptr);
}

TEST(HiveKeyTree, NameRules) {
  EXPECT_TRUE(ValidKeySegment("QZMode"));
  // 255 bytes is the longest level allowed; the 256 below is the first length refused.
  EXPECT_TRUE(ValidKeySegment(std::string(255, 'k')));
  EXPECT_TRUE(ValidKeySegment("a]b[c d"));
  EXPECT_FALSE(ValidKeySegment(""));
  EXPECT_FALSE(ValidKeySegment(std::string(256, 'k')));
  EXPECT_FALSE(ValidKeySegment("a\\b"));
  EXPECT_FALSE(ValidKeySegment("a\nb"));
  // The empty name is valid for a value, where it is written as @, but not for a key level.
  EXPECT_TRUE(ValidValueName(""));
  EXPECT_TRUE(ValidValueName("C\\K \"q\""));
  EXPECT_FALSE(ValidValueName("a\rb"));
  // One byte over the limit of 16383.
  EXPECT_FALSE(ValidValueName(std::string(16384, 'v')));
}

}  // namespace
}  // namespace qz::registry::detail
