// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace quellix::test {

// The control of `parent` with this object name; a test that names one the window lacks
// stops with an exception.
template <typename Widget = QWidget>
Widget& child(QWidget& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr)
        throw std::logic_error(std::string("no control ") + name);
    return *widget;
}

// A left click on the named control, as the user's mouse gives it.
inline void click(QWidget& parent, const char* name)
{
    QTest::mouseClick(&child(parent, name), Qt::LeftButton);
}

// Answers the dialogs a command opens, one step per opening, as a user would: each time one
// of the dialogs is shown, the next step runs on it from inside its own modal loop. A step
// must close the dialog; an opening with no step left, or a step that leaves its dialog
// open, fails the test and closes the dialog so the command can end. Steps whose opening
// never came fail the test too, unless the test gave them up with dropWaitingSteps().
class DialogAnswers : public QObject {
public:
    using Step = std::function<void(QDialog&)>;

    explicit DialogAnswers(std::initializer_list<QDialog*> dialogs) : dialogs_(dialogs)
    {
        for (QDialog* dialog : dialogs_)
            dialog->installEventFilter(this);
    }
    ~DialogAnswers() override
    {
        for (QDialog* dialog : dialogs_)
            dialog->removeEventFilter(this);
        EXPECT_TRUE(steps_.empty()) << steps_.size() << " dialog openings did not come";
    }

    void then(Step step) { steps_.push_back(std::move(step)); }

    // Gives up the steps whose openings have not come, for a command that may open no
    // dialog; how many there were.
    std::size_t dropWaitingSteps()
    {
        const std::size_t waiting = steps_.size();
        steps_.clear();
        return waiting;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = static_cast<QDialog*>(watched);
            QTimer::singleShot(0, this, [this, dialog] { answer(*dialog); });
        }
        return false;
    }

private:
    void answer(QDialog& dialog)
    {
        if (steps_.empty()) {
            ADD_FAILURE() << "an unexpected opening of " << dialog.objectName().toStdString();
        } else {
            const Step step = std::move(steps_.front());
            steps_.pop_front();
            step(dialog);
            if (!dialog.isVisible())
                return;
            ADD_FAILURE() << dialog.objectName().toStdString() << " was left open";
        }
        dialog.close();
    }

    std::vector<QDialog*> dialogs_;
    std::deque<Step> steps_;
};

} // namespace quellix::test
