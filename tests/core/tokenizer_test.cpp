// Splitting a source line into its indentation, words and comment, and the text substitutions
// of CON "text" constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/state.hpp"
#include "core/symbols.hpp"
#include "core/tokenizer.hpp"

namespace vortel {
namespace {

// A copy of what one line left in the compiler state, taken out so that a test can still compare
// it after the next line has reused the same slots.
struct Split {
  std::string indentation;
  std::vector<std::string> words;
  std::string comment;
};

// Runs both halves in order on the line placed in LineBuf; they hand their results on through the
// state. Slot 0 of ParamText holds the indentation, slots 1 to ParamCount the words and slot 128
// the comment, which is why a line can have no more than 127 words.
Split Tokenize(CompilerState& st, const std::string& line) {
  st.LineBuf = line;
  TokenizeFirstHalf(st);
  TokenizeSecondHalf(st);
  Split out;
  out.indentation = st.ParamText[0];
  out.comment = st.ParamText[128];
  for (int i = 1; i <= st.ParamCount; ++i) out.words.push_back(st.ParamText[static_cast<std::size_t>(i)]);
  return out;
}

// The separator is also a possible word: "a|b" splits into a, | and b, which shows here as
// "a|||b".
std::string Joined(const std::vector<std::string>& words) {
  std::string s;
  for (const std::string& w : words) s += (s.empty() ? "" : "|") + w;
  return s;
}

struct WordCase {
  std::string line;
  std::string words;  // the expected words joined by "|"
};

// All cases share one state, so each line is also split on top of what the line before it left
// there.
void ExpectWords(CompilerState& st, const std::vector<WordCase>& cases) {
  for (const WordCase& c : cases) EXPECT_EQ(Joined(Tokenize(st, c.line).words), c.words) << c.line;
}

// Operator pairs are taken from the left and only from adjacent characters: "a<<=b" gives << and
// then =, while the blank in "a < = b" keeps the two apart. The characters #, $, % and : do not
// split, but the point does, so "#1.5" becomes three words.
TEST(Tokenizer, DelimitersAndOperators) {
  CompilerState st(true);
  ExpectWords(st, {
                      {"x = 1", "x|=|1"},
                      {"x=-5", "x|=|-|5"},
                      {"IF a<=b THEN done", "IF|a|<=|b|THEN|done"},
                      {"a < = b", "a|<|=|b"},
                      {"a<>b", "a|<>|b"},
                      {"a><b", "a|><|b"},
                      {"a=<b a=>b a==b", "a|=<|b|a|=>|b|a|==|b"},
                      {"a<<2 a>>2", "a|<<|2|a|>>|2"},
                      {"a<<=b", "a|<<|=|b"},
                      {"a//b a**b a*/b a&~b", "a|//|b|a|**|b|a|*/|b|a|&~|b"},
                      {"a&b a^b a|b ~a", "a|&|b|a|^|b|a|||b|~|a"},
                      {"a/ /b", "a|/|/|b"},
                      {"x.3", "x|.|3"},
                      {"#1.5", "#1|.|5"},
                      {"$FF %1010 0x1F", "$FF|%1010|0x1F"},
                      {"buf(idx)", "buf|(|idx|)"},
                      {"@label", "@|label"},
                      {"\\ MOV W,#1", "\\|MOV|W|,|#1"},
                      {"x = (", "x|=|("},
                      {"a:b", "a:b"},
                      {"x\t=\t1", "x|=|1"},
                  });
}

// Blanks, commas and operators inside quotes do not split. A quote does not start or end a word by
// itself, so x"ab c"y stays one word, and the quotes remain part of the text.
TEST(Tokenizer, QuotedTexts) {
  CompilerState st(true);
  ExpectWords(st, {
                      {"SEROUT RA.0, T2400, \"Hello, World\"", "SEROUT|RA|.|0|,|T2400|,|\"Hello, World\""},
                      {"x\"ab c\"y z", "x\"ab c\"y|z"},
                      // A doubled quote closes the quoted part; the last quote opens a new one.
                      {"\"a\"\"b c\" d", "\"a\"\"b|c\" d"},
                      {"x = \"\"", "x|=|\"\""},
                      {"x = \"\"\"\"", "x|=|\"\"\"\""},
                      // An unterminated quote runs to the end of the line.
                      {"x = \"abc, def", "x|=|\"abc, def"},
                      {"x = \"", "x|=|\""},
                  });
}

TEST(Tokenizer, CommentIndentationAndTrim) {
  CompilerState st(true);
  struct Case {
    std::string line;
    std::string indentation;
    std::string words;
    std::string comment;
  };
  // An apostrophe starts the comment only outside quotes, and needs no blank in front of it. In
  // the case with three quotes in a row, the doubled pair counts as one flip and the single quote
  // as another, so the state is back outside and the apostrophe after them opens the comment.
  const Case cases[] = {
      {"x = 1 ' comment", "", "x|=|1", "' comment"},
      {"' only a comment", "", "", "' only a comment"},
      {"   x = 1", "   ", "x|=|1", ""},
      {"\t \tx\t \t", "\t \t", "x", ""},
      {"SEROUT \"it's\" ' c", "", "SEROUT|\"it's\"", "' c"},
      // A doubled quote flips the in-quotes state once while the comment is looked for.
      {"x = \"\"\"'\" ' c", "", "x|=|\"\"\"", "'\" ' c"},
      {"x = 1'", "", "x|=|1", "'"},
      // Trailing blanks go first, so an all-blank line has no indentation left.
      {"    ", "", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    Split s = Tokenize(st, c.line);
    EXPECT_EQ(s.indentation, c.indentation) << c.line;
    EXPECT_EQ(Joined(s.words), c.words) << c.line;
    EXPECT_EQ(s.comment, c.comment) << c.line;
  }
}

// Text beyond a limit is dropped without disturbing what follows: after 300 w's cut to 128, x is
// still a word of its own. The comment's limit includes its apostrophe and blank, which leaves
// room for 126 c's.
TEST(Tokenizer, CapsAt128CharactersPerWordAnd127Words) {
  CompilerState st(true);
  EXPECT_EQ(Joined(Tokenize(st, std::string(300, 'w') + " x").words), std::string(128, 'w') + "|x");
  EXPECT_EQ(Tokenize(st, "x ' " + std::string(300, 'c')).comment, "' " + std::string(126, 'c'));
  EXPECT_EQ(Tokenize(st, std::string(200, ' ') + "x").indentation, std::string(128, ' '));

  std::string line;
  // 130 words are three more than the table holds. Slot 127 collects everything from a127 on,
  // operators and commas included, with the blanks between them lost.
  for (int i = 1; i <= 130; ++i) line += "a" + std::to_string(i) + " ";
  line += "+ b, c";
  Split s = Tokenize(st, line);
  ASSERT_EQ(s.words.size(), 127u);
  EXPECT_EQ(s.words[125], "a126");
  EXPECT_EQ(s.words[126], "a127a128a129a130+b,c");

  // With 126 words in front, "last" lands in slot 127 and the z's are joined to it. The joined
  // word obeys the 128-character limit as well, so 124 z's remain.
  std::string many;
  for (int i = 0; i < 126; ++i) many += "w ";
  many += "last " + std::string(300, 'z');
  s = Tokenize(st, many);
  ASSERT_EQ(s.words.size(), 127u);
  EXPECT_EQ(s.words[126], ("last" + std::string(300, 'z')).substr(0, 128));
}

// Names are stored in upper case here, yet "n" in the line finds N. Only a whole word is replaced,
// so xN and Nx stay. An empty text removes the word altogether instead of leaving an empty slot,
// and a text with a comma yields several words.
TEST(Tokenizer, TextSubstitutionsActAsIfTheirTextWereWritten) {
  CompilerState st(true);
  AddTextSubstitution(st, "PAIR", "first,second");
  AddTextSubstitution(st, "N", "42");
  AddTextSubstitution(st, "EMPTY", "");
  AddTextSubstitution(st, "MSG", "\"a b, c\"");
  AddTextSubstitution(st, "COMMA", ",");
  AddTextSubstitution(st, "LESS", "<");
  ExpectWords(st, {
                      {"x PAIR y", "x|first|,|second|y"},
                      {"PAIR y", "first|,|second|y"},
                      {"x PAIR", "x|first|,|second"},
                      {"x(PAIR)", "x|(|first|,|second|)"},
                      {"x = n + 1", "x|=|42|+|1"},
                      {"x = N+1", "x|=|42|+|1"},
                      {"x = N", "x|=|42"},
                      {"x EMPTY y", "x|y"},
                      {"x EMPTY", "x"},
                      {"EMPTY", ""},
                      {"EMPTY EMPTY", ""},
                      {"SEROUT pin, MSG", "SEROUT|pin|,|\"a b, c\""},
                      {"a COMMA b", "a|,|b"},
                      // The put-back text is read before the rest of the line, so "<" and "="
                      // still make one operator word.
                      {"IF a LESS= b", "IF|a|<=|b"},
                      // Inside quotes a name is no word of its own.
                      {"x = \"N\"", "x|=|\"N\""},
                      {"xN = Nx", "xN|=|Nx"},
                  });
}

// In "x A y", A turns into "B,C": B is taken as it stands, while C is read back from the line and
// becomes sea. In "x A" the comma finishes B as a new word, so it is looked up as well and becomes
// bee.
TEST(Tokenizer, WordsAfterTheFirstPieceAreLookedUpAgain) {
  CompilerState st(true);
  AddTextSubstitution(st, "A", "B,C");
  AddTextSubstitution(st, "B", "bee");
  AddTextSubstitution(st, "C", "sea");
  ExpectWords(st, {
                      // In the middle of a line the first piece is not looked up again ...
                      {"x A y", "x|B|,|sea|y"},
                      // ... while a substituted last word's first piece is, once the next
                      // delimiter finishes it.
                      {"x A", "x|bee|,|sea"},
                  });
}

// In "x S" the S is replaced twice: the first "S,T" has its own S looked up once more, giving
// "S,T" followed by the remaining ",T".
TEST(Tokenizer, SelfReferencingSubstitutionsEnd) {
  CompilerState st(true);
  AddTextSubstitution(st, "S", "S,T");
  AddTextSubstitution(st, "R", "R");
  AddTextSubstitution(st, "P", "Q,Q");
  AddTextSubstitution(st, "Q", "P,P");
  AddTextSubstitution(st, "L", " L");
  AddTextSubstitution(st, "G", ",G");
  ExpectWords(st, {
                      {"x S y", "x|S|,|T|y"},
                      {"x S", "x|S|,|T|,|T"},
                      {"x R", "x|R"},
                      {"x = R + 1", "x|=|R|+|1"},
                  });
  // Reaching the check at all is half the test, since an endless replacement would never return.
  // The exact words are left open and only the table limit is held.
  for (const char* line : {"P", "x P y", "L", "x L y", "G", "x G y", "P P P P"}) {
    Split s = Tokenize(st, line);
    EXPECT_LE(s.words.size(), 127u) << line;
  }
  // P and Q each produce two of the other, so the words multiply until the table is full.
  EXPECT_EQ(Tokenize(st, "P").words.size(), 127u);
}

TEST(Tokenizer, LineWithoutWordsClearsTheTable) {
  CompilerState st(true);
  Tokenize(st, "a b c ' x");
  // Prefix and owned flag are set by hand on slots the first line used, so that the check below
  // can tell a cleared slot from one that was never touched.
  st.ParamPrefix[2] = "-";
  st.OperandOwned[3] = 1;
  Split s = Tokenize(st, "' y");
  EXPECT_EQ(st.ParamCount, 0);
  EXPECT_TRUE(s.words.empty());
  // Slot 0 and slot 128 are left out because they belong to the indentation and the comment, and
  // the second line does have a comment.
  for (std::size_t i = 1; i < 128; ++i) {
    EXPECT_TRUE(st.ParamText[i].empty());
    EXPECT_TRUE(st.ParamPrefix[i].empty());
    EXPECT_EQ(st.OperandOwned[i], 0);
  }
}

// The reset before a line reaches every slot an earlier line wrote, however far: a long line
// followed by short ones leaves no word, prefix, operand or owned flag behind.
TEST(Tokenizer, ShortLineAfterLongLineFindsTheTableClean) {
  CompilerState st(true);
  // Only its address matters: it marks a slot as used, in contrast to st.Temp, which a reset slot
  // points to.
  Operand other;
  std::string longLine;
  for (int i = 0; i < 120; ++i) longLine += "w" + std::to_string(i) + " ";
  Tokenize(st, longLine);
  ASSERT_EQ(st.ParamCount, 120);
  for (std::size_t i = 1; i <= 120; ++i) {
    st.ParamPrefix[i] = "-";
    st.Operands[i] = &other;
    st.OperandOwned[i] = 1;
  }
  // Checking starts behind the words of the current line, so slot 1 is covered only by the empty
  // line. The first short line has all the marks of the long one to clear.
  for (const char* line : {"a", "", "b c"}) {
    Tokenize(st, line);
    for (std::size_t i = static_cast<std::size_t>(st.ParamCount) + 1; i < 128; ++i) {
      EXPECT_TRUE(st.ParamText[i].empty()) << line << " " << i;
      EXPECT_TRUE(st.ParamPrefix[i].empty()) << line << " " << i;
      EXPECT_EQ(st.Operands[i], st.Temp) << line << " " << i;
      EXPECT_EQ(st.OperandOwned[i], 0) << line << " " << i;
    }
  }
}

TEST(Tokenizer, DelimiterSetIsTheDocumentedOne) {
  const std::string delimiters = "\t &()*+,-./<=>@\\^|~";
  // The counter is an int because a char could not count to 256. The cast may give negative values
  // for bytes above 127, and those must be answered as non-delimiters too.
  for (int c = 0; c < 256; ++c) {
    bool expected = delimiters.find(static_cast<char>(c)) != std::string::npos && c != 0;
    EXPECT_EQ(IsDelimiter(static_cast<char>(c)), expected) << c;
  }
  const char* const pairs[] = {"<<", "<=", "<>", "=<", "==", "=>", "><", ">=", ">>", "//", "**", "*/", "&~"};
  int count = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      if (!IsTwoCharOperator(static_cast<char>(a), static_cast<char>(b))) continue;
      ++count;
      // Braces build a string of exactly these two characters, zero bytes included.
      std::string pair{static_cast<char>(a), static_cast<char>(b)};
      EXPECT_NE(std::find(std::begin(pairs), std::end(pairs), pair), std::end(pairs)) << pair;
    }
  }
  // Every accepted pair was found in the list, and each pair of bytes is tried once. Thirteen hits
  // on a list of thirteen different pairs therefore mean that none of them is missing.
  EXPECT_EQ(count, 13);
}

}  // namespace
}  // namespace vortel
