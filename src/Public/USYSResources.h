#pragma once
// Resource strings: every caption and message of the terminal looked up by
// (scope, key), filled from a language file and completed with built-in
// Simplified-Chinese defaults. A lookup always carries a default text, and a
// key the table lacks is learnt with it, so a developer can let the terminal
// write out a complete table to translate.
//
// A language file is a list of TResItem records (ClassId, ResID, Resource:
// three GBK strings), back to back, no header.
#include <string>
#include <vector>

#include "Public/USerializer.h"

class TResItem : public TRecord<TResItem, TCollectionItemEx> {
 public:
  static const TPropertyTable& PropertyTable();
  std::string ClassId;   // a form's name for its captions; empty for global keys and codes
  std::string ResID;     // a component's name, "Caption", a word such as "LIVE", or a code
  std::string Resource;  // the text
};

// The texts the terminal shows for a failure whose result code has no text
// of its own; the first six are also the built-in texts of their codes.
namespace default_text {
inline constexpr const char* kUnexpected = "未知的错误.";                                // 10001
inline constexpr const char* kNetwork = "网络连接无效或操作超时网络连接无效或操作超时";  // 10002
inline constexpr const char* kSerialize = "对象序列化错误";                              // 10003
inline constexpr const char* kPassword = "修改密码失败";                                 // 20006
inline constexpr const char* kRegister = "新建账户未知错误.";                            // 20100
inline constexpr const char* kTrade = "交易发生未知错误.";                               // 30000
inline constexpr const char* kLogin = "帐号或密码错误，登录失败.";
}  // namespace default_text

// One built-in default: a global key and its Simplified-Chinese text.
struct TBuiltInText {
  const char* ResID;
  const char* Text;
};
// The built-in defaults in the order they are added: the words, then the
// result codes.
const std::vector<TBuiltInText>& BuiltInTexts();

// A form as TranslateForm sees it; the windowing layer adapts its widgets.
class TTranslatableComponent {
 public:
  virtual ~TTranslatableComponent() = default;
  virtual std::string Name() const = 0;
  virtual int Tag() const = 0;
  // Bound to an action, which supplies the caption.
  virtual bool HasAction() const = 0;
  // Has a text caption at all.
  virtual bool HasCaption() const = 0;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
};

class TTranslatableForm {
 public:
  virtual ~TTranslatableForm() = default;
  virtual std::string Name() const = 0;
  virtual int Tag() const = 0;
  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  // The components the form owns, in ownership order.
  virtual std::vector<TTranslatableComponent*> Components() = 0;
  // Redrawing is suspended while the captions change.
  virtual void SetUpdatesEnabled(bool enabled) = 0;
};

// Forms and components with this tag keep their captions in every language.
constexpr int kUntranslatedTag = 99;

class TSYSResources : public TCollectionOf<TResItem> {
 public:
  // An empty table completed with the built-in defaults.
  TSYSResources();

  // The text of (classId, key), both compared without regard to case; when
  // the table lacks the pair it is learnt with `defaultText`, which is the answer.
  std::string GetText(const std::string& classId, const std::string& key,
                      const std::string& defaultText);
  // GetText with the code in decimal as the key.
  std::string GetCodeText(const std::string& classId, int code, const std::string& defaultText);
  // Replaces the text of an existing pair only with `overwrite`; appends a new pair.
  void SetText(const std::string& classId, const std::string& key, const std::string& text,
               bool overwrite);
  void SetCodeText(const std::string& classId, int code, const std::string& text, bool overwrite);

  // Clears the table, loads the items of FileName (none when the file is
  // missing; the items before a damaged record when it is damaged), adds the
  // built-in defaults still missing and sorts. False, with a log line, when
  // the file could not be read whole; one above file_cap::kLanguage is not
  // read at all, and SaveToFile leaves it.
  bool LoadFromFile() override;
  // The same over the bytes of a language file.
  bool LoadFromBytes(std::string_view bytes);
  // SaveToFile is the inherited one: the table in its current order, atomically.

  // Sorts by ClassId, then ResID, as GBK byte strings (case-sensitive).
  void Sort();
  // Adds, in their order, the built-in defaults whose keys are missing.
  void AddMissingDefaults();

  // 1 when the file-name part of FileName contains "Simplified", else 0 when
  // it contains "English", else 2.
  int Language() const;

  // Translates the form's caption (key "Caption") and the captions of its
  // components (key: the component's name) in the scope `classId`, or the
  // form's name when that is empty. Tag 99, unnamed components, components
  // bound to an action, and empty or "-" captions are left alone.
  void TranslateForm(TTranslatableForm& form, const std::string& classId = "");

  // Null when the pair is absent.
  TResItem* Find(const std::string& classId, const std::string& key) const;
};

// The language word of a choice of the log-in window or of user.cfg:
// "Simplified" ("简体中文" too), "Traditional" ("繁體中文" too) or "English";
// "Simplified" for anything else.
std::string LanguageWord(const std::string& choice);
// "<folder>/<word>.lng" for a choice.
std::string LanguageFilePath(const std::string& folder, const std::string& choice);
