// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

// Every message box the program shows goes through here, so that tests can read a box's
// caption and text instead of being blocked by it.
namespace quellix::ui {

// The application title: the caption of the error box and the plain notices.
inline const QString kApplicationTitle = QStringLiteral("Quellix");

// The error text as the error box shows it: a full stop is added when the last character
// sorts after "." (so none after ".", "!" or ")").
QString withFullStop(const QString& text);

// The standard error box: the text with the full-stop rule, the application title as caption,
// the error icon and an OK button.
void showErrorBox(QWidget* parent, const QString& text);

// A plain notice: the application title as caption, no icon, an OK button.
void showNotice(QWidget* parent, const QString& text);

// A box with its own caption and icon (the second instance's "Error" box).
void showBox(QWidget* parent, const QString& caption, const QString& text, QMessageBox::Icon icon);

struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon;
};

// While set, boxes are handed to `interceptor` instead of being shown; an empty function
// shows them again.
void setMessageBoxInterceptor(std::function<void(const ShownBox&)> interceptor);

// A question with the application title as caption, the question icon and "Yes" and "No"
// buttons, "No" the default and Escape's answer: true for "Yes". While an answerer is set,
// the question goes to it instead of being shown; otherwise, while an interceptor is set,
// it goes to the interceptor and is answered "No", as a user who is not there would.
bool askYesNo(QWidget* parent, const QString& text);

// While set, questions are handed to `answerer`, whose answer counts; an empty function
// shows them again.
void setQuestionAnswerer(std::function<bool(const ShownBox&)> answerer);

// A question answered by one of `buttons` (such as Save, Discard and Cancel), with the
// application title as caption and the question icon; `preferred` is the default button and
// `escape` Escape's answer (and the close box's). While a chooser is set, the question goes
// to it instead of being shown; otherwise, while an interceptor is set, it goes to the
// interceptor and is answered `escape`.
QMessageBox::StandardButton askChoice(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                      QMessageBox::StandardButton preferred, QMessageBox::StandardButton escape);

// While set, askChoice()'s questions are handed to `chooser`, whose answer counts; an empty
// function shows them again.
void setChoiceAnswerer(std::function<QMessageBox::StandardButton(const ShownBox&)> chooser);

} // namespace quellix::ui
