/*
 * Turns source text into a tree of statements in two passes. The lexer walks the characters once
 * and yields a flat list of tokens, braces and line ends, each with its line number; the parser
 * then walks that list and calls itself for each '{'. An error in either pass is thrown as
 * CompileError with file and line, so no partial tree is returned. The statements share one copy
 * of the file name, which lets later stages report errors against them.
 */
#include "platform/resources/rescomp/source_tree.h"

#include <cstdio>

#include "platform/text/mac_roman.h"

namespace rescomp {

std::string Statement::Where(int atLine) const {
  return (file ? *file : std::string("<source>")) + ":" + std::to_string(atLine ? atLine : line) +
         ": ";
}

void Statement::Fail(const std::string& message, int atLine) const {
  throw CompileError(Where(atLine) + message);
}

namespace {

// Only kToken carries text; the other marks use their token just for its line number.
enum class Mark { kToken, kOpen, kClose, kEndLine };

struct Lexeme {
  Mark mark = Mark::kToken;
  Token token;
};

// Holds a view of the text, not a copy, so the text must outlive the lexer. pos_ only moves
// forward, so Run yields the source once.
class Lexer {
 public:
  Lexer(std::string_view text, std::shared_ptr<const std::string> file)
      : text_(text), file_(std::move(file)) {}

  std::vector<Lexeme> Run() {
    std::vector<Lexeme> out;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        out.push_back({Mark::kEndLine, {TokenKind::kWord, {}, line_}});
        ++line_;
        ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        // Dropping '\r' here makes CRLF text read like LF text.
        ++pos_;
      } else if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '{' || c == '}') {
        out.push_back({c == '{' ? Mark::kOpen : Mark::kClose, {TokenKind::kWord, {}, line_}});
        ++pos_;
      } else if (c == '"' || c == '\'') {
        out.push_back({Mark::kToken, Quoted(c)});
      } else {
        // The branches above took every breaking character, so a word has at least one character
        // and the loop moves on. '#' does not break a word: a#b is one word.
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsBreak(text_[pos_])) ++pos_;
        out.push_back({Mark::kToken,
                       {TokenKind::kWord, std::string(text_.substr(start, pos_ - start)), line_}});
      }
    }
    out.push_back({Mark::kEndLine, {TokenKind::kWord, {}, line_}});
    return out;
  }

 private:
  static bool IsBreak(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '{' || c == '}' || c == '"' ||
           c == '\'';
  }

  [[noreturn]] void Fail(const std::string& message) const {
    throw CompileError(*file_ + ":" + std::to_string(line_) + ": " + message);
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // One UTF-8 character at pos_ as its Unicode code point.
  char32_t DecodeUtf8() {
    const auto b0 = static_cast<unsigned char>(text_[pos_]);
    // The lead byte tells how many bytes follow; a stray continuation byte, or a value from 0xF8
    // up, gives -1.
    int extra = b0 < 0x80             ? 0
                : (b0 & 0xE0) == 0xC0 ? 1
                : (b0 & 0xF0) == 0xE0 ? 2
                : (b0 & 0xF8) == 0xF0 ? 3
                                      : -1;
    if (extra < 0 || pos_ + extra >= text_.size()) Fail("malformed UTF-8 text");
    // Keeps the payload bits of the lead byte; each later byte adds six. C3 A9 gives 3, then (3 <<
    // 6) | 0x29 = 0xE9.
    char32_t cp = extra == 0 ? b0 : (b0 & (0x3F >> extra));
    for (int i = 1; i <= extra; ++i) {
      const auto b = static_cast<unsigned char>(text_[pos_ + i]);
      if ((b & 0xC0) != 0x80) Fail("malformed UTF-8 text");
      cp = (cp << 6) | (b & 0x3F);
    }
    pos_ += 1 + extra;
    return cp;
  }

  // The other kind of quote may stand inside unescaped. Escapes append their byte directly, so
  // they skip the Mac Roman conversion at the end of the loop.
  Token Quoted(char quote) {
    Token t{quote == '"' ? TokenKind::kString : TokenKind::kCode, {}, line_};
    ++pos_;
    for (;;) {
      // A quoted text cannot span lines, so line_ needs no update in this loop.
      if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("text not closed on its line");
      const char c = text_[pos_];
      if (c == quote) {
        ++pos_;
        return t;
      }
      if (c == '\\') {
        if (pos_ + 1 >= text_.size()) Fail("escape at the end of the source");
        const char e = text_[pos_ + 1];
        pos_ += 2;
        switch (e) {
          case '\\':
            t.text += '\\';
            break;
          case '"':
            t.text += '"';
            break;
          case '\'':
            t.text += '\'';
            break;
          case 'n':
            t.text += '\n';
            break;
          case 'r':
            t.text += '\r';
            break;
          case 't':
            t.text += '\t';
            break;
          case '0':
            t.text += '\0';
            break;
          case 'x': {
            // pos_ already stands on the first digit, so the second must lie inside the text too.
            // \x41 appends the byte 0x41.
            const int hi = pos_ + 1 < text_.size() ? HexDigit(text_[pos_]) : -1;
            const int lo = hi >= 0 ? HexDigit(text_[pos_ + 1]) : -1;
            if (lo < 0) Fail("\\x needs two hexadecimal digits");
            t.text += static_cast<char>(hi * 16 + lo);
            pos_ += 2;
            break;
          }
          default:
            Fail(std::string("unknown escape \\") + e);
        }
        continue;
      }
      const char32_t cp = DecodeUtf8();
      const int code = tb::UnicodeToMacRoman(cp);
      if (code < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(cp));
        Fail(std::string("character ") + hex + " has no Mac Roman code");
      }
      t.text += static_cast<char>(code);
    }
  }

  std::string_view text_;
  std::shared_ptr<const std::string> file_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

