#include "text/client_copy.h"

#include "base/ascii_case.h"
#include "text/character_set.h"

namespace {

bool IsWordStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsWordPart(unsigned char c) { return IsWordStart(c) || (c >= '0' && c <= '9') || c == '$'; }

// Walks the text one token at a time, skipping what the server skips.
class Tokens {
 public:
  Tokens(std::string_view text, const LiteralRules& rules) : text_(text), rules_(rules) {}

  enum class Kind { kEnd, kWord, kName, kLiteral, kOpen, kClose, kSemicolon, kOther };

  // The next token; a word's text, as written, in word().
  Kind Next() {
    SkipBlanksAndComments();
    if (at_ >= text_.size()) return Kind::kEnd;
    const unsigned char c = static_cast<unsigned char>(text_[at_]);
    if ((c == 'E' || c == 'e') && Peek(1) == '\'') {
      ++at_;
      SkipQuoted('\'', true);
      return Kind::kLiteral;
    }
    if (IsWordStart(c)) {
      const size_t start = at_;
      while (at_ < text_.size() && IsWordPart(static_cast<unsigned char>(text_[at_]))) Step();
      word_ = text_.substr(start, at_ - start);
      // B'...', X'...', U&'...' and N'...' are literals led by a word; the quote comes next.
      return Kind::kWord;
    }
    switch (c) {
      case '\'':
        SkipQuoted('\'', rules_.backslash_escapes);
        return Kind::kLiteral;
      case '"':
        SkipQuoted('"', false);
        return Kind::kName;  // a quoted name is never a key word
      case '$':
        if (SkipDollarQuoted()) return Kind::kLiteral;
        Step();
        return Kind::kOther;
      case '(':
        ++at_;
        return Kind::kOpen;
      case ')':
        ++at_;
        return Kind::kClose;
      case ';':
        ++at_;
        return Kind::kSemicolon;
      default:
        Step();
        return Kind::kOther;
    }
  }

  std::string_view word() const { return word_; }

 private:
  char Peek(size_t ahead) const {
    return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
  }

  // One character of the connection's character set, at least one byte.
  void Step() {
    const size_t length = CharacterLength(rules_.character_set, text_.substr(at_));
    at_ += length == 0 ? 1 : length;
  }

  void SkipBlanksAndComments() {
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
      } else if (c == '-' && Peek(1) == '-') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') Step();
      } else if (c == '/' && Peek(1) == '*') {
        SkipBlockComment();
      } else {
        return;
      }
    }
  }

  // Block comments nest; one left open runs to the end of the text.
  void SkipBlockComment() {
    int depth = 0;
    while (at_ < text_.size()) {
      if (text_[at_] == '/' && Peek(1) == '*') {
        ++depth;
        at_ += 2;
      } else if (text_[at_] == '*' && Peek(1) == '/') {
        at_ += 2;
        if (--depth == 0) return;
      } else {
        Step();
      }
    }
  }

  // From the opening quote past the closing one; a doubled quote stays inside.
  void SkipQuoted(char quote, bool backslash_escapes) {
    ++at_;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (backslash_escapes && c == '\\') {
        ++at_;
        if (at_ < text_.size()) Step();
      } else if (c == quote) {
        ++at_;
        if (at_ < text_.size() && text_[at_] == quote) {
          ++at_;
        } else {
          return;
        }
      } else {
        Step();
      }
    }
  }

  // $tag$ ... $tag$ with an empty tag or one of a name's characters, no '$' in it; false,
  // nothing skipped, where no such quote starts (a parameter such as $1).
  bool SkipDollarQuoted() {
    size_t end = at_ + 1;
    if (end < text_.size() && IsWordStart(static_cast<unsigned char>(text_[end]))) {
      while (end < text_.size() && IsWordPart(static_cast<unsigned char>(text_[end])) &&
             text_[end] != '$') {
        ++end;
      }
    }
    if (end >= text_.size() || text_[end] != '$') return false;
    const std::string_view tag = text_.substr(at_, end + 1 - at_);
    const size_t close = text_.find(tag, end + 1);
    at_ = close == std::string_view::npos ? text_.size() : close + tag.size();
    return true;
  }

  std::string_view text_;
  const LiteralRules& rules_;
  size_t at_ = 0;
  std::string_view word_;
};

}  // namespace

bool CopiesThroughClient(std::string_view statement, const LiteralRules& rules) {
  Tokens tokens(statement, rules);
  using Kind = Tokens::Kind;
  // Per command: whether its first token was COPY, and whether its FROM or TO was seen.
  bool first = true;
  bool copy = false;
  bool direction = false;
  int depth = 0;
  for (Kind kind = tokens.Next(); kind != Kind::kEnd; kind = tokens.Next()) {
    if (kind == Kind::kSemicolon) {
      first = true;
      copy = direction = false;
      depth = 0;
      continue;
    }
    const bool word = kind == Kind::kWord;
    if (first) {
      first = false;
      copy = word && EqualIgnoringAsciiCase(tokens.word(), "COPY");
      continue;
    }
    if (!copy) continue;
    if (kind == Kind::kOpen) ++depth;
    if (kind == Kind::kClose) --depth;
    if (direction) {
      if (word && (EqualIgnoringAsciiCase(tokens.word(), "STDIN") ||
                   EqualIgnoringAsciiCase(tokens.word(), "STDOUT"))) {
        return true;
      }
      copy = false;  // a file, a program: the rest of the command cannot change that
    } else if (word && depth == 0 &&
               (EqualIgnoringAsciiCase(tokens.word(), "FROM") ||
                EqualIgnoringAsciiCase(tokens.word(), "TO"))) {
      direction = true;
    }
  }
  return false;
}
