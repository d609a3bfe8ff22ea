/*
 * Exercises the interface-text table. It starts from a fixed list of built-in texts keyed by class
 * and resource ID. Lookups ignore case and add any missing key with its default. The table loads
 * and saves .lng files made of back-to-back TResItem records; loading replaces the contents, keeps
 * the file's texts over the defaults and sorts by key. It picks a language index from the file
 * name and translates forms through small adapter interfaces. The last suite checks that the
 * shipped language files agree with each other and with the built-ins.
 */
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "Public/UFiles.h"
#include "Public/USYSResources.h"
#include "Public/UStrings.h"
#include "support/TestSupport.h"

namespace {

// A language file holding the given entries in this order.
std::string LanguageFile(const std::vector<std::array<std::string, 3>>& entries) {
  // Builds the items in a collection but writes only the item records, one after another, so the
  // result is exactly the byte layout that LoadFromFile reads.
  TCollectionOf<TResItem> items("TResItems");
  for (const auto& [classId, resId, text] : entries) {
    TResItem* item = items.Add();
    item->ClassId = classId;
    item->ResID = resId;
    item->Resource = text;
  }
  // Records go out in the order given, which lets the loading test check that the table sorts them
  // itself.
  TMemoryStream stream;
  for (int i = 0; i < items.Count(); ++i) items.Items(i)->WriteObjectToStream(stream);
  return std::string(stream.View());
}

// Joins class and resource ID with "/", so a global entry reads "/LIVE"; this matches the key
// format the shipped-file checks build.
std::vector<std::string> Keys(const TSYSResources& table) {
  std::vector<std::string> out;
  for (int i = 0; i < table.Count(); ++i)
    out.push_back(table.Items(i)->ClassId + "/" + table.Items(i)->ResID);
  return out;
}

TEST(SYSResources, StartsWithTheBuiltInTextsInOrder) {
  TSYSResources table;
  ASSERT_EQ(table.Count(), static_cast<int>(BuiltInTexts().size()));
  // The first 29 entries are named texts, ending at RegistCustSuccess at index 28. The remaining
  // 45 are numeric codes, starting at 10001.
  EXPECT_EQ(table.Count(), 29 + 45);
  EXPECT_EQ(table.Items(0)->ResID, "PRACTICE");
  EXPECT_EQ(table.Items(28)->ResID, "RegistCustSuccess");
  EXPECT_EQ(table.Items(29)->ResID, "10001");
  // From index 29 + 29 = 58 on, 30015 comes after 40001, so the built-ins keep their declared
  // order and are not sorted.
  const std::vector<std::string> codesAfter30014 = {"30030", "30051", "40000", "40001",
                                                    "30015", "50001", "50002", "60001"};
  for (size_t i = 0; i < codesAfter30014.size(); ++i)
    EXPECT_EQ(table.Items(29 + 29 + static_cast<int>(i))->ResID, codesAfter30014[i]);
  EXPECT_EQ(table.Items(table.Count() - 1)->ResID, "60009");
  // The last code's text is its own ID.
  EXPECT_EQ(table.Items(table.Count() - 1)->Resource, "60009");
  for (int i = 0; i < table.Count(); ++i) EXPECT_TRUE(table.Items(i)->ClassId.empty());
}

TEST(SYSResources, LookupIgnoresCaseAndLearnsMissingKeys) {
  TempDir dir;
  TSYSResources table;
  // The empty class means a global entry, found here by a lower-case ID.
  EXPECT_EQ(table.GetText("", "live", "x"), "真实账户");
  EXPECT_EQ(table.GetCodeText("", 30008, "x"), "交易保证金不足，交易失败.");
  const int before = table.Count();

  // A key not in the table returns its default and is added, so the count grows by one.
  EXPECT_EQ(table.GetText("TfrmLogin", "btnOK", "OK"), "OK");
  EXPECT_EQ(table.Count(), before + 1);
  // The second lookup differs in case and passes another default, yet it gets the learnt "OK": the
  // default only matters the first time.
  EXPECT_EQ(table.GetText("TFRMLOGIN", "BTNOK", "other"), "OK") << "learnt once, then found";
  // Numeric codes are stored under their decimal text, so Find with "99999" sees the learnt entry.
  EXPECT_EQ(table.GetCodeText("", 99999, "code text"), "code text");
  EXPECT_EQ(table.Find("", "99999")->Resource, "code text");

  // Saving and loading again gives the same count: the learnt entries persist, and the built-ins
  // are not added a second time.
  table.FileName = dir.File("Simplified.lng");
  ASSERT_TRUE(table.SaveToFile());
  TSYSResources back;
  back.FileName = table.FileName;
  ASSERT_TRUE(back.LoadFromFile());
  ASSERT_NE(back.Find("TfrmLogin", "btnOK"), nullptr);
  EXPECT_EQ(back.Find("TfrmLogin", "btnOK")->Resource, "OK");
  EXPECT_EQ(back.Count(), table.Count());
}

TEST(SYSResources, SetTextOverwritesOnlyWhenAsked) {
  TSYSResources table;
  // With overwrite false an existing entry keeps its text. With true it is replaced even though
  // "BUY" differs in case from "Buy".
  table.SetText("", "Buy", "Long", false);
  EXPECT_EQ(table.GetText("", "Buy", ""), "买入");
  table.SetText("", "BUY", "Long", true);
  EXPECT_EQ(table.GetText("", "buy", ""), "Long");
  table.SetCodeText("", 10001, "Oops", true);
  EXPECT_EQ(table.GetCodeText("", 10001, ""), "Oops");
  const int count = table.Count();
  // The same code under class "Tfrm" is a separate key, so it adds an entry instead of replacing
  // the global 10001.
  table.SetCodeText("Tfrm", 10001, "scoped", false);
  EXPECT_EQ(table.Count(), count + 1) << "the scope is part of the key";
}

TEST(SYSResources, LoadingKeepsTheFileTextsAddsDefaultsAndSorts) {
  TempDir dir;
  const std::string file = dir.File("English.lng");
  WriteAll(file, LanguageFile({{"", "live", "Live Account"},
                               {"TfrmMain", "Caption", "Corvanta"},
                               {"", "zeta", "z"},
                               {"", "Zeta2", "Z"}}));
  TSYSResources table;
  table.FileName = file;
  // Loading twice into the same table must give the same result, which shows that LoadFromFile
  // replaces the contents rather than adding to them.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(table.LoadFromFile());
    EXPECT_EQ(table.GetText("", "LIVE", "x"), "Live Account");
    int lives = 0;
    for (int i = 0; i < table.Count(); ++i) lives += SameText(table.Items(i)->ResID, "LIVE");
    EXPECT_EQ(lives, 1) << "the built-in LIVE is not added beside the file's";
    // 4 file entries + every built-in - 1, because the file's "live" and the built-in LIVE are the
    // same key.
    EXPECT_EQ(table.Count(), 4 + static_cast<int>(BuiltInTexts().size()) - 1);
    const auto keys = Keys(table);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    // Keys compare byte by byte. "/1…" sorts first because digits are below letters. "/Zeta2"
    // comes before "/zeta" because 'Z' is below 'z'. A key with a class sorts after all global
    // keys because '/' is below any letter.
    EXPECT_EQ(keys.front(), "/10001") << "digits before letters";
    EXPECT_LT(std::find(keys.begin(), keys.end(), "/Zeta2"), std::find(keys.begin(), keys.end(), "/zeta"))
        << "bytes compare case-sensitively";
    EXPECT_EQ(keys.back(), "TfrmMain/Caption");
  }
}

