// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QString>
#include <QToolButton>
#include <QWidget>

#include <stdexcept>
#include <string>

namespace quellix::test {

// A control of a window found by its object name, the name the layout gives it, as a user
// finds it by where it stands: the tests press buttons and pick menu items the way a user
// does, and a name that is not there fails the test.
template <typename Control>
Control& controlNamed(QWidget& window, const QString& name)
{
    auto* control = window.findChild<Control*>(name);
    if (control == nullptr)
        throw std::logic_error("the window has no control named " + name.toStdString());
    return *control;
}

inline QToolButton& toolButton(QWidget& window, const QString& name)
{
    return controlNamed<QToolButton>(window, name);
}

inline QAction& menuItem(QWidget& window, const QString& name)
{
    return controlNamed<QAction>(window, name);
}

} // namespace quellix::test
