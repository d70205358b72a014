// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The password prompt of a mail account, answered by the test as the user would.
#include "ui/account_password_prompt.h"

#include <QApplication>
#include <QInputDialog>
#include <QTimer>

#include <chrono>
#include <functional>
#include <utility>

namespace quellix::test {

// Hands the account password prompt to `answer` each time it is the modal window. The
// prompt is a box of its own made while the command runs, so it is looked for on a timer,
// which still fires inside the prompt's modal loop (and while the secret service is asked
// first). `answer` must close the prompt.
class PasswordPromptWatch {
public:
    using Answer = std::function<void(QInputDialog& prompt)>;

    explicit PasswordPromptWatch(Answer answer, std::chrono::milliseconds every = std::chrono::milliseconds(10))
        : answer_(std::move(answer))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* prompt = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            if (prompt != nullptr && prompt->objectName() == ui::kAccountPasswordPromptName)
                answer_(*prompt);
        });
        timer_.start(every);
    }

private:
    Answer answer_;
    QTimer timer_;
};

} // namespace quellix::test