class Parser {
 public:
  Parser(std::vector<Lexeme> lexemes, std::shared_ptr<const std::string> file)
      : lx_(std::move(lexemes)), file_(std::move(file)) {}

  // Reads statements up to the matching '}', which it consumes, or to the end of the source.
  // openedAt is the line of the '{', or 0 at the top level, and decides which of the two endings
  // is an error.
  std::vector<Statement> Block(int openedAt) {
    std::vector<Statement> out;
    for (;;) {
      while (pos_ < lx_.size() && lx_[pos_].mark == Mark::kEndLine) ++pos_;
      if (pos_ >= lx_.size()) {
        if (openedAt) Fail(openedAt, "'{' is never closed");
        return out;
      }
      if (lx_[pos_].mark == Mark::kClose) {
        if (!openedAt) Fail(lx_[pos_].token.line, "'}' without '{'");
        ++pos_;
        return out;
      }
      Statement s;
      s.file = file_;
      s.line = lx_[pos_].token.line;
      // A brace or a line end stops the arguments. A '{' on its own line therefore belongs to a
      // new statement without arguments, and tokens after a '}' start another statement.
      while (pos_ < lx_.size() && lx_[pos_].mark == Mark::kToken)
        s.args.push_back(lx_[pos_++].token);
      if (pos_ < lx_.size() && lx_[pos_].mark == Mark::kOpen) {
        const int line = lx_[pos_].token.line;
        ++pos_;
        s.hasBlock = true;
        // The nested call shares pos_ and leaves it just past the '}'.
        s.block = Block(line);
      }
      out.push_back(std::move(s));
    }
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw CompileError(*file_ + ":" + std::to_string(line) + ": " + message);
  }

  std::vector<Lexeme> lx_;
  std::shared_ptr<const std::string> file_;
  std::size_t pos_ = 0;
};

}  // namespace

std::vector<Statement> ParseSource(std::string_view text, const std::string& fileName) {
  // Left in place, the mark would become part of the first word.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte-order mark
  auto file = std::make_shared<const std::string>(fileName);
  Parser parser(Lexer(text, file).Run(), file);
  return parser.Block(0);
}

}  // namespace rescomp
