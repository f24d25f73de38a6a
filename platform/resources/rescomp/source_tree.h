// The resource compiler's source text: tokens and the statement tree.
//
// A source is read line by line. A statement is the tokens of one line; a
// '{' opens a block of statements that a '}' closes (on the same line or a
// later one). '#' at the start of a token starts a comment to the end of the
// line. Tokens are words (numbers, keywords, art rows), "strings" and
// 'codes' (four-character types, single characters); both quoted forms take
// the escapes \\ \" \' \n \r \t \0 and \xHH, and their UTF-8 text is turned
// into Mac Roman (a character without a Mac Roman code is an error).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rescomp {

// A source error; the text starts with "file:line: ".
class CompileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TokenKind { kWord, kString, kCode };

struct Token {
  TokenKind kind = TokenKind::kWord;
  std::string text;  // the word, or the Mac Roman bytes of a quoted form
  int line = 0;
};

struct Statement {
  std::shared_ptr<const std::string> file;
  int line = 0;
  std::vector<Token> args;
  bool hasBlock = false;
  std::vector<Statement> block;

  // "file:line: " for messages about this statement or one of its tokens.
  std::string Where(int atLine = 0) const;
  [[noreturn]] void Fail(const std::string& message, int atLine = 0) const;
};

// Splits a source into its statement tree; raises CompileError.
std::vector<Statement> ParseSource(std::string_view text, const std::string& fileName);

}  // namespace rescomp
