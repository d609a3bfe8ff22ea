/*
 * Holds the formula language's help as one text made of entries separated by blank lines, and
 * answers lookups against it. Each entry opens with a head line, and the first space-delimited
 * word of that line is the name the entry documents. FormulaHelpEntry and FormulaHelpNames both
 * split the text with Lines and treat a non-empty line at the start, or right after an empty line,
 * as an entry head, so the two agree on what counts as a name. A new entry needs a head line, body
 * lines with no blank line between them, and a blank line after.
 */
#include "formula/UFormulaHelp.h"

#include "Public/UStrings.h"

namespace {
// Where it says so, an entry tells what this terminal does with a name
// (no market or financial data, drawn as a plain line).
constexpr const char* kHelp = R"HELP(INPUT 可调参数
用法: 名称:=INPUT(最小值,最大值,缺省值,当前值);
四个数为整数; 指标设置窗口中可修改当前值。
例如(布林线):
TECHNAME=BOLL
DRAWK=TRUE
N:=INPUT(1,100,20,20)
P:=INPUT(1,100,2,2)
BOLL:EMA(CLOSE,N);
UPPER:BOLL+2*STD(CLOSE,N);
LOWER:BOLL-2*STD(CLOSE,N);
CLOSE,COLORRED;
DRAWK:=TRUE

TECHNAME 指标名称
用法: TECHNAME:=名称;

TECHTITLE 指标标题
用法: TECHTITLE:=标题;

DRAWK 是否画K线
用法: DRAWK:=TRUE; 本窗口同时画出K线; DRAWK:=FALSE; 不画。

HIGH 最高价
用法: HIGH 或 H, 本周期的最高价。

H 最高价
用法: H, 同 HIGH。

LOW 最低价
用法: LOW 或 L, 本周期的最低价。

L 最低价
用法: L, 同 LOW。

CLOSE 收盘价
用法: CLOSE 或 C, 本周期的收盘价。

C 收盘价
用法: C, 同 CLOSE。

OPEN 开盘价
用法: OPEN 或 O, 本周期的开盘价。

O 开盘价
用法: O, 同 OPEN。

VOL 成交量
用法: VOL 或 V, 本周期的成交量; 图表没有成交量数据。

V 成交量
用法: V, 同 VOL。

AMOUNT 成交额
用法: AMOUNT; 图表没有成交额数据。

ADVANCE 上涨家数
用法: ADVANCE; 图表不提供大盘数据。

DECLINE 下跌家数
用法: DECLINE; 图表不提供大盘数据。

INDEXA 大盘成交额
用法: INDEXA; 图表不提供大盘数据。

INDEXADV 大盘上涨家数
用法: INDEXADV; 图表不提供大盘数据。

INDEXDEC 大盘下跌家数
用法: INDEXDEC; 图表不提供大盘数据。

INDEXC 大盘收盘价
用法: INDEXC; 图表不提供大盘数据。

INDEXH 大盘最高价
用法: INDEXH; 图表不提供大盘数据。

INDEXL 大盘最低价
用法: INDEXL; 图表不提供大盘数据。

INDEXO 大盘开盘价
用法: INDEXO; 图表不提供大盘数据。

INDEXV 大盘成交量
用法: INDEXV; 图表不提供大盘数据。

CAPITAL 流通盘
用法: CAPITAL; 图表不提供财务数据。

TOTALCAPITAL 总股本
用法: TOTALCAPITAL; 图表不提供财务数据。

DATE 日期
用法: DATE, 本周期的日期, 形如 20120105。

TIME 时间
用法: TIME, 本周期的时间, 形如 1015 (10:15)。

YEAR 年份
用法: YEAR, 取得年份。

MONTH 月份
用法: MONTH, 取得月份 (1-12)。

WEEK 星期
用法: WEEK, 取得星期 (1 星期日 … 7 星期六)。

DAY 日期
用法: DAY, 取得日 (1-31)。

HOUR 小时
用法: HOUR, 取得小时 (0-23)。

MINUTE 分钟
用法: MINUTE, 取得分钟 (0-59)。

FROMOPEN 开盘后分钟数
用法: FROMOPEN, HOUR*60+MINUTE-570, 即距 9:30 的分钟数。

BARSCOUNT 有效周期数
用法: BARSCOUNT(X), 第一个周期起到当前的周期数 (从 1 开始)。

BARSLAST 上一次条件成立到当前的周期数
用法: BARSLAST(X), 上一次 X>0 (不含当前周期) 到当前的周期数; 没有则为 0。
例如: BARSLAST(CLOSE>OPEN)

BARSLASTCOUNT 条件连续成立的周期数
用法: BARSLASTCOUNT(X), 到当前为止 X 连续不为 0 的周期数。

BARSSINCE 第一次条件成立的位置
用法: BARSSINCE(X), 第一次 X>0 的周期位置 (从第一个周期数起); 没有则为 0。

COUNT 统计
用法: COUNT(X,N), 最近 N 周期中 X>0 的周期数; N<=0 时从第一个周期起统计。
例如: COUNT(CLOSE>OPEN,20)

HHV 最高值
用法: HHV(X,N), X 在最近 N+1 个周期中的最大值; HHV(X,0) 即 X。
例如: HHV(HIGH,30)

HHVBARS 最高值的位置
用法: HHVBARS(X,N), 最近 N 周期中 X 第一个最大值的位置 (从第一个周期数起)。

LLV 最低值
用法: LLV(X,N), X 在最近 N+1 个周期中的最小值。
例如: LLV(LOW,30)

LLVBARS 最低值的位置
用法: LLVBARS(X,N), 最近 N 周期中 X 第一个最小值的位置 (从第一个周期数起)。

REF 向前引用
用法: REF(X,N), N 个周期前的 X; 不足 N 个周期时取第一个周期的值。
例如: REF(CLOSE,1) 昨收

REFDATE 指定日期的值
用法: REFDATE(X,D), D 日的 X, D 为年份减 1900 的日期形式 (1120101 即 2012-01-01)。

SUM 求和
用法: SUM(X,N), 最近 N 周期 X 的和; N<=0 时从第一个周期累加。

SUMBARS 累加到指定值的周期数
用法: SUMBARS(X,A), 向前累加 X 直到大于 A 所需的周期数。

FILTER 过滤
用法: FILTER(X,N), X 成立 (>0) 时取 1, 并将其后 N 个周期置 0。

BACKSET 向前赋值
用法: BACKSET(X,N), X 为 1 时将当前及之前 N 个周期置 1。

MA 简单移动平均
用法: MA(X,N), X 的 N 周期简单移动平均; 不足 N 个周期时取已有周期的平均。
例如: MA(CLOSE,5)

EMA 指数移动平均
用法: EMA(X,N), Y=(2*X+(N-1)*Y')/(N+1), Y' 为上一周期的值。

EXPMA 指数移动平均
用法: EXPMA(X,N), 同 EMA。

SMA 移动平均
用法: SMA(X,N,M), Y=(M*X+(N-M)*Y')/N, 第一个周期为 X/N。

DMA 动态移动平均
用法: DMA(X,A), Y=A*X+(1-A)*Y', A 为小数。

WMA 加权移动平均
用法: WMA(X,N), 最近 N 周期按 N, N-1, …, 1 加权的平均。

XMA 居中移动平均
用法: XMA(X,N), 以当前周期为中心的 N 周期平均 (用到以后的周期)。

FORECAST 线性预测
用法: FORECAST(X,N), 3*WMA(X,N)-2*MA(X,N)。

SLOPE 斜率
用法: SLOPE(X,N), X 在最近 N 周期的斜率 (本程序的算法, 不是最小二乘)。

CONST 常数
用法: 名称:=CONST(X); 取 X 最后一个周期的值作常数。

RANGE 区间
用法: RANGE(…), 接受但不做计算。

CROSS 上穿
用法: CROSS(A,B), A 从下方上穿 B 时为 1, 否则为 0。
例如: CROSS(MA(CLOSE,5),MA(CLOSE,10)) 金叉

UPNDAY 连涨
用法: UPNDAY(X,N), X 连续 N 周期上涨时为 1。

DOWNNDAY 连跌
用法: DOWNNDAY(X,N), X 连续 N 周期下跌时为 1。

NDAY 连大
用法: NDAY(X,Y,N), 最近 N 周期 X 都大于 Y 时为 1。

EXIST 存在
用法: EXIST(X,N), 最近 N 周期内 X 成立过时为 1; N 不能小于 1。

EVERY 一直存在
用法: EVERY(X,N), 最近 N 周期 X 都为 1 时为 1。

LAST 持续存在
用法: LAST(X,A,B), 从前 A 到前 B 个周期 X 一直成立时为 1 (0<B<A)。

BETWEEN 介于
用法: BETWEEN(A,B,C), A 处于 B 和 C 之间 (不含两端) 时为 1。

IF 条件选择
用法: IF(X,A,B), X 不为 0 时取 A, 否则取 B; X 须为序列。
例如: IF(CLOSE>OPEN,HIGH,LOW)

NOT 取反
用法: NOT(X), X 为 0 时取 1, 否则取 0。

MAX 较大值
用法: MAX(A,B)。

MIN 较小值
用法: MIN(A,B)。

ABS 绝对值
用法: ABS(X)。

REVERSE 相反数
用法: REVERSE(X), 即 -X。

SGN 符号
用法: SGN(X), X>0 取 1, X<0 取 -1, 否则 0。

MOD 求余
用法: MOD(A,B), A 除以 B 的余数 (取整后计算, 符号同 A)。

POW 乘幂
用法: POW(A,B), A 的 B 次方。

SQRT 平方根
用法: SQRT(X)。

EXP 指数
用法: EXP(X), e 的 X 次方。

LN 对数
用法: LN(X), 以 10 为底的对数 (与 LOG 相同)。

LOG 常用对数
用法: LOG(X), 以 10 为底的对数。

SIN 正弦
用法: SIN(X), X 以度为单位。

COS 余弦
用法: COS(X), X 以度为单位。

TAN 正切
用法: TAN(X), X 以度为单位。

ASIN 反正弦
用法: ASIN(X), 取 X*π/180 的反正弦 (弧度)。

ACOS 反余弦
用法: ACOS(X), 取 X*π/180 的反余弦 (弧度)。

ATAN 反正切
用法: ATAN(X), 取 X*π/180 的反正切 (弧度)。

CEILING 向上取整
用法: CEILING(X)。

FLOOR 向下取整
用法: FLOOR(X)。

INTPART 取整
用法: INTPART(X), 向 0 取整。

STD 估算标准差
用法: STD(X,N), 按最近 N-1 个周期计算, 除以 N-2。

STDP 总体标准差
用法: STDP(X,N), 按最近 N-1 个周期计算。

VAR 估算方差
用法: VAR(X,N), 按最近 N-1 个周期计算。

VARP 总体方差
用法: VARP(X,N), 按最近 N-1 个周期计算。

DEVSQ 偏差平方和
用法: DEVSQ(X,N), 按最近 N-1 个周期计算。

AVEDEV 平均绝对偏差
用法: AVEDEV(X,N), 最近 N-1 个周期绝对偏差之和。

RGB 自定义颜色
用法: 名称:=RGB(R,G,B); 之后可作颜色使用。
例如: UPC:=RGB(255,0,0); PARTLINE(CLOSE,UPC,COLORGREEN);

DYNAINFO 行情数据
用法: DYNAINFO(N); 图表不提供行情数据, 不能使用。

FINANCE 财务数据
用法: FINANCE(N); 图表不提供财务数据, 不能使用。

WINNER 获利盘比例
用法: WINNER(X); 本终端尚不支持。

COST 成本分布
用法: COST(X); 本终端尚不支持。

PEAK 波峰值
用法: PEAK(X,N,M); 本终端尚不支持。

TROUGH 波谷值
用法: TROUGH(X,N,M); 本终端尚不支持。

PLOYLINE 折线
用法: PLOYLINE(COND,PRICE), 在 COND 成立的周期之间以 PRICE 连成折线。

DRAWKLINE 画K线
用法: DRAWKLINE(HIGH,LOW,OPEN,CLOSE), 以四个序列画K线。

STICKLINE 柱线
用法: STICKLINE(A,B,UP,DOWN), 每个周期从 A 到 B 画竖线, A>B 用 UP 色, 否则 DOWN 色。

DRAWICON 画图标
用法: DRAWICON(COND,PRICE,TYPE), COND 为 1 时在 PRICE 处画第 TYPE 号图标 (1-21)。

DRAWTEXT 画文字
用法: DRAWTEXT(COND,PRICE,'文字'), COND 成立时在 PRICE 处写文字。

PARTLINE 分段线
用法: PARTLINE(X,UP,DOWN), 上涨的线段用 UP 色, 否则 DOWN 色。

COLORSTICK 彩色柱
用法: COLORSTICK(X,UP,DOWN), 从 0 轴画柱到 X, X>0 用 UP 色, 否则 DOWN 色。
也可作线型: MACD:…,COLORSTICK;

VOLSTICK 成交量柱
用法: VOLSTICK(V,O,C,UP,DOWN), C>O 画空心 UP 色柱, 否则实心 DOWN 色柱。
也可作线型: VOL,VOLSTICK;

BTX 宝塔线
用法: BTX(X), 画 X 的宝塔线。

TWR 宝塔线
用法: TWR(X), 画 X 的宝塔线。

COLOR 颜色
用法: 线型中 COLOR 加颜色名或 COLOR 加六位十六进制 BBGGRR。
例如: MA5:MA(CLOSE,5),COLORRED; MA10:MA(CLOSE,10),COLOR00FFFF;

COLORBLACK 黑色
用法: 放在线型中, 即 COLOR000000。
例如: CLOSE,COLORBLACK;

COLORBLUE 蓝色
用法: 放在线型中, 即 COLORFF0000。
例如: CLOSE,COLORBLUE;

COLORGREEN 绿色
用法: 放在线型中, 即 COLOR00FF00。
例如: CLOSE,COLORGREEN;

COLORCYAN 青色
用法: 放在线型中, 即 COLORFFFF00。
例如: CLOSE,COLORCYAN;

COLORRED 红色
用法: 放在线型中, 即 COLOR0000FF。
例如: CLOSE,COLORRED;

COLORMAGENTA 品红色
用法: 放在线型中, 即 COLORFF00FF。
例如: CLOSE,COLORMAGENTA;

COLORBROWN 棕色
用法: 放在线型中, 即 COLOR000080。
例如: CLOSE,COLORBROWN;

COLORLIGHTGRAY 浅灰色
用法: 放在线型中, 即 COLORC0C0C0。
例如: CLOSE,COLORLIGHTGRAY;

COLORGRAY 灰色
用法: 放在线型中, 即 COLOR808080。
例如: CLOSE,COLORGRAY;

COLORLIGHTBLUE 浅蓝色
用法: 放在线型中, 即 COLOR800000。
例如: CLOSE,COLORLIGHTBLUE;

COLORLIGHTGREEN 浅绿色
用法: 放在线型中, 即 COLOR008000。
例如: CLOSE,COLORLIGHTGREEN;

COLORLIGHTCYAN 浅青色
用法: 放在线型中, 即 COLOR808000。
例如: CLOSE,COLORLIGHTCYAN;

COLORLIGHTRED 浅红色
用法: 放在线型中, 即 COLOR000080。
例如: CLOSE,COLORLIGHTRED;

COLORLIGHTMAGENTA 浅品红色
用法: 放在线型中, 即 COLOR800080。
例如: CLOSE,COLORLIGHTMAGENTA;

COLORYELLOW 黄色
用法: 放在线型中, 即 COLOR00FFFF。
例如: CLOSE,COLORYELLOW;

COLORWHITE 白色
用法: 放在线型中, 即 COLORFFFFFF。
例如: CLOSE,COLORWHITE;

LINETHICK 线宽
用法: LINETHICK1 … LINETHICK9, 线的粗细。
例如: MA5:MA(CLOSE,5),LINETHICK2;

LINEDASH 虚线
用法: LINEDASH, LINEDOT, LINEDASHDOT, LINEDASHDOTDOT 画虚线、点线等。

STICK 柱状线
用法: 线型 STICK, 从 0 轴画柱到数值。

LINESTICK 线柱
用法: 线型 LINESTICK, 本终端画作柱状线 (同 STICK)。

CROSSDOT 叉点线
用法: 线型 CROSSDOT, 本终端按普通线画出。

CIRCLEDOT 圆点线
用法: 线型 CIRCLEDOT, 本终端按普通线画出。

POINTDOT 点线
用法: 线型 POINTDOT, 本终端按普通线画出。

)HELP";

// Splits on '\n' without copying: each view points into text, so the caller must keep text alive,
// which the static string from FormulaHelpText does. The '\n' is dropped, but a '\r' before it
// would stay in the line.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Using <= rather than < yields a final empty line when text ends with '\n', and one empty line
  // for empty text. For "A\n" the lines are "A" and "". After the last piece, start becomes
  // size()+1 and the loop ends.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    // The last piece has no newline after it, so it runs to the end of text.
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Returns the text before the first space, or the whole line when there is none, since substr
// clamps npos to the line's length. A head "HHV ..." gives "HHV", while "DRAWK:=TRUE" comes back
// whole.
std::string_view FirstWord(std::string_view line) {
  return line.substr(0, line.find(' '));
}
}  // namespace

const std::string& FormulaHelpText() {
  // Built on the first call only, so every later call, and every view taken from it, refers to the
  // same storage for the rest of the program.
  static const std::string text = kHelp;
  return text;
}

// Returns the lines of the first entry whose head word matches name under SameText, each ended by
// "\r\n", or an empty string when no entry matches. Only head lines are tested, so a body line
// whose first word happens to equal a name is never taken as an entry.
std::string FormulaHelpEntry(std::string_view name) {
  // Caps the copy at 101 lines counted from the head line; the copy normally stops sooner, at the
  // entry's closing empty line.
  constexpr size_t kMaxLines = 101;
  const std::vector<std::string_view> lines = Lines(FormulaHelpText());
  std::string entry;
  for (size_t i = 0; i < lines.size(); ++i) {
    const bool first = i == 0 || lines[i - 1].empty();
    // Empty lines are skipped because an empty line that follows another empty line would
    // otherwise pass as a head. The text ends with two newlines, which gives exactly such a pair
    // of trailing empty lines.
    if (!first || lines[i].empty() || !SameText(FirstWord(lines[i]), name)) continue;
    // Copies from the head down to, but not including, the next empty line or the end of the
    // lines. The break after this loop means a later entry with the same name is never reached.
    for (size_t k = i; k < lines.size() && k < i + kMaxLines && !lines[k].empty(); ++k)
      entry.append(lines[k]).append("\r\n");
    break;
  }
  // Stays empty when no head matched, which callers can test for before showing anything.
  return entry;
}

// Lists each entry's head word in the order the entries appear in the text; a name that heads two
// entries would appear twice. It uses the same head rule as FormulaHelpEntry, so the lines inside
// an entry never add names.
std::vector<std::string> FormulaHelpNames() {
  const std::vector<std::string_view> lines = Lines(FormulaHelpText());
  std::vector<std::string> names;
  // The i == 0 test comes first so that lines[i - 1] is never read at index zero.
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty() && (i == 0 || lines[i - 1].empty()))
      names.emplace_back(FirstWord(lines[i]));
  return names;
}
