// Compilation of formula text into one-operation lines.
#include <gtest/gtest.h>

#include "FormulaTestSupport.h"
#include "formula/UFormulaCompiler.h"

namespace {

using Lines = std::vector<std::string>;

// Compiles with messages silenced, expects success and returns the program's lines; a failure is
// reported with the compiler's last error.
Lines Compile(const std::string& text) {
  TGS gs;
  gs.OnShowMessage = [](const std::string&) {};
  EXPECT_TRUE(gs.CompileText(text)) << text << ": " << gs.LastError();
  return gs.Program();
}

TEST(FormulaCompiler, ExampleOnLineNineGivesThreeLines) {
  std::string text;
  // Even indexes add blank lines and odd ones add comment lines, so the statement sits on line
  // index 9 and its temporaries are named @_9_0 and @_9_1.
  for (int i = 0; i < 9; ++i) text += i % 2 ? "* note\r\n" : "\r\n";
  text += "UPPER:BOLL+2*STD(CLOSE,N);";
  EXPECT_EQ(Compile(text), (Lines{"@_9_0:=STD(CLOSE,N)", "@_9_1:=2*@_9_0", "UPPER:BOLL+@_9_1"}));
}

TEST(FormulaCompiler, StatementShapes) {
  // Nested terms become temporaries named after their line. Statements without a name of their own
  // use L_ temporaries rather than @_ ones. A repeated subexpression such as C*2 reuses its
  // earlier temporary, unless its name was reassigned. An empty statement ends the text.
  const std::pair<const char*, Lines> cases[] = {
      {"MA5:MA(CLOSE,5),COLORRED;", {"MA5:MA(CLOSE,5),COLORRED"}},
      {"ma5 : ma( close , 5 )", {"MA5:MA(CLOSE,5)"}},
      {"A:=B>=C;", {"A:=B>=C"}},
      {"B>=C;", {"B>=C"}},
      {"X:=IF(A=B,1,0);", {"@_0_0:=A=B", "X:=IF(@_0_0,1,0)"}},
      {"X:=A*-5;", {"X:=A*-5"}},
      {"MA(-5,3)", {"MA(-5,3)"}},
      {"N:=INPUT(1,100,20,20);", {"N:=INPUT(1,100,20,20)"}},
      {"TECHNAME:=MACD;", {"TECHNAME:=MACD"}},
      {"A:=1;;B:=2;", {"A:=1"}},
      {"* comment\r\n# comment\r\nA:=1", {"A:=1"}},
      {"DRAWTEXT(C>O,L,'a;B c');", {"L_0_0:=C>O", "DRAWTEXT(L_0_0,L,'a;B c')"}},
      {"X:(C+O)/2;", {"@_0_0:=C+O", "X:@_0_0/2"}},
      {"(C+O)/2", {"L_0_0:=C+O", "L_0_0/2"}},
      {"X:A+B*C-D,COLORRED,LINETHICK2",
       {"@_0_0:=B*C", "@_0_1:=A+@_0_0", "X:@_0_1-D,COLORRED,LINETHICK2"}},
      {"X:A&B|C;", {"@_0_0:=B|C", "X:A&@_0_0"}},
      {"X:A>B<C;", {"@_0_0:=B<C", "X:A>@_0_0"}},
      {"X:=A and B or C", {"@_0_0:=B|C", "X:=A&@_0_0"}},
      {"X:=-C;", {"X:=-C"}},
      {"X:=-C*2;", {"X:=-C*2"}},
      {"80,COLORRED;", {"80,COLORRED"}},
      {"A:MA(C*2,5);B:MA(C*2,10);", {"@_0_0:=C*2", "A:MA(@_0_0,5)", "B:MA(@_0_0,10)"}},
      {"X:=C*20;Y:MA(C*2,5);", {"X:=C*20", "@_0_1:=C*2", "Y:MA(@_0_1,5)"}},
      // A name assigned again no longer holds the expression it was given.
      {"A:=C*2;A:=A+1;B:MA(C*2,5);", {"A:=C*2", "A:=A+1", "@_0_2:=C*2", "B:MA(@_0_2,5)"}},
      {"X:MA(EMA(C,3),5)", {"@_0_0:=EMA(C,3)", "X:MA(@_0_0,5)"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(Compile(text), lines) << text;
}

// Of 105 statements on one line, only 100 lines result.
TEST(FormulaCompiler, HundredStatementsPerLine) {
  std::string line;
  for (int i = 0; i < 105; ++i) line += "A" + std::to_string(i) + ":=1;";
  EXPECT_EQ(Compile(line).size(), 100u);
}

// Each failing text is compiled over a working program Y:=1, which must survive. Some errors also
// reach the message handler, while others are only kept as LastError.
TEST(FormulaCompiler, FailuresLeaveThePreviousProgram) {
  struct Case {
    const char* text;
    const char* error;
    bool shown;
  };
  const Case cases[] = {
      {"A:=1\r\nX:=FOO(C);", "第2行 函数:FOO 尚不支持!", true},
      {"X:=MA(C,5;", "第 1 行:括号不配匹", false},
      // Only the spellings with blanks are rewritten to operators.
      {"X:=(A)AND(B)", "第1行 函数:AND 尚不支持!", true},
      {"X:=MA)C,5(;", "第 1 行:括号不配匹", false},
      {"A:=1\r\n\r\nX:=A+*B;", "第 3 行:运算符不配匹!", false},
  };
  for (const auto& c : cases) {
    TTestEngine e;
    ASSERT_TRUE(e.Gs.CompileText("Y:=1;"));
    EXPECT_FALSE(e.Gs.CompileText(c.text)) << c.text;
    EXPECT_EQ(e.Gs.LastError(), c.error);
    EXPECT_EQ(e.Shown, c.shown ? std::vector<std::string>{c.error} : std::vector<std::string>{});
    EXPECT_EQ(e.Gs.Program(), Lines{"Y:=1"});
  }
}

// Both failures reach the message handler, in order.
TEST(FormulaCompiler, EmptyTextAndMissingFileAreShown) {
  TTestEngine e;
  EXPECT_FALSE(e.Gs.CompileText(""));
  EXPECT_EQ(e.Gs.LastError(), "程序长度不能为空!");
  EXPECT_FALSE(e.Gs.CompileFile("/nonexistent/x.wfc"));
  EXPECT_EQ(e.Shown, (std::vector<std::string>{"程序长度不能为空!",
                                               "公式文件: /nonexistent/x.wfc 不存在!"}));
}

// An unknown name compiles as a series rather than failing.
TEST(FormulaCompiler, UnknownSeriesCompiles) {
  EXPECT_EQ(Compile("X:=NOSUCH+1;"), Lines{"X:=NOSUCH+1"});
}

// Duplicates are refused with a message, and registrations stop at kRegistrationLimit; close is
// listed without a handler.
TEST(FunctionTable, RegistrationAndLookup) {
  TGS gs;
  TFunclist& table = gs.Funclist();
  std::vector<std::string> names;
  gs.FunctionNames(names);
  ASSERT_GT(names.size(), 100u);
  EXPECT_EQ(names.front(), "drawk");
  EXPECT_EQ(names.back(), "trough");
  EXPECT_NE(table.Find("EMA"), nullptr);
  EXPECT_EQ(table.Find("close")->Handler, nullptr);
  std::string error;
  EXPECT_FALSE(table.Register("MA", nullptr, TDependence::Bar, &gs, &error));
  EXPECT_EQ(error, "函数表已存在:MA");
  // Fills the table up to the limit with extra names, however many are already registered.
  for (int i = 0; table.Count() < TFunclist::kRegistrationLimit; ++i)
    ASSERT_TRUE(table.Register("extra" + std::to_string(i), nullptr, TDependence::Bar, &gs));
  EXPECT_FALSE(table.Register("onemore", nullptr, TDependence::Bar, &gs));
  EXPECT_EQ(table.Count(), TFunclist::kRegistrationLimit);
}

}  // namespace
