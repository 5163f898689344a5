// qzreg: query, add and delete keys and values of the file-backed registry
// hives, with the verbs and switches of the Windows reg tool.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"

namespace reg = qz::registry;

namespace {

// The raw string prints backslashes and the \0 separator just as a user types them. The text must
// not contain a closing parenthesis directly followed by a double quote, which would end the
// literal. ParseArgs and DataFor hold the rules described here, so a new switch or type has to
// change in both places.
constexpr const char* kUsage = R"(qzreg: reads and changes the registry hives of the mode modules.

  qzreg query  KEY [/v NAME | /ve]
  qzreg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
  qzreg delete KEY [/v NAME | /ve | /va] [/f]

  KEY    ROOT\SubKey, ROOT one of HKLM, HKCU, HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER
  /v     the value to query, add or delete
  /ve    the unnamed (default) value
  /va    delete every value of the key (the key itself stays)
  /t     REG_SZ (the default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD or REG_BINARY
  /d     the data: text; for REG_DWORD a decimal number (a negative one is stored
         as its 32-bit two's complement) or 0x and hex digits; for REG_BINARY hex
         digits; for REG_MULTI_SZ strings separated by \0
  /s     the separator of REG_MULTI_SZ strings in /d instead of \0 (one character)
  /f     change or delete without asking

  Without /v, add creates the key and delete removes the key with all below it.
  The hives are system.reg (HKLM) and user.reg (HKCU) in $QZ_REGISTRY_DIR, or
  else in ${XDG_CONFIG_HOME:-~/.config}/korvalin.

  Examples:
    qzreg query HKLM\Software\Korvalin\QZMode\RTTY
    qzreg add HKLM\Software\Korvalin\QZMode\RTTY /v Baud /t REG_DWORD /d 500 /f
    qzreg delete HKLM\Software\Korvalin\QZMode\RTTY /v Baud /f
)";

// A failure that ends the program with its one-line message.
struct Failure {
  std::string message;
};

// Throws instead of calling exit, so the stack unwinds and open key handles are destroyed on the
// way to main. As it never returns, callers can use it as the last statement of a branch or of a
// function that has a result.
[[noreturn]] void Fail(const std::string& message) {
  throw Failure{"ERROR: " + message};
}

[[noreturn]] void Syntax(const std::string& why) {
  Fail("Invalid syntax: " + why + ". Type \"qzreg /?\" for usage.");
}

struct KeyPath {
  reg::Root root;
  std::string rootName;  // the long form, for output
  std::string subKey;    // below the root, no leading or trailing backslash
  std::string display() const { return subKey.empty() ? rootName : rootName + "\\" + subKey; }
};

// Changes ASCII letters only, whatever the locale is, and leaves the bytes of multibyte characters
// alone. Roots, verbs, switches, type names and answers to questions are compared after this,
// which makes them case-insensitive.
std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Splits at the first backslash: "hklm\Software\" gives LocalMachine and the subkey "Software".
// The rest keeps its case. Whether the levels of the subkey are acceptable is left to ValidSubKey
// in ParseArgs.
KeyPath ParseKey(const std::string& text) {
  // Without a backslash this is npos, and substr then takes the whole text as the root; the subkey
  // stays empty and means the root itself.
  size_t slash = text.find('\\');
  std::string root = Upper(text.substr(0, slash));
  KeyPath key;
  if (root == "HKLM" || root == "HKEY_LOCAL_MACHINE") {
    key.root = reg::Root::LocalMachine;
    key.rootName = "HKEY_LOCAL_MACHINE";
  } else if (root == "HKCU" || root == "HKEY_CURRENT_USER") {
    key.root = reg::Root::CurrentUser;
    key.rootName = "HKEY_CURRENT_USER";
  } else {
    Fail("Invalid key name \"" + text + "\": it must start with HKLM or HKCU.");
  }
  if (slash != std::string::npos) key.subKey = text.substr(slash + 1);
  // Drops a single trailing backslash, as shell completion or habit may leave one; a second one
  // stays in the subkey.
  if (!key.subKey.empty() && key.subKey.back() == '\\') key.subKey.pop_back();
  return key;
}

// The switches of one command line.
struct Options {
  // Upper case once parsed. It and the key stay unset when help is asked for, so main looks at
  // help before using either.
  std::string verb;
  KeyPath key;
  // An absent value and an empty name differ: absent makes add and delete work on the key itself,
  // empty means the default value.
  std::optional<std::string> value;  // /v NAME, or "" for /ve
  bool allValues = false;            // /va
  std::optional<std::string> type;
  std::optional<std::string> data;
  std::optional<std::string> separator;
  bool force = false;
  bool help = false;
};

bool IsHelp(const std::string& arg) {
  return arg == "/?" || arg == "-?" || arg == "--help" || arg == "-h" || arg == "/h";
}

// Checks the whole command line before a verb runs, so a syntax error leaves the hives unchanged.
// The order is fixed: help, verb, key, switches, then the rules that involve several switches,
// which need the switches in their final state.
Options ParseArgs(int argc, char** argv) {
  Options opt;
  std::vector<std::string> args(argv + 1, argv + argc);
  // "qzreg /?" and "qzreg VERB /?"; later, "/?" may be data.
  for (size_t i = 0; i < args.size() && i < 2; ++i) opt.help = opt.help || IsHelp(args[i]);
  if (opt.help) return opt;
  if (args.empty()) Syntax("no operation given");
  opt.verb = Upper(args[0]);
  if (opt.verb != "QUERY" && opt.verb != "ADD" && opt.verb != "DELETE") {
    Syntax("unknown operation \"" + args[0] + "\"");
  }
  if (args.size() < 2) Syntax("no key given");
  opt.key = ParseKey(args[1]);
  // Takes the next argument whatever it looks like and moves the loop index past it. That is why
  // "/d -5" and "/d /f" store "-5" and "/f" as data instead of reading them as switches.
  auto takeArgument = [&](size_t& i, const std::string& sw) {
    if (i + 1 >= args.size()) Syntax(sw + " needs an argument");
    return args[++i];
  };
  // The test is whether the optional holds something, not whether its text is empty, so a second
  // /d is refused even after an empty first one. /v and /ve share one field, so giving both is
  // refused here too.
  auto once = [](auto& field, const std::string& sw, auto value) {
    if (field) Syntax(sw + " given twice");
    field = value;
  };
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Either a slash or a dash introduces a switch. Other arguments, and a lone "/" or "-", give
    // an empty name that matches no branch and end as unexpected.
    std::string sw = a.size() > 1 && (a[0] == '/' || a[0] == '-') ? Upper(a.substr(1)) : "";
    if (sw == "V") {
      once(opt.value, a, takeArgument(i, a));
    } else if (sw == "VE") {
      once(opt.value, a, std::string());
    } else if (sw == "VA" && opt.verb == "DELETE") {
      // The verb is part of the condition, so a switch that does not belong to the verb, such as
      // /va with add, falls through to the unexpected argument error.
      opt.allValues = true;
    } else if (sw == "T" && opt.verb == "ADD") {
      once(opt.type, a, Upper(takeArgument(i, a)));
    } else if (sw == "D" && opt.verb == "ADD") {
      once(opt.data, a, takeArgument(i, a));
    } else if (sw == "S" && opt.verb == "ADD") {
      once(opt.separator, a, takeArgument(i, a));
    } else if (sw == "F" && opt.verb != "QUERY") {
      opt.force = true;
    } else {
      Syntax("unexpected argument \"" + a + "\"");
    }
  }
  // Names the hives cannot hold are refused before any hive is touched, so
  // that the message names the cause (and shows no control characters).
  if (!reg::ValidSubKey(opt.key.subKey)) {
    Fail("Invalid key name: each level is 1 to 255 bytes without control characters.");
  }
  if (opt.value && !reg::ValidValueName(*opt.value)) {
    Fail("Invalid value name: a name is at most 16383 bytes without control characters.");
  }
  if (opt.allValues && opt.value) Syntax("/va cannot be combined with /v or /ve");
  if (opt.verb == "ADD" && !opt.value && (opt.type || opt.data || opt.separator)) {
    Syntax("/t, /d and /s need /v or /ve");
  }
  return opt;
}

// Turns a status into the message for the user. The cases need no break because Fail does not
// return.
[[noreturn]] void StatusFailure(reg::Status status, const KeyPath& key) {
  switch (status) {
    case reg::Status::NotFound:
      Fail("The system was unable to find the specified registry key or value.");
    case reg::Status::AccessDenied: {
      // Refused for lack of rights: the hive cannot even be read, or only
      // not written.
      const std::string hive = reg::HivePath(key.root);
      // The hive's readability decides which of the two messages fits. errno is meaningful only
      // after access has failed, so it is tested second.
      if (access(hive.c_str(), R_OK) != 0 && errno == EACCES) {
        Fail("Access is denied: " + hive + " cannot be read.");
      }
      Fail("Access is denied: " + hive + " may not be written.");
    }
    case reg::Status::BadHive:
      Fail(reg::HivePath(key.root) + " cannot be parsed; it was left unchanged.");
    default:
      Fail(std::string(reg::StatusText(status)) + " on " + reg::HivePath(key.root) + ".");
  }
}

void Check(reg::Status status, const KeyPath& key) {
  if (status != reg::Status::Ok) StatusFailure(status, key);
}

// Opens the key at `path`, or creates it; Check reports a failure.
reg::KeyHandle OpenKeyAt(const KeyPath& path, reg::Access access) {
  reg::KeyHandle key;
  Check(reg::OpenKey(reg::RootKey(path.root), path.subKey, access, key.out()), path);
  return key;
}
reg::KeyHandle CreateKeyAt(const KeyPath& path) {
  reg::KeyHandle key;
  Check(reg::CreateKey(reg::RootKey(path.root), path.subKey, key.out()), path);
  return key;
}

// End of input counts as no, so a script without input on stdin cancels instead of changing the
// registry. An answer other than y or yes, in either case, also cancels. The prompt has no newline
// and is flushed so that it shows before the wait.
bool Confirm(const std::string& question) {
  std::cout << question << " (Yes/No)? " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  answer = Upper(answer);
  return answer == "Y" || answer == "YES";
}

// ---- data forms ----

const char* TypeName(uint32_t type) {
  // The position in the table is the type's number, so the order must not change and gaps cannot
  // be left out: 4 is REG_DWORD, 7 is REG_MULTI_SZ. Numbers from 12 up give null, and ShowType
  // then prints them in hex, 12 as "REG_0xC".
  static constexpr const char* kNames[] = {"REG_NONE",
                                           "REG_SZ",
                                           "REG_EXPAND_SZ",
                                           "REG_BINARY",
                                           "REG_DWORD",
                                           "REG_DWORD_BIG_ENDIAN",
                                           "REG_LINK",
                                           "REG_MULTI_SZ",
                                           "REG_RESOURCE_LIST",
                                           "REG_FULL_RESOURCE_DESCRIPTOR",
                                           "REG_RESOURCE_REQUIREMENTS_LIST",
                                           "REG_QWORD"};
  return type < std::size(kNames) ? kNames[type] : nullptr;
}

std::string HexBytes(const std::vector<uint8_t>& data) {
  std::string out;
  char buf[3];
  for (uint8_t b : data) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

// Data that does not have the form its type calls for, such as a REG_DWORD that is not 4 bytes
// long, falls through to the hex form at the end, as do types without a form of their own.
std::string ShowData(uint32_t type, const std::vector<uint8_t>& data) {
  if (data.empty()) return std::string();
  const char* text = reinterpret_cast<const char*>(data.data());
  // The length is bounded by the data because stored text may lack a zero byte; text that has one
  // is cut there.
  if (type == reg::kRegSz || type == reg::kRegExpandSz)
    return std::string(text, strnlen(text, data.size()));
  if (type == reg::kRegDword && data.size() == 4) {
    // The bytes are put together from the lowest up, the order in which DataFor writes them,
    // independent of the machine: F4 01 00 00 gives 0x1f4, which is 500.
    uint32_t v = static_cast<uint32_t>(data[0]) | static_cast<uint32_t>(data[1]) << 8 |
                 static_cast<uint32_t>(data[2]) << 16 | static_cast<uint32_t>(data[3]) << 24;
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(v));
    return buf;
  }
  // Strings are joined with a backslash and a zero, the separator /d takes by default. The first
  // empty string ends the list, and a last string without its zero byte is still shown in full.
  if (type == reg::kRegMultiSz) {
    std::string out;
    size_t pos = 0;
    while (pos < data.size()) {
      size_t len = strnlen(text + pos, data.size() - pos);
      if (len == 0) break;
      if (!out.empty()) out += "\\0";
      out.append(text + pos, len);
      pos += len + 1;
    }
    return out;
  }
  return HexBytes(data);
}

std::string ShowType(uint32_t type) {
  if (const char* name = TypeName(type)) return name;
  char buf[32];
  std::snprintf(buf, sizeof buf, "REG_0x%X", static_cast<unsigned>(type));
  return buf;
}

// Empty data gives 0. Leading zeros do not mean octal: "010" is 10.
uint32_t ParseDword(const std::string& text) {
  if (text.empty()) return 0;
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  // Needs a character after the prefix. A bare "0x" is parsed as decimal, stops at the x and is
  // refused.
  bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  if (hex || text[0] != '-') {
    unsigned long long v = std::strtoull(begin, &end, hex ? 16 : 10);
    // errno catches numbers too large for 64 bits, and the comparison those beyond 32 bits:
    // 4294967295 passes, 4294967296 does not. The end test refuses trailing text.
    if (errno == 0 && *end == '\0' && text[0] != '+' && text[0] != ' ' && v <= 0xFFFFFFFFull) {
      return static_cast<uint32_t>(v);
    }
  } else {
    // The conversion to unsigned wraps modulo 2^32, so -1 is stored as FFFFFFFF and -2147483648,
    // the lowest accepted, as 80000000.
    long long v = std::strtoll(begin, &end, 10);
    if (errno == 0 && *end == '\0' && v >= -2147483648LL) return static_cast<uint32_t>(v);
  }
  Fail("Invalid REG_DWORD data \"" + text + "\": give a 32-bit number.");
}

// Two digits make one byte, the high half first: "0Aff" gives 0A FF. Empty text gives no bytes.
std::vector<uint8_t> ParseBinary(const std::string& text) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<uint8_t> out;
  // An odd count is ruled out before the loop, which reads two characters at a time.
  bool ok = text.size() % 2 == 0;
  for (size_t i = 0; ok && i < text.size(); i += 2) {
    int hi = digit(text[i]), lo = digit(text[i + 1]);
    ok = hi >= 0 && lo >= 0;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  if (!ok) Fail("Invalid REG_BINARY data \"" + text + "\": give pairs of hex digits.");
  return out;
}

// Strings followed by one zero byte each, then one more zero byte.
std::vector<uint8_t> ParseMultiString(const std::string& text, const std::string& separator) {
  std::vector<uint8_t> out;
  if (!text.empty()) {
    size_t start = 0;
    while (true) {
      size_t at = text.find(separator, start);
      std::string part = text.substr(start, at - start);
      // An empty string would read as the end of the list, as it does in ShowData. A separator at
      // the start or end of the text, or two in a row, is therefore refused.
      if (part.empty()) Fail("Invalid REG_MULTI_SZ data: empty strings are not allowed.");
      out.insert(out.end(), part.begin(), part.end());
      out.push_back(0);
      if (at == std::string::npos) break;
      start = at + separator.size();
    }
  }
  out.push_back(0);
  return out;
}

// ---- the verbs ----

std::vector<uint8_t> ReadValue(reg::Key* key, const std::string& name, uint32_t* type,
                               const KeyPath& path) {
  // The first call, without a buffer, fetches the size; the second fills a buffer of that size and
  // may report a new one, to which the data is trimmed.
  uint32_t size = 0;
  Check(reg::QueryValue(key, name, type, nullptr, &size), path);
  std::vector<uint8_t> data(size);
  Check(reg::QueryValue(key, name, type, data.data(), &size), path);
  data.resize(size);
  return data;
}

void PrintValue(reg::Key* key, const std::string& name, const KeyPath& path) {
  uint32_t type = 0;
  std::vector<uint8_t> data = ReadValue(key, name, &type, path);
  std::cout << "    " << (name.empty() ? "(Default)" : name) << "    " << ShowType(type) << "    "
            << ShowData(type, data) << "\n";
}

int Query(const Options& opt) {
  const reg::KeyHandle key = OpenKeyAt(opt.key, reg::Access::Read);
  if (opt.value) {
    // Read before printing, so that a missing value prints nothing but the error.
    uint32_t type = 0;
    ReadValue(key.get(), *opt.value, &type, opt.key);
    std::cout << "\n" << opt.key.display() << "\n";
    PrintValue(key.get(), *opt.value, opt.key);
    std::cout << "\n";
    return 0;
  }
  // Both lists are fetched before the heading is printed, so a failure to enumerate leaves no
  // partial output.
  std::vector<std::string> values, subKeys;
  Check(reg::EnumValues(key.get(), &values), opt.key);
  Check(reg::EnumSubKeys(key.get(), &subKeys), opt.key);
  std::cout << "\n" << opt.key.display() << "\n";
  for (const std::string& name : values) PrintValue(key.get(), name, opt.key);
  std::cout << "\n";
  for (const std::string& sub : subKeys) std::cout << opt.key.display() << "\\" << sub << "\n";
  return 0;
}

// Converts the text of /d by the type, with REG_SZ and empty data as the defaults. It sets the
// type for SetValue and does not touch the hive.
std::vector<uint8_t> DataFor(const Options& opt, uint32_t* type) {
  std::string typeName = opt.type.value_or("REG_SZ");
  std::string data = opt.data.value_or("");
  // This check comes first so that a separator is refused for types that would ignore it, and
  // ParseMultiString gets exactly one character.
  if (opt.separator && (opt.separator->size() != 1 || typeName != "REG_MULTI_SZ")) {
    Syntax("/s takes one character and only with REG_MULTI_SZ");
  }
  if (typeName == "REG_SZ" || typeName == "REG_EXPAND_SZ") {
    // Text is stored without a terminating zero byte.
    *type = typeName == "REG_SZ" ? reg::kRegSz : reg::kRegExpandSz;
    return std::vector<uint8_t>(data.begin(), data.end());
  }
  if (typeName == "REG_DWORD") {
    *type = reg::kRegDword;
    uint32_t v = ParseDword(data);
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
  }
  if (typeName == "REG_BINARY") {
    *type = reg::kRegBinary;
    return ParseBinary(data);
  }
  if (typeName == "REG_MULTI_SZ") {
    *type = reg::kRegMultiSz;
    return ParseMultiString(data, opt.separator.value_or("\\0"));
  }
  Fail("Invalid type \"" + typeName +
       "\": use REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD or REG_BINARY.");
}

int Add(const Options& opt) {
  uint32_t type = 0;
  std::vector<uint8_t> data;
  if (opt.value) data = DataFor(opt, &type);  // bad data fails before anything changes
  const reg::KeyHandle key = CreateKeyAt(opt.key);
  if (opt.value) {
    uint32_t oldType = 0, oldSize = 0;
    // Passing no buffer asks just whether the value is there; the old type and size are not used
    // further.
    bool exists =
        reg::QueryValue(key.get(), *opt.value, &oldType, nullptr, &oldSize) == reg::Status::Ok;
    std::string shown = opt.value->empty() ? "(Default)" : *opt.value;
    if (exists && !opt.force && !Confirm("Value " + shown + " exists, overwrite")) {
      Fail("The operation was cancelled.");
    }
    Check(
        reg::SetValue(key.get(), *opt.value, type, data.data(), static_cast<uint32_t>(data.size())),
        opt.key);
  }
  std::cout << "The operation completed successfully.\n";
  return 0;
}

int Delete(const Options& opt) {
  if (!opt.value && !opt.allValues) {
    // Without this check an empty subkey would ask DeleteTree to work on the root.
    if (opt.key.subKey.empty()) Fail("Invalid key name: a root cannot be deleted.");
    if (!opt.force && !Confirm("Permanently delete the registry key " + opt.key.display())) {
      Fail("The operation was cancelled.");
    }
    Check(reg::DeleteTree(reg::RootKey(opt.key.root), opt.key.subKey), opt.key);
  } else {
    const reg::KeyHandle key = OpenKeyAt(opt.key, reg::Access::ReadWrite);
    std::vector<std::string> names;
    if (opt.allValues) {
      // The names are collected before the first deletion, so deleting does not disturb the
      // enumeration.
      Check(reg::EnumValues(key.get(), &names), opt.key);
    } else {
      uint32_t type = 0, size = 0;
      // A missing value is reported here, before the user is asked to confirm its deletion.
      Check(reg::QueryValue(key.get(), *opt.value, &type, nullptr, &size), opt.key);
      names.push_back(*opt.value);
    }
    std::string what =
        opt.allValues ? "all values under " + opt.key.display()
                      : "the registry value " + (opt.value->empty() ? "(Default)" : *opt.value);
    if (!opt.force && !Confirm("Delete " + what)) Fail("The operation was cancelled.");
    for (const std::string& name : names) Check(reg::DeleteValue(key.get(), name), opt.key);
  }
  std::cout << "The operation completed successfully.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    Options opt = ParseArgs(argc, argv);
    if (opt.help) {
      std::cout << kUsage;
      return 0;
    }
    if (opt.verb == "QUERY") return Query(opt);
    if (opt.verb == "ADD") return Add(opt);
    // ParseArgs accepts three verbs, so what is left is DELETE.
    return Delete(opt);
  } catch (const Failure& failure) {
    // Sends out what was already printed before the error, so that the two keep their order on a
    // terminal.
    std::cout.flush();
    std::cerr << failure.message << "\n";
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "ERROR: " << e.what() << "\n";
    return 1;
  }
}
