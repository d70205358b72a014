// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/mail_account.h"
#include "text/secret_text.h"

#include <optional>

class QWidget;

namespace quellix::ui {

// The object name of the prompt, for the tests that answer it.
inline constexpr char kAccountPasswordPromptName[] = "AccountPassword";

// Asks for the account's password in a modal box whose field shows no characters; none
// when the user cancels. The caller keeps it (AccountPasswords::setPassword), so that a
// desktop without a secret service asks once per run.
std::optional<text::SecretText> askAccountPassword(QWidget* parent, const mail::MailAccount& account);

} // namespace quellix::ui
