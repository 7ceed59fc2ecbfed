/*
 * Parses JSON by recursive descent over a string_view, with one cursor, position_, shared by every
 * reading method. Each method reads from the cursor and returns false on error. Fail records the
 * reason and works out its line and column, and callers pass the false straight up without
 * touching error_ again. Value dispatches on the first character and carries the nesting depth,
 * which is what bounds recursion by kJsonMaxDepth. Document reads one value, then allows nothing
 * but blanks after it.
 */
#include "platform/posix/json_reader.h"

#include <cstdint>

namespace olma {
namespace {

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::variant<JsonValue, JsonError> Document() {
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") position_ = 3;
    JsonValue value;
    if (!Value(value, 0)) return error_;
    SkipBlanks();
    if (position_ < text_.size()) {
      Fail("text after the end of the document");
      return error_;
    }
    return value;
  }

 private:
  bool Fail(std::string reason) {
    error_.reason = std::move(reason);
    error_.line = 1;
    error_.column = 1;
    for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++error_.line;
        error_.column = 1;
      } else {
        ++error_.column;
      }
    }
    return false;
  }

  bool AtEnd() const { return position_ >= text_.size(); }
  // At the end Peek gives '\0', which no test below accepts, so running out of text is handled as
  // an ordinary mismatch.
  char Peek() const { return AtEnd() ? '\0' : text_[position_]; }

  void SkipBlanks() {
    while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) {
      ++position_;
    }
  }

  bool Literal(std::string_view word) {
    if (text_.substr(position_, word.size()) != word) return Fail("unknown word");
    position_ += word.size();
    return true;
  }

  bool Value(JsonValue& value, int depth) {
    if (depth >= kJsonMaxDepth) return Fail("nested too deeply");
    SkipBlanks();
    if (AtEnd()) return Fail("a value is missing");
    switch (Peek()) {
      case '{':
        return Object(value, depth);
      case '[':
        return Array(value, depth);
      case '"':
        value.kind = JsonValue::Kind::kString;
        return String(value.text);
      case 't':
        value.kind = JsonValue::Kind::kBool;
        value.boolean = true;
        return Literal("true");
      case 'f':
        value.kind = JsonValue::Kind::kBool;
        return Literal("false");
      case 'n':
        // null leaves kind at its default kNull, which holds because every caller passes a freshly
        // made value.
        return Literal("null");
      default:
        // Anything else is tried as a number, so a stray ']' after a trailing comma fails with "a
        // digit is expected".
        value.kind = JsonValue::Kind::kNumber;
        return Number(value.text);
    }
  }

  bool Object(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kObject;
    ++position_;  // {
    SkipBlanks();
    if (Peek() == '}') {
      ++position_;
      return true;
    }
    while (true) {
      SkipBlanks();
      if (Peek() != '"') return Fail("a member name in quotes is expected");
      std::string name;
      if (!String(name)) return false;
      SkipBlanks();
      if (Peek() != ':') return Fail("':' is expected after a member name");
      ++position_;
      JsonValue member;
      if (!Value(member, depth + 1)) return false;
      // Members keep their written order, and a repeated name is kept each time.
      value.members.push_back({std::move(name), std::move(member)});
      SkipBlanks();
      if (Peek() == ',') {
        ++position_;
        continue;
      }
      if (Peek() == '}') {
        ++position_;
        return true;
      }
      return Fail("',' or '}' is expected in an object");
    }
  }

  bool Array(JsonValue& value, int depth) {
    value.kind = JsonValue::Kind::kArray;
    ++position_;  // [
    SkipBlanks();
    if (Peek() == ']') {
      ++position_;
      return true;
    }
    while (true) {
      JsonValue item;
      if (!Value(item, depth + 1)) return false;
      value.items.push_back(std::move(item));
      SkipBlanks();
      if (Peek() == ',') {
        ++position_;
        continue;
      }
      if (Peek() == ']') {
        ++position_;
        return true;
      }
      return Fail("',' or ']' is expected in an array");
    }
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  bool Digits() {
    if (!IsDigit(Peek())) return Fail("a digit is expected");
    while (IsDigit(Peek())) ++position_;
    return true;
  }

  bool Number(std::string& out) {
    const std::size_t start = position_;
    if (Peek() == '-') ++position_;
    // A leading zero takes one digit only: in 01 the number ends after the 0, and the 1 then fails
    // as text after the document or as a missing ','.
    if (Peek() == '0') {
      ++position_;
    } else if (!Digits()) {
      return false;
    }
    if (Peek() == '.') {
      ++position_;
      if (!Digits()) return false;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++position_;
      if (Peek() == '+' || Peek() == '-') ++position_;
      if (!Digits()) return false;
    }
    // The number is kept as its exact text, with no conversion, so no range limit applies here.
    out.assign(text_.substr(start, position_ - start));
    return true;
  }

  bool HexQuad(std::uint32_t& unit) {
    unit = 0;
    // The cursor moves only after a good digit, so on failure it stays on the bad one and the
    // error points there.
    for (int i = 0; i < 4; ++i, ++position_) {
      const char c = Peek();
      unit <<= 4;
      if (IsDigit(c)) {
        unit |= static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        unit |= static_cast<std::uint32_t>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        unit |= static_cast<std::uint32_t>(c - 'A' + 10);
      } else {
        return Fail("four hex digits are expected after \\u");
      }
    }
    return true;
  }

  // Encodes one code point as one to four UTF-8 bytes chosen by range; callers pass at most
  // 0x10FFFF, since a single quad gives at most 0xFFFF and a surrogate pair at most 0x10FFFF.
  static void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }

  // \uXXXX, with a following low surrogate when it is a high one.
  bool UnicodeEscape(std::string& out) {
    std::uint32_t code = 0;
    if (!HexQuad(code)) return false;
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (text_.substr(position_, 2) != "\\u") return Fail("a lone high surrogate");
      position_ += 2;
      std::uint32_t low = 0;
      if (!HexQuad(low)) return false;
      if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its low one");
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return Fail("a lone low surrogate");
    }
    AppendUtf8(out, code);
    return true;
  }

  bool String(std::string& out) {
    ++position_;  // opening quote
    while (true) {
      if (AtEnd()) return Fail("a string is not closed");
      const char c = text_[position_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) {
        // Stepping back leaves the cursor on the offending character, so the reported column is
        // its own.
        --position_;
        return Fail("a control character in a string");
      }
      if (c != '\\') {
        // Other bytes, including those of multibyte UTF-8, are copied unchanged.
        out += c;
        continue;
      }
      if (AtEnd()) return Fail("a string is not closed");
      const char escaped = text_[position_++];
      switch (escaped) {
        case '"':
        case '\\':
        case '/':
          out += escaped;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u':
          if (!UnicodeEscape(out)) return false;
          break;
        default:
          --position_;
          return Fail("an unknown escape in a string");
      }
    }
  }

  std::string_view text_;
  std::size_t position_ = 0;
  JsonError error_;
};

}  // namespace

std::variant<JsonValue, JsonError> ReadJson(std::string_view text) {
  // Each call uses a new reader, so no state carries over from one document to the next.
  return JsonReader(text).Document();
}

}  // namespace olma
