// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace quellix::ui {

// Options › "Webmail address…": the address the "Yahoo" button goes to, and which layout
// recognises the page shown now. "OK" closes only with an empty field (the default address
// again) or an http or https address with a host; anything else is named under the field.
class WebmailAddressDialog : public QDialog {
    Q_OBJECT

public:
    explicit WebmailAddressDialog(QWidget* parent = nullptr);

    // Opens the dialog on `address` (empty: the default), telling `recognised` about the page
    // shown now. The address the user chose, trimmed (empty for the default); none when the
    // dialog was cancelled.
    std::optional<QString> ask(const QString& address, const QString& recognised);

    // The field's text as an address to keep: empty, or an http or https address with a host;
    // none when it is neither.
    static std::optional<QString> validAddress(const QString& text);

private:
    void tryAccept();

    QLineEdit* addressField_;
    QLabel* problemLabel_;
    QLabel* recognisedLabel_;
    QDialogButtonBox* buttons_;
};

} // namespace quellix::ui
