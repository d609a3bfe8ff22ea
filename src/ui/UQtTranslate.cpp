/*
 * Adapts Qt widgets to the resource translator's form and component interfaces. TranslateWidget
 * wraps a form in TQtForm and passes it to TSYSResources::TranslateForm. TQtForm collects each
 * named child of the form's own window that has a caption as a TQtComponent: actions, menus,
 * buttons, labels, group boxes and tab pages. Each adapter saves the first caption it overwrites
 * in a dynamic property, so Caption goes on reporting the design text. Tags live in another
 * dynamic property, and UseQtTextsOf swaps Qt's own texts for Chinese ones.
 */
#include "ui/UQtTranslate.h"

#include <QAction>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QTranslator>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <vector>

#include "Public/USYSResources.h"

namespace {

constexpr const char* kTagProperty = "cvtTag";
constexpr const char* kDesignCaptionProperty = "cvtDesignCaption";

std::string ToStd(const QString& text) { return text.toStdString(); }
QString ToQt(const std::string& text) { return QString::fromStdString(text); }

// One captioned Qt object; the caption's getter and setter depend on its kind.
class TQtComponent : public TTranslatableComponent {
 public:
  using TGetter = QString (*)(QObject&);
  using TSetter = void (*)(QObject&, const QString&);
  TQtComponent(QObject& object, TGetter get, TSetter set, bool hasAction)
      : object_(&object), get_(get), set_(set), hasAction_(hasAction) {}

  std::string Name() const override { return ToStd(object_->objectName()); }
  int Tag() const override { return TranslateTag(*object_); }
  bool HasAction() const override { return hasAction_; }
  // A component whose design caption is empty counts as having no caption.
  bool HasCaption() const override { return !Caption().empty(); }
  std::string Caption() const override {
    const QVariant design = object_->property(kDesignCaptionProperty);
    // Once saved, the design caption is reported, so translating again or switching language
    // starts from the original text and not from the last translation.
    return design.isValid() ? ToStd(design.toString()) : ToStd(get_(*object_));
  }
  void SetCaption(const std::string& caption) override {
    // The caption is saved on the first set only; later sets keep that first value.
    if (!object_->property(kDesignCaptionProperty).isValid())
      object_->setProperty(kDesignCaptionProperty, get_(*object_));
    set_(*object_, ToQt(caption));
  }

 private:
  // A guarded pointer that becomes null when the Qt object is deleted.
  QPointer<QObject> object_;
  TGetter get_;
  TSetter set_;
  bool hasAction_;
};

// The tab text of a page of a QTabWidget.
QTabWidget* OwningTabs(QObject& page) {
  // Only widgets can be tab pages.
  auto* widget = qobject_cast<QWidget*>(&page);
  if (!widget) return nullptr;
  // Pages sit in the tab widget's internal stack.
  QWidget* stack = widget->parentWidget();
  auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
  // The index test rejects a widget whose grandparent is a QTabWidget but which is not one of its
  // pages.
  return tabs && tabs->indexOf(widget) >= 0 ? tabs : nullptr;
}

std::unique_ptr<TQtComponent> AdaptComponent(QObject& object) {
  // Objects without a name are skipped.
  if (object.objectName().isEmpty()) return nullptr;
  // The type tests run in this order, so a tab page that is also a button, label or group box gets
  // that widget's text instead of its tab text.
  if (qobject_cast<QAction*>(&object))
    return std::make_unique<TQtComponent>(
        object, [](QObject& o) { return static_cast<QAction&>(o).text(); },
        [](QObject& o, const QString& t) { static_cast<QAction&>(o).setText(t); }, false);
  if (qobject_cast<QMenu*>(&object))
    return std::make_unique<TQtComponent>(
        object, [](QObject& o) { return static_cast<QMenu&>(o).title(); },
        [](QObject& o, const QString& t) { static_cast<QMenu&>(o).setTitle(t); }, false);
  if (auto* button = qobject_cast<QAbstractButton*>(&object)) {
    auto* tool = qobject_cast<QToolButton*>(button);
    return std::make_unique<TQtComponent>(
        object, [](QObject& o) { return static_cast<QAbstractButton&>(o).text(); },
        [](QObject& o, const QString& t) { static_cast<QAbstractButton&>(o).setText(t); },
        tool && tool->defaultAction());
  }
  if (qobject_cast<QLabel*>(&object))
    return std::make_unique<TQtComponent>(
        object, [](QObject& o) { return static_cast<QLabel&>(o).text(); },
        [](QObject& o, const QString& t) { static_cast<QLabel&>(o).setText(t); }, false);
  if (qobject_cast<QGroupBox*>(&object))
    return std::make_unique<TQtComponent>(
        object, [](QObject& o) { return static_cast<QGroupBox&>(o).title(); },
        [](QObject& o, const QString& t) { static_cast<QGroupBox&>(o).setTitle(t); }, false);
  if (OwningTabs(object))
    return std::make_unique<TQtComponent>(
        object,
        [](QObject& o) {
          QTabWidget* tabs = OwningTabs(o);
          // The page's index is looked up on every call, so it follows the page when the tabs are
          // reordered.
          return tabs->tabText(tabs->indexOf(static_cast<QWidget*>(&o)));
        },
        [](QObject& o, const QString& t) {
          QTabWidget* tabs = OwningTabs(o);
          tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(&o)), t);
        },
        false);
  return nullptr;
}

