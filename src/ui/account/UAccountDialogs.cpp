/*
 * Creates labels and buttons that carry object names, which is how translation and tests find
 * them. Also marks a field's label red and records the mark in a dynamic property, so
 * IsLabelMarked reads it back instead of parsing the style sheet.
 */
#include "ui/account/UAccountDialogs.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

namespace {
const char* const kMarkedProperty = "cvtMarked";
}

QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QPushButton* AddNamedButton(QDialogButtonBox& box, const QString& text, const char* name,
                            int role) {
  // The int role is cast back to a ButtonRole, and the box owns the button it adds.
  QPushButton* button = box.addButton(text, static_cast<QDialogButtonBox::ButtonRole>(role));
  button->setObjectName(name);
  return button;
}

void MarkLabel(QLabel& label, bool wrong) {
  // An empty sheet drops the red override and returns the label to the window text colour.
  label.setStyleSheet(wrong ? QStringLiteral("color: #FF0000;") : QString());
  label.setProperty(kMarkedProperty, wrong);
}

bool IsLabelMarked(const QLabel& label) { return label.property(kMarkedProperty).toBool(); }
