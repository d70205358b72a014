// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;

namespace quellix::ui {

// The program's dialogs are each made once at start, live until the program ends and are
// only hidden between uses. This base gives one the name the program and its tests know it
// by, a size it never shrinks below while its layout follows the desktop's font, and the
// pieces the dialogs' looks, keys and labels share.
class ProgramDialog : public QDialog {
    Q_OBJECT

public:
    ProgramDialog(const QString& objectName, const QString& caption, QSize smallestSize, QWidget* parent = nullptr);

protected:
    // "Exact match if checked. ...": what the exact-match box of the add and edit dialogs means.
    static QString exactMatchExplanation();

    // Gives `control` the object name the program and its tests know it by; returns it.
    template <typename Control>
    static Control* named(Control* control, const char* objectName)
    {
        control->setObjectName(QString::fromLatin1(objectName));
        return control;
    }

    // A label whose text wraps at its width and is read from the top, named `objectName`.
    static QLabel* wrappedLabel(const QString& text, const char* objectName, QWidget* parent);

    // Lays the dialog out by `content`, never smaller than the smallest size.
    void setContent(QLayout* content);

    // `label` names `control`: a screen reader announces the label's text for it, and for a
    // check box or radio button a click on the label acts as a click on the box.
    void pairLabel(QLabel* label, QWidget* control);

    // A gradient over the whole window, left to right or top to bottom, from the palette's
    // window colour to a tint of its highlight, so the labels' text colour of the same palette
    // stays readable on it, light or dark.
    void paintPaletteGradient(Qt::Orientation direction);

    // The gradient the dialog was drawn with, from `from` to `to`, its labels in the `text`
    // colour that reads on it, while the palette is light; on a dark palette the palette's
    // gradient and text colours instead, which the designed colours would clash with.
    void paintDesignedGradient(Qt::Orientation direction, const QColor& from, const QColor& to, const QColor& text);

    // The two ends of the gradient as it is painted now; unset while the dialog paints none.
    std::optional<std::pair<QColor, QColor>> gradientEnds() const;

    // The colour the labels' text has on the gradient as it is now: the designed text colour
    // or the palette's.
    QColor labelTextColour() const;

    // Called whenever the palette the dialog follows changed (and when the look is first set),
    // after the labels took their colour: a dialog with more to colour does so here.
    virtual void followPalette();

    void changeEvent(QEvent* event) override;

    // Only a click on a button or the close box ends the dialog: none of `buttons` is a
    // default one, so Enter belongs to the fields, and Escape closes nothing.
    void leaveKeysToFields(std::initializer_list<QPushButton*> buttons);

    // Escape closes nothing; the dialog's default button keeps Enter.
    void keepOpenOnEscape();

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct DesignedLook {
        QColor from;
        QColor to;
        QColor text;
    };
    struct Gradient {
        Qt::Orientation direction;
        // Unset: drawn from the palette.
        std::optional<DesignedLook> designed;
    };

    // Whether the designed colours show: there are some and the palette is light.
    bool showsDesignedLook() const;
    void colourLabels();

    QSize smallestSize_;
    std::optional<Gradient> gradient_;
    bool escapeCloses_ = true;
};

// The two dialogs that add an entry to a rule list: a field for its text, "Exact match" and
// "Repeat" boxes, and "Add", which is enabled only while the field holds text; Enter in a
// field that holds text acts as "Add". Each opening starts with an empty field (a window
// brought back from the desktop keeps its text); the boxes keep their state from one
// showing to the next. Where a command offers them, "Add the sender's address" and "Add the
// sender's domain" put the mail address of the sender selected in the senders pane, or its
// domain as "@example.org", into the field and act as "Add"; they are disabled where that
// sender has no address, and hidden unless offered.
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
    // Before the dialog shows: whether it offers the sender's address and domain, and the
    // address they take (empty: none is known).
    void offerSenderAddress(bool offered, const std::string& address = {});

protected:
    // Hands over the controls the dialog made and ties "Add" to the field.
    void useEntryControls(QLineEdit* field, QCheckBox* exactMatch, QCheckBox* repeat, QPushButton* add);
    // What "Add" ends with: the field lower-cased (A to Z only) and the dialog closed with
    // Accepted.
    void acceptEntry();
    // Makes the sender's address and domain buttons, hidden until offered, that end as `add`
    // (the dialog's "Add") does; returns their row for the dialog's layout.
    QBoxLayout* senderAddressButtons(std::function<void()> add);

    void showEvent(QShowEvent* event) override;

private:
    QPushButton* senderAddressButton_ = nullptr;
    QPushButton* senderDomainButton_ = nullptr;
    std::string senderAddress_;
    QLineEdit* field_ = nullptr;
    QCheckBox* exactMatch_ = nullptr;
    QCheckBox* repeat_ = nullptr;
};

} // namespace quellix::ui
