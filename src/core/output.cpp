/*
 * Writes generated lines to the assembler file and sends error and warning reports to that file,
 * the error file and the console. Both paths share st.SourceLine, the source text waiting to be
 * shown. EmitLine clears it after one use, so a report made after the statement's first generated
 * line shows no source text. CodeSink sits on top: it counts program words, and passes lines and
 * errors on only when it has a state.
 */
#include "core/output.hpp"

#include "core/program_words.hpp"
#include "core/words.hpp"

namespace vortel {

namespace {

// Indexed by the Err number, with an unused entry 0. A new message goes at the end, together with
// its Err value, the array size and the upper bound in ErrorMessage.
constexpr const char* kErrorMessages[42] = {
    "",
    "INVALID VARIABLE NAME",
    "DUPLICATE VARIABLE NAME",
    "VARIABLE EXCEED AVAILABLE RAM",
    "CONSTANT EXPECTED",
    "BYTE PARAMETER EXPECTED",
    "INVALID UNARY OPERATOR",
    "INVALID REGISTER OPERATION",
    "INVALID PARAMETER",
    "SYNTAX ERROR",
    "INVALID NUMBER OF PARAMETERS",
    "BYTE VARIABLE EXPECTED",
    "NOT A \"FOR\" CONTROL VARIABLE",
    "BIT VARIABLE EXPECTED",
    "BAUDRATE IS TOO LOW",
    "BAUDRATE IS TOO HIGH",
    "UNKNOWN COMMAND",
    "COMMA EXPECTED",
    "EXPECTED A VALUE BETWEEN 0 AND 7",
    "BIT IS NOT A HARDWARE PIN",
    "BIT CONSTANT EXPECTED",
    "INTERRUPT MUST BE USED BEFORE 'PROGRAM'",
    "FOR WITHOUT NEXT",
    "NEXT WITHOUT FOR",
    "UNKNOWN VARIABLE NAME",
    "TOO MANY SUBS DEFINED",
    "ELSE OR ENDIF WITHOUT IF",
    "LOOP WITHOUT DO",
    "EXIT NOT IN FOR-NEXT OR DO-LOOP",
    "FREQUENCY DIFFERENT FROM DEVICE SETTING",
    "NOT ALLOWED ON THIS DEVICE",
    "NO \"PROGRAM\" COMMAND USED",
    "TOO MANY DEFINES",
    "INVALID LOCAL VARIABLE",
    "NOT IN A SUB OR FUNC",
    "SUB OR FUNC CANNOT BE NESTED",
    "STACK MUST BE USED BEFORE VARIABLES ARE DEFINED",
    "NOT VALID INSIDE SUB",
    "COULD NOT READ SOURCE FILE ",
    "CANNOT CREATE LOCAL VARIABLE, STACK NOT DECLARED",
    "DIRECTIVE ERROR:",
    "NO FREQ SPECIFIED",
};

// Indexed by the Warn number in the same way; WarningMessage holds the matching bound.
constexpr const char* kWarningMessages[6] = {
    "",
    "NOT RECOMMENDED WITH INTERNAL CLOCK",
    "INTERRUPT RATE WILL BE ",
    "ENDFUNC USED WITHOUT RETURN",
    "DIRECTIVE WARNING:",
    "NOT COMPATIBLE WITH NOPRESERVE",
};

// Pads a one-digit number on the left, so 9 gives " 9" and 18 stays "18".
std::string TwoColumns(int n) {
  std::string s = std::to_string(n);
  if (s.size() < 2) s.insert(s.begin(), ' ');
  return s;
}

// Writes one report to the three places. quoted is the word or free text; hasQuote says
// whether one is shown; oneBlank selects the free-text spacing before " ; ".
void Report(CompilerState& st, bool warning, int number, bool hasQuote, std::string_view quoted,
            bool oneBlank) {
  // Set for warnings as well as errors.
  st.ErrorLine = st.LineNo;
  if (warning) {
    ++st.WarningCount;
  } else {
    ++st.ErrorCount;
  }
  const char* message = warning ? WarningMessage(number) : ErrorMessage(number);
  std::string fields = TwoColumns(number) + "  " + message;
  if (hasQuote) {
    fields += " \"";
    fields += quoted;
    // A quoted word is followed by two blanks before the ";" and free error text by one. Free
    // warning text also gets two, as ReportWarningText passes false.
    fields += oneBlank ? "\"" : "\" ";
  }
  fields += " ; ";
  fields += st.SourceLine;
  // A warning starts with ";" and is a comment to the assembler. An error line does not, so it
  // stands in the file as ordinary text.
  st.OutFile.WriteLine((warning ? "; WARNING " : " ERROR ") + fields);

  std::string errLine = st.CurrentSourceFile + "(" + std::to_string(st.LineNo) + ") Line " +
                        std::to_string(st.LineNo) + (warning ? ", Warning " : ", Error ") +
                        std::to_string(number) + ", Pass 1: " + message;
  if (hasQuote) {
    errLine += " \"";
    errLine += quoted;
    errLine += "\"";
  }
  st.ErrFile.WriteLine(errLine);

  if (st.ConsoleMode == 0) {
    st.Console.Line((warning ? " WARNING " : " ERROR ") + fields);
    // The pause comes after every report shown, not once at the end.
    if (st.PauseAtEnd) st.Console.WaitForEnter();
  }
}

}  // namespace

// Numbers outside the table give an empty text instead of reading past the array.
const char* ErrorMessage(int errorNo) {
  return (errorNo >= 1 && errorNo <= 41) ? kErrorMessages[errorNo] : "";
}

const char* WarningMessage(int warningNo) {
  return (warningNo >= 1 && warningNo <= 5) ? kWarningMessages[warningNo] : "";
}

void EmitLine(CompilerState& st, std::string_view text) {
  // Counted even when the file gives no buffer to write to.
  ++st.LinesGenerated;
  // The line is built straight in the file's buffer: no copy of it is made on the way.
  if (std::string* out = st.OutFile.LineBuffer(); out != nullptr) {
    std::string& line = *out;
    // The buffer may already hold earlier lines, so widths and the length limit are measured from
    // this position.
    const std::size_t start = line.size();
    line.append(text);
    if (text.size() < 32) line.append(32 - text.size(), ' ');
    if (!st.SourceLine.empty()) {
      if (!st.NoSourceComments) {
        line += " ;";
        line += st.SourceLine;
      } else {
        // With source lines turned off, only the text after the first apostrophe, the user's own
        // comment, is kept.
        std::size_t quote = st.SourceLine.find('\'');
        if (quote != std::string::npos) {
          std::string_view comment = std::string_view(st.SourceLine).substr(quote + 1);
          const std::string_view built = std::string_view(line).substr(start);
          // A blank generated line loses its 32 columns of padding, so the comment starts at the
          // left edge.
          if (built.find_first_not_of(' ') == std::string_view::npos && built.size() == 32) {
            line.resize(start);
            line += " ; ";
          } else {
            line += " ; ";
          }
          line += comment;
        }
      }
    }
    // The limit covers the padding and the comment, but not the line end that EndLine adds.
    if (line.size() - start > 512) line.resize(start + 512);
    st.OutFile.EndLine();
  }
  // Clearing here puts the source text on only the first line a statement generates.
  st.SourceLine.clear();
}

// Leaves the pending source line in place, so the next EmitLine still shows it.
void WriteRawLine(CompilerState& st, std::string_view text) { st.OutFile.WriteLine(text); }

// Index 0 means that no word is quoted.
void ReportError(CompilerState& st, Err error, int wordIndex) {
  Report(st, false, static_cast<int>(error), wordIndex != 0, WordText(st, wordIndex), false);
}

bool RefuseCommaForName(CompilerState& st, int wordIndex) {
  if (st.ParamText[static_cast<std::size_t>(wordIndex)] != ",") return false;
  // Passes 0, so the comma itself is not quoted in the report.
  ReportError(st, Err::kSyntaxError, 0);
  return true;
}

void ReportErrorText(CompilerState& st, Err error, std::string_view text) {
  Report(st, false, static_cast<int>(error), true, text, true);
}

void ReportWarning(CompilerState& st, Warn warning, int wordIndex) {
  Report(st, true, static_cast<int>(warning), wordIndex != 0, WordText(st, wordIndex), false);
}

void ReportWarningText(CompilerState& st, Warn warning, std::string_view text) {
  Report(st, true, static_cast<int>(warning), true, text, false);
}

void CodeSink::Report(Err error, int wordIndex) {
  if (st_ != nullptr) ReportError(*st_, error, wordIndex);
}

int CodeSink::Line(std::string_view text) {
  // The count depends on the text alone and is made before the mode is checked, so writing and
  // counting give the same total.
  int n = ProgramWords(text);
  words_ += n;
  if (st_ != nullptr) EmitLine(*st_, text);
  return n;
}

}  // namespace vortel
