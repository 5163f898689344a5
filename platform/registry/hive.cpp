/*
 * Keeps a registry tree in memory and converts it to and from .reg-style text. SerializeHive walks
 * the tree depth first, writing each key's values before its children; ParseHive hands the text to
 * a Parser, which reads line by line and rebuilds the tree through AddChild and SetValue. A
 * HiveKey holds its values in a vector in first-written order, with a map from folded name to
 * position, and the two must change together. The writing and parsing halves must also agree on
 * escapes, digit counts and line wrapping, or a saved hive will not read back.
 */
#include "platform/registry/hive.h"

#include <algorithm>

namespace qz::registry::detail {

namespace {

// These three type codes have a notation of their own; other codes are written as hex(N).
constexpr uint32_t kTypeSz = 1;
constexpr uint32_t kTypeBinary = 3;
constexpr uint32_t kTypeDword = 4;
constexpr size_t kMaxKeySegment = 255;
constexpr size_t kMaxValueName = 16383;
// Limit checked before each hex byte after the first. The comma and backslash that end a wrapped
// line come on top, so such a line can reach 79 characters.
constexpr size_t kHexLineWidth = 77;

// Takes an unsigned char so that UTF-8 bytes from 0x80 up do not turn negative and count as
// controls. A zero byte is a control, so string data with a terminating zero is written as hex(1).
bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

bool HasControl(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return IsControl(static_cast<unsigned char>(c)); });
}

// Printable ASCII and well-formed UTF-8 sequences only: such data survives
// the quoted form and any text editor the owner opens the file with.
bool Quotable(const std::vector<uint8_t>& data) {
  size_t i = 0;
  while (i < data.size()) {
    uint8_t c = data[i];
    if (c < 0x80) {
      if (IsControl(c)) return false;
      ++i;
      continue;
    }
    // `extra` is the number of continuation bytes, `min` the smallest code point that needs a
    // sequence this long; anything below it is an overlong form.
    size_t extra;
    uint32_t min;
    if ((c & 0xE0) == 0xC0) {
      extra = 1;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      min = 0x10000;
    } else {
      return false;
    }
    // The sequence is cut off by the end of the data.
    if (i + extra >= data.size()) return false;
    // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three
    // continuation bytes. For C3 A9 the code starts as 3 and becomes 3 << 6 | 0x29 = 0xE9.
    uint32_t code = c & (0x3Fu >> extra);
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t next = data[i + k];
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3Fu);
    }
    // Refuses overlong forms (C0 80 gives 0, below 0x80), codes past the Unicode range and
    // surrogates.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Escapes just the quote and the backslash, the two escapes Parser::Quoted accepts.
void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

// `value` in lower-case hex, at least `width` digits.
void AppendHex(std::string& out, uint32_t value, int width) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Eight digits hold any 32-bit value, so `width` must not exceed 8. Digits are produced lowest
  // first and copied out in reverse; the do loop gives zero its one digit.
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0 || n < width);
  while (n > 0) out += buf[--n];
}

void AppendValue(std::string& out, const HiveValue& v) {
  size_t lineStart = out.size();
  if (v.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, v.name);
  }
  out += '=';
  // A dword of any other size falls through to hex(4), which keeps its exact bytes.
  if (v.type == kTypeDword && v.data.size() == 4) {
    // The data is little-endian: c7 01 00 00 becomes 0x1c7 and is written as dword:000001c7.
    uint32_t value = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
                     static_cast<uint32_t>(v.data[2]) << 16 |
                     static_cast<uint32_t>(v.data[3]) << 24;
    out += "dword:";
    AppendHex(out, value, 8);
  } else if (v.type == kTypeSz && Quotable(v.data)) {
    AppendQuoted(out,
                 std::string_view(reinterpret_cast<const char*>(v.data.data()), v.data.size()));
  } else {
    if (v.type == kTypeBinary) {
      out += "hex:";
    } else {
      out += "hex(";
      AppendHex(out, v.type, 1);
      out += "):";
    }
    // Empty data leaves nothing after the colon, which HexBytes reads back as no bytes.
    for (size_t i = 0; i < v.data.size(); ++i) {
      if (i > 0) {
        out += ',';
        // The length counts the comma just added plus the two digits to come. After
        // "UserData"=hex: (15 characters) 21 bytes fit, since 15 + 63 + 2 exceeds 77; a
        // continuation line takes 25.
        if (out.size() - lineStart + 2 > kHexLineWidth) {
          out += "\\\n  ";
          // Steps back over the two-space indent so that it counts towards the new line's width.
          lineStart = out.size() - 2;
        }
      }
      AppendHex(out, v.data[i], 2);
    }
  }
  out += '\n';
}

