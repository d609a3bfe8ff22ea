/*
 * Keeps the terminal's captions and messages as TResItem records looked up by (ClassId, ResID)
 * without regard to case. A lookup that misses appends the pair with its default text, so the
 * table grows as the terminal runs and a later save holds every key asked for. Loading clears the
 * table, reads the file's records, then adds the built-in defaults still missing, so a text from
 * the file wins over a default, and sorts last. TranslateForm runs a form and its components
 * through the same lookup.
 */
#include "Public/USYSResources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "Public/UFiles.h"
#include "Public/ULog.h"
#include "Public/UStrings.h"
#include "Public/UCappedRead.h"
#include "Public/UTextCodec.h"

// These three strings, registered after the base table, are a record's fields; the serializer
// reads and writes them in the order the built table lists them.
const TPropertyTable& TResItem::PropertyTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TResItem>("TResItem", &TCollectionItemEx::PropertyTable())
          .Add<&TResItem::ClassId>("ClassId")
          .Add<&TResItem::ResID>("ResID")
          .Add<&TResItem::Resource>("Resource")
          .Build();
  return table;
}

// Built once, on the first call. The result codes are decimal keys, so GetCodeText's
// std::to_string finds them; AddMissingDefaults adds every entry with an empty ClassId.
const std::vector<TBuiltInText>& BuiltInTexts() {
  static const std::vector<TBuiltInText> texts = {
      {"PRACTICE", "模拟账户"},
      {"LIVE", "真实账户"},
      {"Bid", "卖价"},
      {"Ask", "买价"},
      {"Sell", "卖出"},
      {"Buy", "买入"},
      {"SellES", "卖出止损"},
      {"SellEL", "卖出限价"},
      {"BuyES", "买入止损"},
      {"BuyEL", "买入限价"},
      {"MarketBill", "市价订单"},
      {"PendingBill", "委托交易"},
      {"MarketClose", "市价平仓"},
      {"StopLimit", "止损止盈"},
      {"Low", "最低"},
      {"High", "最高"},
      {"Open", "开"},
      {"Close", "收"},
      {"Date", "时间"},
      {"SymbolCloseAll", "平仓所有开仓"},
      {"ConfirmSymbolCloseAll2", "平仓所有开仓%s%s仓位?"},
      {"ChangePasswordSucc", "修改密码成功。"},
      {"ResSigoffSysConfirmMessage", "你确定退出 %s ?"},
      {"AccountSimpleInfoShow",
       "账户 <B>%s</B>  余额 <B>%s</B> 净值 <B>%s</B> 浮动盈亏 <B>%s</B> 可用保证金 <B>%s</B> "
       "风险率 <B>%s</B>"},
      {"Pricepanel", "交易面板-报价交易"},
      {"MarketCharting", "行情图表"},
      {"AccInfo", "账户信息"},
      {"RegistCustFailed", "注册账户失败,请稍后再试."},
      {"RegistCustSuccess", "注册账户成功, 登录名: %s  密码: %s"},
      // Result codes: 10001 to 10003 arise in the terminal, the rest on the servers.
      {"10001", default_text::kUnexpected},
      {"10002", default_text::kNetwork},
      {"10003", default_text::kSerialize},
      {"20002", "帐号为空，操作失败."},
      {"20003", "帐号不存在,操作失败"},
      {"20004", "帐号被禁用或过期,登录失败"},
      {"20005", "密码错误,登录失败"},
      {"20006", default_text::kPassword},
      {"20007", "设置账户规则失败。"},
      {"20100", default_text::kRegister},
      {"20101", "客户名称不能为空."},
      {"20102", "归属代理不能为空."},
      {"20103", "不允许注册模拟账户."},
      {"20104", "新建账户重复."},
      {"30000", default_text::kTrade},
      {"30001", "停止交易，操作不能完成."},
      {"30002", "未知的交易类型，操作失败."},
      {"30003", "未知的错误，交易无法进行."},
      {"30004", "订单号为空，操作失败."},
      {"30005", "无效的商品品种."},
      {"30006", "无效的交易帐号."},
      {"30007", "无效的交易数量."},
      {"30008", "交易保证金不足，交易失败."},
      {"30009", "无效的订单，操作失败."},
      {"30010", "无效的订单号，订单已经被平仓."},
      {"30011", "无效的订单号，订单已经被取消或生效."},
      {"30012", "该订单不能被取消."},
      {"30013", "操作被拒绝."},
      {"30014", "该订单不能被删除."},
      {"30030", "超过交易限制"},
      {"30051", "Account Register failed, please check AccountId."},
      {"40000", "Stop Trading"},
      {"40001", "System error."},
      {"30015", "价格已发生改变,操作失败."},
      {"50001", "拒绝操作"},
      {"50002", "系统拒绝登录"},
      {"60001", "价格发生变化,操作失败."},
      {"60002", "60002"},
      {"60003", "60003"},
      {"60004", "60004"},
      {"60005", "60005"},
      {"60006", "60006"},
      {"60007", "60007"},
      {"60008", "60008"},
      {"60009", "60009"},
  };
  return texts;
}

// Seeded at once, so lookups work before any file is loaded.
TSYSResources::TSYSResources() : TCollectionOf<TResItem>("TSYSResources") { AddMissingDefaults(); }

// A linear scan in table order, so when a pair occurs twice the earlier item answers.
TResItem* TSYSResources::Find(const std::string& classId, const std::string& key) const {
  for (int i = 0; i < Count(); ++i) {
    TResItem* item = Items(i);
    if (SameText(item->ClassId, classId) && SameText(item->ResID, key)) return item;
  }
  return nullptr;
}

