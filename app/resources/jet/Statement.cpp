/*
 * Screens query text with a small tokenizer before libmdbsql sees it. The first word must be
 * SELECT, and a count word followed by an opening parenthesis outside quotes is refused.
 */
#include "Statement.h"

#include <string>

#include "platform/Error.h"

namespace resources::jet {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Only the candidate word is folded, so lowerCase must already be given in lower case.
bool SameWord(std::string_view word, std::string_view lowerCase) {
  if (word.size() != lowerCase.size())
    return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const char c =
        word[i] >= 'A' && word[i] <= 'Z' ? static_cast<char>(word[i] - 'A' + 'a') : word[i];
    if (c != lowerCase[i])
      return false;
  }
  return true;
}

// The words of the text and its other characters one by one, outside quoted strings, which
// are passed over whole.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token, or empty at the end.
  std::string_view Next() {
    while (at_ < text_.size() && IsBlank(text_[at_]))
      ++at_;
    if (at_ == text_.size())
      return {};
    const std::size_t start = at_;
    const char first = text_[at_];
    if (IsWordChar(first)) {
      while (at_ < text_.size() && IsWordChar(text_[at_]))
        ++at_;
    } else if (first == '\'' || first == '"') {
      // An unterminated quote runs to the end of the text as one token, so nothing after it is
      // examined.
      const std::size_t close = text_.find(first, at_ + 1);
      at_ = close == std::string_view::npos ? text_.size() : close + 1;
    } else {
      ++at_;
    }
    // Every token has at least one character, so an empty result can only mean the end.
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

[[noreturn]] void Refuse(std::string_view query, const std::string& why) {
  throw platform::RuntimeError("The query '" + std::string(query) + "' cannot be run: " + why +
                               ".");
}

}  // namespace

void RequireSelectOfRows(std::string_view query) {
  Tokens tokens(query);
  if (!SameWord(tokens.Next(), "select"))
    Refuse(query, "only a SELECT of rows from a table is run");
  std::string_view previous;
  // Blanks are skipped between tokens, so "SELECT COUNT (*) FROM t" yields COUNT then ( and is
  // refused, while "count(" inside quotes stays one token and passes.
  for (std::string_view token = tokens.Next(); !token.empty(); token = tokens.Next()) {
    if (token == "(" && SameWord(previous, "count"))
      Refuse(query, "counting rows is not supported");
    previous = token;
  }
}

}  // namespace resources::jet
