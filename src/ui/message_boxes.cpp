// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/message_boxes.h"

namespace quellix::ui {
namespace {

// Each box goes out by one of two routes: to a replacement function kept for the whole process, or
// to a real modal QMessageBox. The notices and the error box end in showBox(), which looks only at
// the interceptor. Questions try their own replacement first, then the interceptor, and only then
// the screen. The setters and the showing functions share the slots through these accessors, whose
// statics are made on first call and start empty, which means "show the box".
std::function<void(const ShownBox&)>& interceptor()
{
    static std::function<void(const ShownBox&)> current;
    return current;
}

std::function<bool(const ShownBox&)>& answerer()
{
    static std::function<bool(const ShownBox&)> current;
    return current;
}

std::function<QMessageBox::StandardButton(const ShownBox&)>& chooser()
{
    static std::function<QMessageBox::StandardButton(const ShownBox&)> current;
    return current;
}

} // namespace

QString withFullStop(const QString& text)
{
    // The test compares character codes, "." being 46: "Disk full" ends in "l" (108) and gains a
    // full stop, "(see log)" ends in ")" (41) and does not. The empty check comes first because
    // back() needs a character.
    if (!text.isEmpty() && text.back() > QChar(u'.'))
        return text + u'.';
    return text;
}

void showBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon)
{
    if (interceptor()) {
        interceptor()({caption, text, icon});
        return;
    }
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

void showErrorBox(QWidget* parent, const QString& text)
{
    showBox(parent, kApplicationTitle, withFullStop(text), QMessageBox::Critical);
}

void showNotice(QWidget* parent, const QString& text)
{
    showBox(parent, kApplicationTitle, text, QMessageBox::NoIcon);
}

void setMessageBoxInterceptor(std::function<void(const ShownBox&)> replacement)
{
    interceptor() = std::move(replacement);
}

bool askYesNo(QWidget* parent, const QString& text)
{
    const ShownBox question{kApplicationTitle, text, QMessageBox::Question};
    // The answerer must be asked before the interceptor: with both set, the interceptor never sees
    // the question.
    if (answerer())
        return answerer()(question);
    if (interceptor()) {
        interceptor()(question);
        return false;
    }
    QMessageBox box(question.icon, question.caption, question.text, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    // Closing the box counts as the escape button, so everything but a click on "Yes" gives false.
    return box.exec() == QMessageBox::Yes;
}

void setQuestionAnswerer(std::function<bool(const ShownBox&)> replacement)
{
    answerer() = std::move(replacement);
}

QMessageBox::StandardButton askChoice(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton preferred, QMessageBox::StandardButton escape)
{
    const ShownBox question{kApplicationTitle, text, QMessageBox::Question};
    if (chooser())
        return chooser()(question);
    if (interceptor()) {
        interceptor()(question);
        return escape;
    }
    QMessageBox box(question.icon, question.caption, question.text, buttons, parent);
    // `preferred` and `escape` must both be among `buttons`; Qt ignores a default or escape button
    // that the box does not have.
    box.setDefaultButton(preferred);
    box.setEscapeButton(escape);
    // The close box answers as the escape button does.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void setChoiceAnswerer(std::function<QMessageBox::StandardButton(const ShownBox&)> replacement)
{
    chooser() = std::move(replacement);
}

} // namespace quellix::ui
