#pragma once

#include <QDialog>

// The program's dialogs. Each is made once at start, lives until the program ends and is only
// hidden between uses; the commands that show them fill them in.
namespace quellix::ui {

// A small fixed dialog with the name the program and its tests know it by.
class ProgramDialog : public QDialog {
    Q_OBJECT

public:
    ProgramDialog(const QString& objectName, const QString& caption, QSize clientSize,
                  QWidget* parent = nullptr);
};

// The loop interval, "Interval".
class IntervalDialog : public ProgramDialog {
    Q_OBJECT
public:
    explicit IntervalDialog(QWidget* parent = nullptr);
};

// Adding an entry to a rule list; its caption is set by the command that shows it.
class AddDialog : public ProgramDialog {
    Q_OBJECT
public:
    explicit AddDialog(QWidget* parent = nullptr);
};

// Editing the selected entries, "Edit".
class EditDialog : public ProgramDialog {
    Q_OBJECT
public:
    explicit EditDialog(QWidget* parent = nullptr);
};

// "About".
class AboutBox : public ProgramDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
};

// Adding an entry to a list of the user's choice, "Add filter".
class AddFilterDialog : public ProgramDialog {
    Q_OBJECT
public:
    explicit AddFilterDialog(QWidget* parent = nullptr);
};

} // namespace quellix::ui
