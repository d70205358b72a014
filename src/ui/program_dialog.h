#pragma once

#include <QDialog>

#include <initializer_list>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace quellix::ui {

// The program's dialogs are each made once at start, live until the program ends and are
// only hidden between uses. This base gives one a fixed size and the name the program and
// its tests know it by, and the pieces the dialogs' looks and keys share.
class ProgramDialog : public QDialog {
    Q_OBJECT

public:
    ProgramDialog(const QString& objectName, const QString& caption, QSize clientSize,
                  QWidget* parent = nullptr);

protected:
    // Names a control and puts it at `geometry`, in its parent's coordinates.
    static void place(QWidget* control, const QString& name, QRect geometry);

    // The dialog's background: a gradient from `from` to `to` over the whole window, left to
    // right or top to bottom, followed by `moreRules` of the dialog's own style.
    void setGradientBackground(Qt::Orientation direction, const QColor& from, const QColor& to,
                               const QString& moreRules = {});

    // Only a click on a button or the close box ends the dialog: none of `buttons` is a
    // default one, so Enter belongs to the fields, and Escape closes nothing.
    void leaveKeysToFields(std::initializer_list<QPushButton*> buttons);

    // Escape closes nothing; the dialog's default button keeps Enter.
    void keepOpenOnEscape();

    void keyPressEvent(QKeyEvent* event) override;

private:
    bool escapeCloses_ = true;
};

// The two dialogs that add an entry to a rule list: a field for its text, "Exact match" and
// "Repeat" boxes, and "Add", which is enabled only while the field holds text; Enter in a
// field that holds text acts as "Add". Each opening starts with an empty field (a window
// brought back from the desktop keeps its text); the boxes keep their state from one
// showing to the next.
class AddEntryDialog : public ProgramDialog {
    Q_OBJECT

public:
    using ProgramDialog::ProgramDialog;

    // The field's text as UTF-8 bytes; lower-cased once the dialog closed with "Add".
    std::string text() const;
    bool exactMatch() const;
    bool repeat() const;
    // Empties the field, which disables "Add".
    void clearField();

protected:
    // Hands over the controls the dialog made and ties "Add" to the field.
    void useEntryControls(QLineEdit* field, QCheckBox* exactMatch, QCheckBox* repeat, QPushButton* add);
    // What "Add" ends with: the field lower-cased (A to Z only) and the dialog closed with
    // Accepted.
    void acceptEntry();

    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* field_ = nullptr;
    QCheckBox* exactMatch_ = nullptr;
    QCheckBox* repeat_ = nullptr;
};

} // namespace quellix::ui
