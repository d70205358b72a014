/*
 * Gives each dialog its object name, caption and fixed size through one shared base constructor.
 * The derived constructors only pass those values on and create no controls.
 */
#include "ui/dialog_shells.h"

namespace quellix::ui {

ProgramDialog::ProgramDialog(const QString& objectName, const QString& caption, QSize clientSize,
                             QWidget* parent)
    : QDialog(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Minimum and maximum size become equal, so the user cannot resize the dialog; the window
    // frame comes on top of this size.
    setFixedSize(clientSize);
}

IntervalDialog::IntervalDialog(QWidget* parent)
    : ProgramDialog(QStringLiteral("Form3"), QStringLiteral("Interval"), QSize(323, 58), parent)
{
}

AddDialog::AddDialog(QWidget* parent)
    : ProgramDialog(QStringLiteral("add"), QStringLiteral("Add"), QSize(363, 79), parent)
{
}

EditDialog::EditDialog(QWidget* parent)
    : ProgramDialog(QStringLiteral("Edit_Window"), QStringLiteral("Edit"), QSize(275, 88), parent)
{
}

AboutBox::AboutBox(QWidget* parent)
    : ProgramDialog(QStringLiteral("AboutBox"), QStringLiteral("About"), QSize(309, 187), parent)
{
}

AddFilterDialog::AddFilterDialog(QWidget* parent)
    : ProgramDialog(QStringLiteral("Add_filter"), QStringLiteral("Add filter"), QSize(373, 178), parent)
{
}

} // namespace quellix::ui
