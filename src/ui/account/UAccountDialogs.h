#pragma once
// Small pieces the account dialogs share: named labels and buttons (names
// are what translation and tests find them by), and the red label of a
// field that is wrong.
#include <QString>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QWidget;

QLabel* NamedLabel(const QString& text, const char* name, QWidget* parent);
QPushButton* AddNamedButton(QDialogButtonBox& box, const QString& text, const char* name,
                            int role);

// Red (#FF0000) marks a wrong field's label; false restores the window text colour.
void MarkLabel(QLabel& label, bool wrong);
bool IsLabelMarked(const QLabel& label);
