/*
 * Supplies the account-statement template that TReport::Render uses when the report's own layout
 * text is empty. The template is HTML with Mustache tags. {{#caption}} sections give each heading
 * a key plus fallback words. Dataset sections such as DBCustomer, DBFundSummary, DBHistoryList,
 * DBFundList and DBCustBills repeat one table row per record. The matching <name>Totals sections
 * add a bold total row built from the column sums. The footer marker splits the text, so the
 * company line and the unescaped ReportStatement variable print at the bottom of every page.
 */
#include "report/UReportEngine.h"

// The account statement printed when a report has no layout file of its own.
const std::string& BuiltInReportLayout() {
  // Each field tag must match a dataset field name exactly. A dataset not added under that name
  // leaves its section out, but one with no rows still gets its totals row, with every sum 0.
  // Closed trades and fund movements share one table. Fund rows show symbol, quantity, side, open
  // time and prices only through {{#present}}BillId, so a movement whose BillId is empty or 0
  // leaves those cells blank. Open positions print Qty minus CloseQty, so 5 and 2 give 3. The
  // transfers column adds five amount fields. DBCustomer is used twice: in the header and in the
  // account section.
  static const std::string layout = R"HTML(<title>{{#caption}}Title 客户报表{{/caption}}</title>
<style>
  body { font-family: "Noto Sans CJK SC", sans-serif; font-size: 8pt; }
  h1 { font-size: 14pt; text-align: center; margin: 2px; }
  h2 { font-size: 10pt; margin-top: 10px; margin-bottom: 2px; }
  th { background-color: #e8e8e8; text-align: left; }
  td.num, th.num { text-align: right; }
  tr.total td { font-weight: bold; border-top: 1px solid black; }
  p.note { font-size: 7pt; }
</style>
<table width="100%" border="1" cellspacing="0" cellpadding="6"><tr><td>
<h1>{{#caption}}Title 客户报表{{/caption}}</h1>
<table width="100%" cellspacing="0" cellpadding="1">
{{#DBCustomer}}
<tr><td width="50%">{{#caption}}Account 帐号{{/caption}}: {{CustId}}</td><td>{{#caption}}ReportDate 报表日期{{/caption}}: {{ReportDate}} {{ReportTime}}</td></tr>
<tr><td>{{#caption}}Customer 客户{{/caption}}: {{FirstName}}</td><td>{{#date}}{{startdt}}{{/date}} - {{#date}}{{enddt}}{{/date}}</td></tr>
<tr><td>{{#caption}}Address 地址{{/caption}}: {{Address}}</td><td>{{#caption}}Tel 电话{{/caption}}: {{Tel}}</td></tr>
<tr><td>E-Mail: {{Email}}</td><td></td></tr>
{{/DBCustomer}}
</table>
</td></tr></table>

<h2>{{#caption}}FundSummary 资金汇总{{/caption}}</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th class="num">{{#caption}}BalanceStart 期初余额{{/caption}}</th><th class="num">{{#caption}}ProfitLoss 盈亏{{/caption}}</th><th class="num">{{#caption}}Transfers 存取及调整{{/caption}}</th><th class="num">{{#caption}}Commission 佣金{{/caption}}</th><th class="num">{{#caption}}Swap 利息{{/caption}}</th><th class="num">{{#caption}}BalanceEnd 期末余额{{/caption}}</th></tr>
{{#DBFundSummary}}
<tr><td class="num">{{#money}}{{Balance_Start}}{{/money}}</td><td class="num">{{#money}}{{Amount_PL}}{{/money}}</td><td class="num">{{#money}}{{#sum}}Amount_DP Amount_WH Amount_FC Amount_AD Amount_DV{{/sum}}{{/money}}</td><td class="num">{{#money}}{{Amount_CF}}{{/money}}</td><td class="num">{{#money}}{{Amount_PF}}{{/money}}</td><td class="num">{{#money}}{{Balance_End}}{{/money}}</td></tr>
{{/DBFundSummary}}
</table>
<p class="note">*** 佣金与利息按单号的明细，请见同一报表期间的账户活动报表。</p>

<h2>{{#caption}}AccountSection 帐户{{/caption}}</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th class="num">{{#caption}}Balance 余额{{/caption}}</th><th class="num">{{#caption}}MarketPL 市价盈亏{{/caption}}</th><th class="num">{{#caption}}Equity 净值{{/caption}}</th><th class="num">{{#caption}}UsedMargin 已用保证金{{/caption}}</th><th class="num">{{#caption}}UsedMarginPct 已用 %{{/caption}}</th><th class="num">{{#caption}}FreeMargin 可用保证金{{/caption}}</th><th class="num">{{#caption}}FreeMarginPct 可用 %{{/caption}}</th></tr>
{{#DBCustomer}}
<tr><td class="num">{{#money}}{{Balance}}{{/money}}</td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td><td class="num">{{#money}}{{Equity}}{{/money}}</td><td class="num">{{#money}}{{usedMrg}}{{/money}}</td><td class="num">{{#money}}{{usedMrgScale}}{{/money}}%</td><td class="num">{{#money}}{{usblMrg}}{{/money}}</td><td class="num">{{#money}}{{usblMrgScale}}{{/money}}%</td></tr>
{{/DBCustomer}}
</table>

<h2>{{#caption}}ClosedTrades 已平仓单{{/caption}}</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th>{{#caption}}Kind 类型{{/caption}}</th><th>{{#caption}}Ticket 单号{{/caption}}</th><th>{{#caption}}Symbol 产品{{/caption}}</th><th class="num">{{#caption}}Contracts 合约{{/caption}}</th><th>{{#caption}}Side B/S{{/caption}}</th><th>{{#caption}}OpenTime 开仓时间{{/caption}}</th><th class="num">{{#caption}}OpenPrice 开仓价{{/caption}}</th><th>{{#caption}}CloseTime 平仓时间{{/caption}}</th><th class="num">{{#caption}}ClosePrice 平仓价{{/caption}}</th><th class="num">{{#caption}}Amount 金额{{/caption}}</th></tr>
{{#DBHistoryList}}
<tr><td>{{#caption}}Closed 平仓{{/caption}}</td><td>{{OPENBILLID}}</td><td>{{Symbol}}</td><td class="num">{{Qty}}</td><td>{{#side}}{{itype}}{{/side}}</td><td>{{#datetime}}{{OPENDT}}{{/datetime}}</td><td class="num">{{#price}}{{OpenPrice}} {{dUnit}}{{/price}}</td><td>{{#datetime}}{{CLOSEDT}}{{/datetime}}</td><td class="num">{{#price}}{{CLOSEPRICE}} {{dUnit}}{{/price}}</td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBHistoryList}}
{{#DBHistoryListTotals}}
<tr class="total"><td colspan="3">{{#caption}}Total 合计{{/caption}}</td><td class="num">{{Qty}}</td><td colspan="5"></td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBHistoryListTotals}}
{{#DBFundList}}
<tr><td>{{#fundtype}}{{Fundtype}}{{/fundtype}}</td><td>{{BillId}}</td><td>{{#present}}BillId {{Symbol}}{{/present}}</td><td class="num">{{#present}}BillId {{Qty}}{{/present}}</td><td>{{#present}}BillId {{#side}}{{itype}}{{/side}}{{/present}}</td><td>{{#present}}BillId {{#datetime}}{{dtOpen}}{{/datetime}}{{/present}}</td><td class="num">{{#present}}BillId {{#decimals4}}{{OpenPrice}}{{/decimals4}}{{/present}}</td><td>{{#datetime}}{{dtLog}}{{/datetime}}</td><td class="num">{{#present}}BillId {{#decimals4}}{{ClosePrice}}{{/decimals4}}{{/present}}</td><td class="num">{{#money}}{{Amount}}{{/money}}</td></tr>
{{/DBFundList}}
{{#DBFundListTotals}}
<tr class="total"><td colspan="9">{{#caption}}Total 合计{{/caption}}</td><td class="num">{{#money}}{{Amount}}{{/money}}</td></tr>
{{/DBFundListTotals}}
</table>

<h2>{{#caption}}OpenPositions 未平仓单{{/caption}}</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th>{{#caption}}Ticket 单号{{/caption}}</th><th>{{#caption}}Symbol 产品{{/caption}}</th><th class="num">{{#caption}}Quantity 数量{{/caption}}</th><th class="num">{{#caption}}Amount 金额{{/caption}}</th><th>{{#caption}}Side B/S{{/caption}}</th><th>{{#caption}}OpenTime 开仓时间{{/caption}}</th><th class="num">{{#caption}}OpenPrice 开仓价{{/caption}}</th><th class="num">{{#caption}}CurrentPrice 现价{{/caption}}</th><th class="num">{{#caption}}MarketPL 市价盈亏{{/caption}}</th></tr>
{{#DBCustBills}}
<tr><td>{{BillId}}</td><td>{{Symbol}}</td><td class="num">{{#diff}}Qty CloseQty{{/diff}}</td><td class="num">{{#money}}{{#diff}}Amount CloseAmount{{/diff}}{{/money}}</td><td>{{#side}}{{itype}}{{/side}}</td><td>{{#datetime}}{{dtOpen}}{{/datetime}}</td><td class="num">{{#price}}{{OpenPrice}} {{dUnit}}{{/price}}</td><td class="num">{{#price}}{{ClosePrice}} {{dUnit}}{{/price}}</td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBCustBills}}
{{#DBCustBillsTotals}}
<tr class="total"><td colspan="2">{{#caption}}Total 合计{{/caption}}</td><td class="num">{{#diff}}Qty CloseQty{{/diff}}</td><td class="num">{{#money}}{{#diff}}Amount CloseAmount{{/diff}}{{/money}}</td><td colspan="4"></td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBCustBillsTotals}}
</table>
<!--PAGE FOOTER-->
<p style="font-size: 7pt">{{#DBCompany}}Prepared by: {{CName}}, {{Address}}{{/DBCompany}}</p>
<p style="font-size: 7pt">{{{ReportStatement}}}</p>
)HTML";
  // The string is a function-local static, built once on the first call and kept until the program
  // ends, so Render can hold the returned reference while it renders. C++11 makes that
  // initialization thread-safe. Its <title> is what an HTML export reads back as the document
  // title. Editing this text changes every report that sets no layout. A layout loaded from a file
  // needs its own footer marker to get a footer.
  return layout;
}