// On a miss SetText appends, since Find has just failed: GetText("TLogin", "Caption", "Log in") on
// a table without that pair appends it and returns "Log in", and later calls return whatever the
// pair then holds. The new item goes at the end, not into sorted position.
std::string TSYSResources::GetText(const std::string& classId, const std::string& key,
                                   const std::string& defaultText) {
  if (const TResItem* item = Find(classId, key)) return item->Resource;
  SetText(classId, key, defaultText, true);
  return defaultText;
}

std::string TSYSResources::GetCodeText(const std::string& classId, int code,
                                       const std::string& defaultText) {
  return GetText(classId, std::to_string(code), defaultText);
}

void TSYSResources::SetText(const std::string& classId, const std::string& key,
                            const std::string& text, bool overwrite) {
  if (TResItem* item = Find(classId, key)) {
    if (overwrite) item->Resource = text;
    return;
  }
  TResItem* item = Add();
  item->ClassId = classId;
  item->ResID = key;
  item->Resource = text;
}

void TSYSResources::SetCodeText(const std::string& classId, int code, const std::string& text,
                                bool overwrite) {
  SetText(classId, std::to_string(code), text, overwrite);
}

void TSYSResources::AddMissingDefaults() {
  // overwrite is false, so a text already loaded from the file is kept.
  for (const auto& builtIn : BuiltInTexts()) SetText("", builtIn.ResID, builtIn.Text, false);
}

bool TSYSResources::LoadFromFile() {
  std::string bytes;
  const bool ok = ReadListFile(file_cap::kLanguage, bytes);
  // LoadFromBytes is the left operand, so it runs even when the read was refused; the table is
  // then rebuilt from whatever bytes the read left, and the result is false.
  return LoadFromBytes(bytes) && ok;
}

bool TSYSResources::LoadFromBytes(std::string_view bytes) {
  // Only the bytes' records and the defaults remain. LoadFromStream keeps the records before a
  // damaged one; Sort runs after the defaults so they are ordered too.
  Clear();
  TMemoryStream stream(bytes);
  const bool ok = LoadFromStream(stream);
  AddMissingDefaults();
  Sort();
  return ok;
}

void TSYSResources::Sort() {
  struct TKeyed {
    std::string ClassId, ResID;  // GBK, as the file holds them
    int Index;
  };
  // The keys are GBK bytes, so the order is the byte order of the file's encoding and
  // case-sensitive, although Find ignores case. An empty ClassId sorts before any other, so the
  // global words and codes come first.
  std::vector<TKeyed> keys;
  keys.reserve(static_cast<size_t>(Count()));
  for (int i = 0; i < Count(); ++i)
    keys.push_back({Utf8ToGbk(Items(i)->ClassId), Utf8ToGbk(Items(i)->ResID), i});
  // Stable, so duplicate pairs keep their order and the first still wins.
  std::stable_sort(keys.begin(), keys.end(), [](const TKeyed& a, const TKeyed& b) {
    if (a.ClassId != b.ClassId) return a.ClassId < b.ClassId;
    return a.ResID < b.ResID;
  });

  // Copies are taken because Clear destroys the originals; any TResItem pointer taken before Sort
  // points at a destroyed item afterwards.
  std::vector<std::unique_ptr<TResItem>> sorted;
  sorted.reserve(keys.size());
  for (const auto& key : keys) {
    auto copy = std::make_unique<TResItem>();
    copy->Assign(*Items(key.Index));
    sorted.push_back(std::move(copy));
  }
  Clear();
  for (const auto& item : sorted) Add()->Assign(*item);
}

int TSYSResources::Language() const {
  // Only the file-name part counts and "Simplified" is tested first: "English.lng" gives 0,
  // "Traditional.lng" 2, and a name holding both words 1.
  const std::string name = std::filesystem::path(NormalizePath(FileName)).filename().string();
  if (name.find("Simplified") != std::string::npos) return 1;
  if (name.find("English") != std::string::npos) return 0;
  return 2;
}

void TSYSResources::TranslateForm(TTranslatableForm& form, const std::string& classId) {
  struct TRedrawSuspended {
    TTranslatableForm& Form;
    explicit TRedrawSuspended(TTranslatableForm& f) : Form(f) { Form.SetUpdatesEnabled(false); }
    ~TRedrawSuspended() { Form.SetUpdatesEnabled(true); }
  } suspended(form);

  const std::string scope = classId.empty() ? form.Name() : classId;
  // A form tagged 99 keeps only its own caption; its components are still translated.
  if (form.Tag() != kUntranslatedTag) form.SetCaption(GetText(scope, "Caption", form.Caption()));

  for (TTranslatableComponent* component : form.Components()) {
    const std::string name = component->Name();
    if (name.empty() || component->HasAction() || component->Tag() == kUntranslatedTag ||
        !component->HasCaption())
      continue;
    const std::string caption = component->Caption();
    if (caption.empty() || caption == "-") continue;
    // A caption not yet in the table is learnt with its current text, so the first pass over a
    // form records all its captions; an empty stored text leaves the caption as it is.
    const std::string text = GetText(scope, name, caption);
    if (!text.empty()) component->SetCaption(text);
  }
}

std::string LanguageWord(const std::string& choice) {
  // "English" is matched without regard to case, the Traditional literal exactly; any other
  // choice, empty included, gives "Simplified".
  if (SameText(choice, "English")) return "English";
  if (SameText(choice, "Traditional") || choice == "繁體中文") return "Traditional";
  return "Simplified";
}

std::string LanguageFilePath(const std::string& folder, const std::string& choice) {
  return JoinPath({folder, LanguageWord(choice) + ".lng"});
}
