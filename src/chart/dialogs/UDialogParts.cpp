#include "chart/dialogs/UDialogParts.h"

#include <QWidget>

#include "Public/USYSResources.h"
#include "ui/UQtTranslate.h"

QString EditorText(std::string_view crlfText) {
  QString text = QString::fromUtf8(crlfText.data(), static_cast<qsizetype>(crlfText.size()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

std::string CrLfText(const QString& editorText) {
  QString text = editorText;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
}

void TranslateCaptions(TSYSResources* resources, QWidget& form) {
  if (resources) TranslateWidget(*resources, form);
}

QString FormText(TSYSResources* resources, const QWidget& form, const std::string& key,
                 const std::string& defaultText) {
  if (!resources) return QText(defaultText);
  return QText(resources->GetText(form.objectName().toStdString(), key, defaultText));
}