// A root without values gets no section, as the parser starts from the root anyway. Any other key
// is written even when empty, since otherwise it would be lost on reading.
void AppendKey(std::string& out, const HiveKey& key, const std::string& path, bool isRoot) {
  if (!isRoot || !key.Values().empty()) {
    out += '[';
    out += path;
    out += "]\n";
    for (const HiveValue& v : key.Values()) AppendValue(out, v);
    out += '\n';
  }
  for (const HiveKey* child : key.Children()) {
    AppendKey(out, *child, path + '\\' + child->name(), false);
  }
}

// ---- parsing ----

std::string_view TrimLeft(std::string_view s) {
  size_t i = s.find_first_not_of(" \t");
  return i == std::string_view::npos ? std::string_view() : s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
  size_t i = s.find_last_not_of(" \t");
  return i == std::string_view::npos ? std::string_view() : s.substr(0, i + 1);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses minDigits..maxDigits hex digits making up all of `s`.
bool ParseHexNumber(std::string_view s, size_t minDigits, size_t maxDigits, uint32_t* out) {
  // Callers pass at most 8 as `maxDigits`, so the shifts below cannot lose bits.
  if (s.size() < minDigits || s.size() > maxDigits) return false;
  uint32_t value = 0;
  for (char c : s) {
    int d = HexDigit(c);
    if (d < 0) return false;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  *out = value;
  return true;
}

// One pass over one text. Only NextLine moves the position and line number, and an error message
// is set through Fail. Keys and values go straight into the tree as they are read, so a failure
// leaves the earlier ones in place.
class Parser {
 public:
  Parser(std::string_view text, HiveKey* root, std::string* error)
      : text_(text), root_(root), error_(error) {}

  bool Run() {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;  // a byte-order mark some editors add
    bool sawHeader = false;
    // Null until the first key section. The pointer stays valid while more keys are added, because
    // each child lives in its own heap allocation.
    HiveKey* current = nullptr;
    std::string_view line;
    while (NextLine(&line)) {
      std::string_view body = TrimRight(TrimLeft(line));
      // Blank lines and comments are skipped before the header too, so a text made up of nothing
      // else is an empty hive.
      if (body.empty() || body.front() == ';') continue;
      if (!sawHeader) {
        if (body != kHiveHeader) return Fail("not a registry hive (missing header)");
        sawHeader = true;
        continue;
      }
      if (body.front() == '[') {
        current = KeySection(body);
        if (!current) return false;
      } else if (body.front() == '"' || body.front() == '@') {
        if (!current) return Fail("value outside a key section");
        if (!ValueLine(body, current)) return false;
      } else {
        return Fail("unrecognised line");
      }
    }
    return true;
  }

 private:
  // The last line needs no newline, and a final newline yields no extra empty line. A carriage
  // return before the newline is dropped, so CRLF files read the same.
  bool NextLine(std::string_view* line) {
    if (pos_ >= text_.size()) return false;
    size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    *line = text_.substr(pos_, end - pos_);
    if (!line->empty() && line->back() == '\r') line->remove_suffix(1);
    pos_ = end + 1;
    ++lineNo_;
    return true;
  }

  // Names the line read last, which for wrapped hex data is the latest continuation line. Returns
  // false so that callers can return its result directly.
  bool Fail(const char* what) {
    *error_ = "line " + std::to_string(lineNo_) + ": " + what;
    return false;
  }

  HiveKey* KeySection(std::string_view body) {
    if (body.size() < 2 || body.back() != ']') {
      Fail("unterminated key section");
      return nullptr;
    }
    std::string_view path = body.substr(1, body.size() - 2);
    size_t slash = path.find('\\');
    std::string_view rootName = path.substr(0, slash);
    if (FoldCase(rootName) != FoldCase(root_->name())) {
      Fail("key outside this hive's root");
      return nullptr;
    }
    HiveKey* key = root_;
    // Takes one segment per round; the last has no backslash after it and ends the loop. A
    // trailing or doubled backslash gives an empty segment, which is refused.
    while (slash != std::string_view::npos) {
      path.remove_prefix(slash + 1);
      slash = path.find('\\');
      std::string_view segment = path.substr(0, slash);
      if (!ValidKeySegment(segment)) {
        Fail("invalid key name");
        return nullptr;
      }
      // Missing parents are created on the way, so sections may come in any order, and a repeated
      // section adds to the same key.
      key = &key->AddChild(segment);
    }
    return key;
  }

  // Reads a quoted string at the start of `s` (escapes \\ and \"), leaving
  // `s` just past the closing quote.
  bool Quoted(std::string_view& s, std::string* out) {
    // Starts past the opening quote, which the caller has already seen.
    size_t i = 1;
    out->clear();
    while (i < s.size()) {
      char c = s[i];
      if (c == '"') {
        s.remove_prefix(i + 1);
        return true;
      }
      if (c == '\\') {
        if (i + 1 >= s.size() || (s[i + 1] != '\\' && s[i + 1] != '"')) {
          return Fail("bad escape in quoted text");
        }
        c = s[++i];
      } else if (IsControl(static_cast<unsigned char>(c))) {
        return Fail("control character in quoted text");
      }
      out->push_back(c);
      ++i;
    }
    return Fail("unterminated quoted text");
  }

  bool ValueLine(std::string_view s, HiveKey* key) {
    std::string name;
    if (s.front() == '@') {
      s.remove_prefix(1);
    } else {
      if (!Quoted(s, &name)) return false;
      // The unnamed value is spelled @, so an empty quoted name is refused.
      if (name.empty() || !ValidValueName(name)) return Fail("invalid value name");
    }
    if (s.empty() || s.front() != '=') return Fail("expected '=' after the value name");
    s.remove_prefix(1);

    if (!s.empty() && s.front() == '"') {
      std::string text;
      if (!Quoted(s, &text)) return false;
      if (!TrimRight(s).empty()) return Fail("text after quoted data");
      // A name repeated within a key replaces the earlier data, so the last line wins.
      key->SetValue(name, kTypeSz, std::vector<uint8_t>(text.begin(), text.end()));
      return true;
    }
    if (s.starts_with("dword:")) {
      uint32_t v;
      // Exactly eight digits, as written: a shorter run is a value cut off.
      if (!ParseHexNumber(s.substr(6), 8, 8, &v)) return Fail("bad dword data");
      key->SetValue(name, kTypeDword,
                    {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                     static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)});
      return true;
    }
    uint32_t type;
    if (s.starts_with("hex:")) {
      type = kTypeBinary;
      s.remove_prefix(4);
    } else if (s.starts_with("hex(")) {
      // In "hex(7):61" the close is at index 5, so the type digits are the one character from
      // index 4.
      size_t close = s.find("):");
      if (close == std::string_view::npos || !ParseHexNumber(s.substr(4, close - 4), 1, 8, &type)) {
        return Fail("bad hex type");
      }
      s.remove_prefix(close + 2);
    } else {
      return Fail("unrecognised value data");
    }
    std::vector<uint8_t> data;
    // May consume further lines; Run then carries on after the last of them.
    if (!HexBytes(s, &data)) return false;
    key->SetValue(name, type, std::move(data));
    return true;
  }

  // Comma-separated bytes; a line ending with a backslash continues on the next.
  bool HexBytes(std::string_view first, std::vector<uint8_t>* data) {
    // A copy, because the data may be joined from several lines while the views each cover one.
    std::string joined(first);
    while (!joined.empty() && joined.back() == '\\') {
      joined.pop_back();
      std::string_view next;
      if (!NextLine(&next)) return Fail("hex data continues past the end");
      // Trimming removes the writer's indent. Blank lines are not skipped here: one ends the
      // continuation.
      joined += TrimRight(TrimLeft(next));
    }
    std::string_view rest = joined;
    if (TrimLeft(rest).empty()) return true;
    while (true) {
      // Without a comma the rest is the last byte. A trailing comma leaves an empty piece, which
      // fails as a bad byte.
      size_t comma = rest.find(',');
      uint32_t byte;
      // Two digits to a byte: a single one is a byte cut off.
      if (!ParseHexNumber(TrimRight(TrimLeft(rest.substr(0, comma))), 2, 2, &byte)) {
        return Fail("bad hex byte");
      }
      data->push_back(static_cast<uint8_t>(byte));
      if (comma == std::string_view::npos) return true;
      rest.remove_prefix(comma + 1);
    }
  }

  // A view, so the caller's text must outlive the parser.
  std::string_view text_;
  HiveKey* root_;
  std::string* error_;
  size_t pos_ = 0;
  size_t lineNo_ = 0;
};

}  // namespace