TEST(SYSResources, DamagedOrMissingFilesStillGiveTheDefaults) {
  TempDir dir;
  TSYSResources table;
  table.FileName = dir.File("missing.lng");
  // The extra entry set before loading is gone afterwards, and a missing file still counts as a
  // successful load of the defaults.
  table.SetText("", "extra", "gone after load", true);
  EXPECT_TRUE(table.LoadFromFile());
  EXPECT_EQ(table.Count(), static_cast<int>(BuiltInTexts().size()));

  std::string bytes = LanguageFile({{"", "Bid", "Bid"}, {"", "Ask", "Ask"}});
  // A length of 5 followed by only two bytes. The load reports failure, yet the complete records
  // before it are kept and the defaults are filled in.
  bytes += std::string("\x05\x00\x00\x00" "ab", 6);  // a record cut short
  WriteAll(table.FileName, bytes);
  EXPECT_FALSE(table.LoadFromFile());
  // Bid and Ask are built-in keys, so the file's texts replace them and the count stays at the
  // built-in size.
  EXPECT_EQ(table.GetText("", "Bid", ""), "Bid");
  EXPECT_EQ(table.GetText("", "Ask", ""), "Ask");
  EXPECT_EQ(table.GetText("", "Sell", ""), "卖出");
  EXPECT_EQ(table.Count(), static_cast<int>(BuiltInTexts().size()));

  // Four bytes that don't form a record also fail and leave only the defaults.
  EXPECT_FALSE(table.LoadFromBytes("\xFF\xFF\xFF\x7F"));
  EXPECT_EQ(table.Count(), static_cast<int>(BuiltInTexts().size()));
}