// A dialog the form owns is a window of its own, translated in its own scope
// (menus are popups of the form and belong to it).
bool OfAnotherWindow(const QObject& object, const QWidget& form) {
  // Walks up to the first widget: the object itself, or the widget that a non-widget object such
  // as an action hangs under. An object with no widget ancestor is kept.
  for (const QObject* o = &object; o; o = o->parent()) {
    if (!o->isWidgetType()) continue;
    const QWidget* window = static_cast<const QWidget*>(o)->window();
    // Popups such as menus count as part of the form.
    return window != &form && window->windowType() != Qt::Popup;
  }
  return false;
}

class TQtForm : public TTranslatableForm {
 public:
  explicit TQtForm(QWidget& form) : form_(form) {
    // findChildren searches recursively, so nested widgets are included; children added after this
    // point are not collected.
    for (QObject* child : form.findChildren<QObject*>()) {
      if (OfAnotherWindow(*child, form)) continue;
      if (auto component = AdaptComponent(*child)) components_.push_back(std::move(component));
    }
  }
  std::string Name() const override { return ToStd(form_.objectName()); }
  int Tag() const override { return TranslateTag(form_); }
  std::string Caption() const override {
    const QVariant design = form_.property(kDesignCaptionProperty);
    return design.isValid() ? ToStd(design.toString()) : ToStd(form_.windowTitle());
  }
  void SetCaption(const std::string& caption) override {
    if (!form_.property(kDesignCaptionProperty).isValid())
      form_.setProperty(kDesignCaptionProperty, form_.windowTitle());
    form_.setWindowTitle(ToQt(caption));
  }
  std::vector<TTranslatableComponent*> Components() override {
    std::vector<TTranslatableComponent*> list;
    for (auto& component : components_) list.push_back(component.get());
    return list;
  }
  // Lets the translator suspend repainting while it changes many captions.
  void SetUpdatesEnabled(bool enabled) override { form_.setUpdatesEnabled(enabled); }

 private:
  QWidget& form_;
  std::vector<std::unique_ptr<TQtComponent>> components_;
};

}  // namespace

// A dynamic property, so any QObject can carry a tag without subclassing.
void SetTranslateTag(QObject& object, int tag) { object.setProperty(kTagProperty, tag); }

int TranslateTag(const QObject& object) {
  const QVariant tag = object.property(kTagProperty);
  // An untagged object reports 0.
  return tag.isValid() ? tag.toInt() : 0;
}

void TranslateWidget(TSYSResources& resources, QWidget& form, const std::string& classId) {
  // The adapter lives only for this call.
  TQtForm adapter(form);
  resources.TranslateForm(adapter, classId);
}

void UseQtTextsOf(const std::string& word) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  constexpr const char* kName = "cvtQtTexts";
  // Deleting a QTranslator removes it from the application, so the previous Qt translation goes
  // before another is chosen. On the first call findChild returns null, and deleting null does
  // nothing.
  delete app->findChild<QTranslator*>(kName, Qt::FindDirectChildrenOnly);  // uninstalls itself
  // Only "Simplified" and "Traditional" load a translation; any other word leaves Qt's built-in
  // English.
  const char* locale = word == "Simplified" ? "zh_CN" : word == "Traditional" ? "zh_TW" : nullptr;
  if (!locale) return;
  auto* translator = new QTranslator(app);
  translator->setObjectName(kName);
  // Loads a file named like "qt_zh_CN" from Qt's translations directory.
  if (translator->load(QLocale(QString::fromLatin1(locale)), "qt", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;  // not installed: Qt's English stays
}