// Folds A to Z only and leaves other bytes alone, independent of the locale; names that differ in
// the case of a non-ASCII letter are therefore different names.
std::string FoldCase(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool ValidKeySegment(std::string_view segment) {
  return !segment.empty() && segment.size() <= kMaxKeySegment &&
         segment.find('\\') == std::string_view::npos && !HasControl(segment);
}

bool ValidValueName(std::string_view name) {
  return name.size() <= kMaxValueName && !HasControl(name);
}

// Children are cloned recursively because each is uniquely owned. The index holds positions rather
// than pointers, so it can be copied as it is.
HiveKey::HiveKey(const HiveKey& other)
    : name_(other.name_), values_(other.values_), valueIndex_(other.valueIndex_) {
  for (const auto& [folded, child] : other.children_) {
    children_.emplace(folded, std::make_unique<HiveKey>(*child));
  }
}

HiveKey& HiveKey::operator=(const HiveKey& other) {
  // The copy is complete before the old content goes, so assigning a key from one of its own
  // descendants works.
  if (this != &other) *this = HiveKey(other);
  return *this;
}

HiveKey* HiveKey::Child(std::string_view name) {
  auto it = children_.find(FoldCase(name));
  return it == children_.end() ? nullptr : it->second.get();
}

const HiveKey* HiveKey::Child(std::string_view name) const {
  auto it = children_.find(FoldCase(name));
  return it == children_.end() ? nullptr : it->second.get();
}

HiveKey& HiveKey::AddChild(std::string_view name) {
  // Indexing inserts an empty slot for a new name, filled on the next line; an existing child
  // keeps its first spelling.
  std::unique_ptr<HiveKey>& slot = children_[FoldCase(name)];
  if (!slot) slot = std::make_unique<HiveKey>(std::string(name));
  return *slot;
}

// Frees the whole subtree, so pointers to the child or anything below it dangle afterwards.
bool HiveKey::RemoveChild(std::string_view name) {
  return children_.erase(FoldCase(name)) > 0;
}

std::vector<const HiveKey*> HiveKey::Children() const {
  std::vector<const HiveKey*> out;
  out.reserve(children_.size());
  for (const auto& [folded, child] : children_) out.push_back(child.get());
  return out;
}

// The pointer refers into the vector; adding or removing a value can invalidate it.
const HiveValue* HiveKey::Value(std::string_view name) const {
  auto it = valueIndex_.find(FoldCase(name));
  return it == valueIndex_.end() ? nullptr : &values_[it->second];
}

void HiveKey::SetValue(std::string_view name, uint32_t type, std::vector<uint8_t> data) {
  // The proposed position is the one push_back is about to fill; for a known name the map entry
  // stays as it was.
  auto [it, added] = valueIndex_.try_emplace(FoldCase(name), values_.size());
  if (added) {
    values_.push_back(HiveValue{std::string(name), type, std::move(data)});
  } else {
    values_[it->second].type = type;
    values_[it->second].data = std::move(data);
  }
}

bool HiveKey::RemoveValue(std::string_view name) {
  auto it = valueIndex_.find(FoldCase(name));
  if (it == valueIndex_.end()) return false;
  size_t removed = it->second;
  valueIndex_.erase(it);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(removed));
  // Closes the gap in the index: with a, b, c at 0, 1, 2, removing b moves c from 2 to 1.
  for (auto& [folded, index] : valueIndex_) {
    if (index > removed) --index;
  }
  return true;
}

// Stricter than lookup: spelling and the order of values count as well.
bool HiveKey::operator==(const HiveKey& other) const {
  if (name_ != other.name_ || values_ != other.values_ ||
      children_.size() != other.children_.size()) {
    return false;
  }
  // Both maps are sorted by folded name and were found equal in size, so they can be walked in
  // step with one end check.
  for (auto a = children_.begin(), b = other.children_.begin(); a != children_.end(); ++a, ++b) {
    if (a->first != b->first || !(*a->second == *b->second)) return false;
  }
  return true;
}

bool ParseHive(std::string_view text, HiveKey* root, std::string* error) {
  return Parser(text, root, error).Run();
}

std::string SerializeHive(const HiveKey& root) {
  std::string out(kHiveHeader);
  out += "\n\n";
  AppendKey(out, root, root.name(), true);
  return out;
}

}  // namespace qz::registry::detail
