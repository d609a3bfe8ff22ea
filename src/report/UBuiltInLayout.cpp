#include "report/UReportEngine.h"

// The account statement printed when a report has no layout file of its own.
const std::string& BuiltInReportLayout() {
  static const std::string layout = R"HTML(<title>客户报表</title>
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
<h1>客户报表</h1>
<table width="100%" cellspacing="0" cellpadding="1">
{{#DBCustomer}}
<tr><td width="50%">帐号: {{CustId}}</td><td>报表日期: {{ReportDate}} {{ReportTime}}</td></tr>
<tr><td>客户: {{FirstName}}</td><td>{{#date}}{{startdt}}{{/date}} - {{#date}}{{enddt}}{{/date}}</td></tr>
<tr><td>地址: {{Address}}</td><td>电话: {{Tel}}</td></tr>
<tr><td>E-Mail: {{Email}}</td><td></td></tr>
{{/DBCustomer}}
</table>
</td></tr></table>

<h2>资金汇总</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th class="num">期初余额</th><th class="num">盈亏</th><th class="num">存取及调整</th><th class="num">佣金</th><th class="num">利息</th><th class="num">期末余额</th></tr>
{{#DBFundSummary}}
<tr><td class="num">{{#money}}{{Balance_Start}}{{/money}}</td><td class="num">{{#money}}{{Amount_PL}}{{/money}}</td><td class="num">{{#money}}{{#sum}}Amount_DP Amount_WH Amount_FC Amount_AD Amount_DV{{/sum}}{{/money}}</td><td class="num">{{#money}}{{Amount_CF}}{{/money}}</td><td class="num">{{#money}}{{Amount_PF}}{{/money}}</td><td class="num">{{#money}}{{Balance_End}}{{/money}}</td></tr>
{{/DBFundSummary}}
</table>
<p class="note">*** 佣金与利息按单号的明细，请见同一报表期间的账户活动报表。</p>

<h2>帐户</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th class="num">余额</th><th class="num">市价盈亏</th><th class="num">净值</th><th class="num">已用保证金</th><th class="num">已用 %</th><th class="num">可用保证金</th><th class="num">可用 %</th></tr>
{{#DBCustomer}}
<tr><td class="num">{{#money}}{{Balance}}{{/money}}</td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td><td class="num">{{#money}}{{Equity}}{{/money}}</td><td class="num">{{#money}}{{usedMrg}}{{/money}}</td><td class="num">{{#money}}{{usedMrgScale}}{{/money}}%</td><td class="num">{{#money}}{{usblMrg}}{{/money}}</td><td class="num">{{#money}}{{usblMrgScale}}{{/money}}%</td></tr>
{{/DBCustomer}}
</table>

<h2>已平仓单</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th>类型</th><th>单号</th><th>产品</th><th class="num">合约</th><th>B/S</th><th>开仓时间</th><th class="num">开仓价</th><th>平仓时间</th><th class="num">平仓价</th><th class="num">金额</th></tr>
{{#DBHistoryList}}
<tr><td>平仓</td><td>{{OPENBILLID}}</td><td>{{Symbol}}</td><td class="num">{{Qty}}</td><td>{{#side}}{{itype}}{{/side}}</td><td>{{#datetime}}{{OPENDT}}{{/datetime}}</td><td class="num">{{#price}}{{OpenPrice}} {{dUnit}}{{/price}}</td><td>{{#datetime}}{{CLOSEDT}}{{/datetime}}</td><td class="num">{{#price}}{{CLOSEPRICE}} {{dUnit}}{{/price}}</td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBHistoryList}}
{{#DBHistoryListTotals}}
<tr class="total"><td colspan="3">合计</td><td class="num">{{Qty}}</td><td colspan="5"></td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBHistoryListTotals}}
{{#DBFundList}}
<tr><td>{{#fundtype}}{{Fundtype}}{{/fundtype}}</td><td>{{BillId}}</td><td>{{#present}}BillId {{Symbol}}{{/present}}</td><td class="num">{{#present}}BillId {{Qty}}{{/present}}</td><td>{{#present}}BillId {{#side}}{{itype}}{{/side}}{{/present}}</td><td>{{#present}}BillId {{#datetime}}{{dtOpen}}{{/datetime}}{{/present}}</td><td class="num">{{#present}}BillId {{#decimals4}}{{OpenPrice}}{{/decimals4}}{{/present}}</td><td>{{#datetime}}{{dtLog}}{{/datetime}}</td><td class="num">{{#present}}BillId {{#decimals4}}{{ClosePrice}}{{/decimals4}}{{/present}}</td><td class="num">{{#money}}{{Amount}}{{/money}}</td></tr>
{{/DBFundList}}
{{#DBFundListTotals}}
<tr class="total"><td colspan="9">合计</td><td class="num">{{#money}}{{Amount}}{{/money}}</td></tr>
{{/DBFundListTotals}}
</table>

<h2>未平仓单</h2>
<table width="100%" border="1" cellspacing="0" cellpadding="3">
<tr><th>单号</th><th>产品</th><th class="num">数量</th><th class="num">金额</th><th>B/S</th><th>开仓时间</th><th class="num">开仓价</th><th class="num">现价</th><th class="num">市价盈亏</th></tr>
{{#DBCustBills}}
<tr><td>{{BillId}}</td><td>{{Symbol}}</td><td class="num">{{#diff}}Qty CloseQty{{/diff}}</td><td class="num">{{#money}}{{#diff}}Amount CloseAmount{{/diff}}{{/money}}</td><td>{{#side}}{{itype}}{{/side}}</td><td>{{#datetime}}{{dtOpen}}{{/datetime}}</td><td class="num">{{#price}}{{OpenPrice}} {{dUnit}}{{/price}}</td><td class="num">{{#price}}{{ClosePrice}} {{dUnit}}{{/price}}</td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBCustBills}}
{{#DBCustBillsTotals}}
<tr class="total"><td colspan="2">合计</td><td class="num">{{#diff}}Qty CloseQty{{/diff}}</td><td class="num">{{#money}}{{#diff}}Amount CloseAmount{{/diff}}{{/money}}</td><td colspan="4"></td><td class="num">{{#money}}{{MTMpl}}{{/money}}</td></tr>
{{/DBCustBillsTotals}}
</table>
<!--PAGE FOOTER-->
<p style="font-size: 7pt">{{#DBCompany}}Prepared by: {{CName}}, {{Address}}{{/DBCompany}}</p>
<p style="font-size: 7pt">{{{ReportStatement}}}</p>
)HTML";
  return layout;
}
