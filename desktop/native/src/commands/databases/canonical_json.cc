// Check of canonical compact JSON text. Any thread.
#include "commands/databases/canonical_json.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "dispatch/json_text.h"

namespace ombry::commands::databases {
namespace {

// Walks the text once by recursive descent and builds no values. whole() asks value() for one JSON
// value, and value() picks a helper from the first byte; objects and arrays call value() again for
// their contents. All helpers share at_: on success it stands just past what was read, and the
// first deviation makes the whole check false. A Checker is therefore good for one run.
constexpr int kMaxDepth = 64;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper-case digits are not what the writer prints
}

class Checker {
 public:
  // Only a view is kept, so the text must outlive the checker.
  explicit Checker(std::string_view text) : text_(text) {}

  // The second condition refuses trailing bytes: for "1 " the number ends at 1 while the size is
  // 2.
  bool whole() { return value(0) && at_ == text_.size(); }

 private:
  bool value(int depth) {
    if (at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        return object(depth + 1);
      case '[':
        return array(depth + 1);
      case '"':
        return string(nullptr);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        // Whitespace and stray characters end up here too and fail, since number() finds no digit.
        return number();
    }
  }

  bool literal(std::string_view word) {
    // substr stops at the end of the text, so a cut-off word such as "tru" compares unequal
    // instead of reading past it.
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }

  // `key` receives the raw text of a string without escapes; a key with escapes is refused.
  bool string(std::string_view* key) {
    const std::size_t start = ++at_;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        if (key) *key = text_.substr(start, at_ - start);
        ++at_;
        return true;
      }
      // JSON allows control characters in a string only in escaped form.
      if (c < 0x20) return false;
      if (c >= 0x80) {
        const std::size_t length = utf8_sequence(text_, at_);
        if (length == 0) return false;
        at_ += length;
        continue;
      }
      if (c == '\\') {
        // Key order is checked on raw bytes, and an escape would distort it: a newline is byte
        // 0x0A, but its escaped form starts with a backslash, 0x5C.
        if (key || !escape()) return false;
        continue;
      }
      ++at_;
    }
    return false;
  }

  // The escapes the writer emits: the short forms, and \u00xx for the other control characters.
  bool escape() {
    if (at_ + 1 >= text_.size()) return false;
    const char kind = text_[at_ + 1];
    // strchr also matches the terminating zero of its list, hence the separate test for a zero
    // byte.
    if (std::strchr("\"\\bfnrt", kind) && kind != '\0') {
      at_ += 2;
      return true;
    }
    if (kind != 'u' || at_ + 6 > text_.size() || text_[at_ + 2] != '0' || text_[at_ + 3] != '0') return false;
    const int high = hex_digit(text_[at_ + 4]);
    const int low = hex_digit(text_[at_ + 5]);
    if (high < 0 || low < 0) return false;
    const int code = high * 16 + low;
    if (code >= 0x20 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C || code == 0x0D) return false;
    at_ += 6;
    return true;
  }

  bool number() {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    const std::size_t digits = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    const std::size_t count = at_ - digits;
    // Refuses a lone minus sign and leading zeros: "0" passes, "01" does not.
    if (count == 0 || (count > 1 && text_[digits] == '0')) return false;
    const bool fraction_or_exponent =
        at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E');
    if (!fraction_or_exponent) {
      // Integers stay integers and print as read, but -0 prints as 0 and long ones may not fit.
      return count <= 18 && text_.substr(start, at_ - start) != "-0";
    }
    while (at_ < text_.size() && std::strchr("0123456789.eE+-", text_[at_]) && text_[at_] != '\0') ++at_;
    // strtod needs a terminating zero, which a view into a larger text does not have.
    const std::string token(text_.substr(start, at_ - start));
    if (token.size() > 40) return false;
    char* end = nullptr;
    const double parsed = std::strtod(token.c_str(), &end);
    // The scan above takes any mix of number characters; for "1.5-2" strtod stops after 1.5 and
    // the token is refused.
    if (end != token.c_str() + token.size()) return false;
    // A float is canonical when the writer prints it back the same (not finite prints null).
    return nlohmann::json(parsed).dump() == token;
  }

  bool object(int depth) {
    // The outermost container has depth 1, so 64 nested levels pass and the 65th is refused. This
    // bounds the recursion.
    if (depth > kMaxDepth) return false;
    ++at_;
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    std::string_view previous;
    for (bool first = true;; first = false) {
      if (at_ >= text_.size() || text_[at_] != '"') return false;
      std::string_view key;
      if (!string(&key)) return false;
      // Strictly ascending also rules out duplicates: a second "a" is not greater than the first,
      // and parsing would keep only one of them.
      if (!first && !(previous < key)) return false;
      previous = key;
      if (at_ >= text_.size() || text_[at_] != ':') return false;
      ++at_;
      if (!value(depth)) return false;
      if (at_ >= text_.size()) return false;
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return false;
      // The next round demands a quote, so a comma before the closing brace is refused.
      ++at_;
    }
  }

  bool array(int depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      if (!value(depth)) return false;
      if (at_ >= text_.size()) return false;
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return false;
      // Another value must follow the comma; in "[1,]" the bracket reaches number() and fails.
      ++at_;
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

bool is_canonical_json(std::string_view text) { return Checker(text).whole(); }

}  // namespace ombry::commands::databases