// Only the base name decides the index: Simplified 1, English 0, Traditional 2. An "English"
// folder doesn't count, backslash paths work, and an empty name gives 2.
TEST(SYSResources, LanguageFollowsTheFileName) {
  struct {
    const char* file;
    int language;
  } cases[] = {{"/opt/cvt/Simplified.lng", 1}, {"/opt/cvt/English.lng", 0},
               {"/opt/cvt/Traditional.lng", 2}, {"C:\\cvt\\English.lng", 0},
               {"/opt/English/Traditional.lng", 2}, {"", 2}};
  TSYSResources table;
  for (const auto& c : cases) {
    table.FileName = c.file;
    EXPECT_EQ(table.Language(), c.language) << c.file;
  }
}

// A choice maps to a file word. English is matched without case, and the Chinese display names are
// accepted. An empty or unknown choice, including a path such as ../../etc, falls back to
// Simplified.
TEST(SYSResources, LanguageFileOfAChoice) {
  struct {
    const char* choice;
    const char* word;
  } cases[] = {{"English", "English"}, {"english", "English"}, {"简体中文", "Simplified"},
               {"繁體中文", "Traditional"}, {"Traditional", "Traditional"},
               {"Simplified", "Simplified"}, {"", "Simplified"}, {"../../etc", "Simplified"}};
  for (const auto& c : cases) EXPECT_EQ(LanguageWord(c.choice), c.word) << c.choice;
  EXPECT_EQ(LanguageFilePath("/opt/cvt", "English"), "/opt/cvt/English.lng");
}

// A form and its components, as the windowing layer would adapt them.
struct FakeComponent : TTranslatableComponent {
  // A component whose name, tag, action flag, caption flag and caption are set directly by each
  // test case.
  std::string name, caption;
  int tag = 0;
  bool action = false, hasCaption = true;
  FakeComponent(std::string n, std::string c) : name(std::move(n)), caption(std::move(c)) {}
  std::string Name() const override { return name; }
  int Tag() const override { return tag; }
  bool HasAction() const override { return action; }
  bool HasCaption() const override { return hasCaption; }
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
};

// A form whose components are the elements of parts. Each call to SetUpdatesEnabled is recorded,
// so the test can check that updates are turned off and then back on.
struct FakeForm : TTranslatableForm {
  std::string name = "TfrmOrder", caption = "新订单";
  int tag = 0;
  std::vector<FakeComponent> parts;
  std::vector<bool> updates;
  std::string Name() const override { return name; }
  int Tag() const override { return tag; }
  std::string Caption() const override { return caption; }
  void SetCaption(const std::string& c) override { caption = c; }
  std::vector<TTranslatableComponent*> Components() override {
    std::vector<TTranslatableComponent*> out;
    for (auto& p : parts) out.push_back(&p);
    return out;
  }
  void SetUpdatesEnabled(bool enabled) override { updates.push_back(enabled); }
};

TEST(SYSResources, TranslateFormChangesOnlyWhatIsItsOwn) {
  TSYSResources table;
  table.SetText("TfrmOrder", "Caption", "New Order", true);
  table.SetText("TfrmOrder", "btnOK", "Place", true);
  table.SetText("TfrmOrder", "btnAction", "Wrong", true);
  table.SetText("TfrmOrder", "lblKeep", "Wrong", true);
  table.SetText("TfrmOrder", "N1", "Wrong", true);
  table.SetText("TfrmOrder", "lblEmpty", "", true);

  FakeForm form;
  // The parts cover, in order: a plain translation, a component with an action, kUntranslatedTag,
  // a "-" separator, an unnamed component, a name not in the table, an empty translation, an empty
  // caption and a component without a caption.
  form.parts = {{"btnOK", "确定"},   {"btnAction", "平仓"}, {"lblKeep", "XAU"},
                {"N1", "-"},         {"", "无名"},           {"lblNew", "数量"},
                {"lblEmpty", "价格"}, {"pnlBack", ""},       {"imgLogo", ""}};
  form.parts[1].action = true;
  form.parts[2].tag = kUntranslatedTag;
  form.parts[8].hasCaption = false;
  table.TranslateForm(form);

  EXPECT_EQ(form.caption, "New Order");
  EXPECT_EQ(form.parts[0].caption, "Place");
  EXPECT_EQ(form.parts[1].caption, "平仓") << "the action supplies the caption";
  EXPECT_EQ(form.parts[2].caption, "XAU") << "tag 99";
  EXPECT_EQ(form.parts[3].caption, "-") << "menu separator";
  EXPECT_EQ(form.parts[4].caption, "无名");
  EXPECT_EQ(form.parts[5].caption, "数量");
  // An untranslated name with a non-empty caption is learnt under the form's class, using its
  // current caption.
  EXPECT_EQ(table.Find("TfrmOrder", "lblNew")->Resource, "数量") << "learnt with its caption";
  EXPECT_EQ(form.parts[6].caption, "价格") << "an empty translation is not applied";
  // An empty caption is not learnt.
  EXPECT_EQ(table.Find("TfrmOrder", "pnlBack"), nullptr);
  EXPECT_EQ(form.updates, (std::vector<bool>{false, true}));

  // With kUntranslatedTag on the form, the form's own caption is kept, but its components are
  // still translated under the class passed as the second argument.
  FakeForm kept;
  kept.tag = kUntranslatedTag;
  kept.parts = {{"btnOK", "确定"}};
  table.TranslateForm(kept, "TfrmOrder");
  EXPECT_EQ(kept.caption, "新订单");
  EXPECT_EQ(kept.parts[0].caption, "Place") << "tag 99 on the form keeps only its own caption";
}

// The shipped language files, built from dist/lang.
class ShippedLanguage : public ::testing::TestWithParam<const char*> {
 protected:
  // Loads a shipped file as raw records into a sorted map keyed "class/ID", without TSYSResources,
  // so no default is merged in.
  static std::map<std::string, std::string> Entries(const std::string& language) {
    TCollectionOf<TResItem> items("TResItems");
    items.FileName = std::string(CORVANTA_DIST_DIR) + "/" + language + ".lng";
    EXPECT_TRUE(FileExists(items.FileName)) << items.FileName;
    EXPECT_TRUE(items.LoadFromFile());
    std::map<std::string, std::string> out;
    for (int i = 0; i < items.Count(); ++i)
      out[items.Items(i)->ClassId + "/" + items.Items(i)->ResID] = items.Items(i)->Resource;
    return out;
  }
  // Lists the printf-style placeholders in order, such as "%5.2f" or "%%". Each is followed by a
  // space, so "%d of %s" gives "%d %s ". A translation must keep both the same placeholders and
  // their order.
  static std::string Placeholders(const std::string& text) {
    std::string out;
    static const std::regex placeholder("%[-0-9.]*[sdfgxu%]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
      out += it->str() + " ";
    return out;
  }
};

TEST_P(ShippedLanguage, CoversEveryKeyWithMatchingPlaceholders) {
  const std::string language = GetParam();
  const auto entries = Entries(language);
  const auto simplified = Entries("Simplified");
  std::vector<std::string> keys, simplifiedKeys;
  for (const auto& e : entries) keys.push_back(e.first);
  for (const auto& e : simplified) simplifiedKeys.push_back(e.first);
  // Both maps are sorted, so comparing the two key vectors checks the same key set in one step.
  EXPECT_EQ(keys, simplifiedKeys) << "every language has the same keys";

  for (const auto& builtIn : BuiltInTexts()) {
    // The map lookup is exact, so the file must spell each built-in ID in the same case as the
    // built-in.
    auto it = entries.find(std::string("/") + builtIn.ResID);
    ASSERT_NE(it, entries.end()) << builtIn.ResID;
    EXPECT_EQ(Placeholders(it->second), Placeholders(builtIn.Text)) << builtIn.ResID;
  }
  for (const auto& [key, text] : entries) {
    EXPECT_FALSE(text.empty()) << key;
    EXPECT_EQ(Placeholders(text), Placeholders(simplified.at(key))) << key;
    // English texts must be plain ASCII, tested as no negative char.
    const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return c >= 0; });
    if (language == "English") {
      EXPECT_TRUE(ascii) << key << ": " << text;
    }
  }
  if (language == "Traditional") {
    EXPECT_EQ(entries.at("/LIVE"), "真實帳戶");
    EXPECT_EQ(entries.at("/30008"), "交易保證金不足，交易失敗.");
  }
  if (language == "English") {
    EXPECT_EQ(entries.at("/LIVE"), "Live Account");
  }

  TSYSResources table;
  table.FileName = std::string(CORVANTA_DIST_DIR) + "/" + language + ".lng";
  ASSERT_TRUE(table.LoadFromFile());
  // Loading adds the built-ins missing from the file, so an equal count means none was missing.
  EXPECT_EQ(table.Count(), static_cast<int>(entries.size())) << "no built-in key was missing";
  EXPECT_EQ(table.Language(), language == "Simplified" ? 1 : language == "English" ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedLanguage,
                         ::testing::Values("Simplified", "Traditional", "English"));

}  // namespace
