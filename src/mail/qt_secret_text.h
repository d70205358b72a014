// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/secret_text.h"

class QByteArray;
class QString;

namespace quellix::mail {

// The UTF-8 of `text` as a secret; the one conversion it passes through is wiped.
text::SecretText secretFromQString(const QString& text);

// The text of `secret` for a Qt call; wipeShared() it once the call is done.
QString qStringFromSecret(const text::SecretText& secret);

// Wipes the bytes and empties the array or string. Qt shares the bytes of a copy with the
// one it was copied from, so this wipes those too: for a password a library handed over (or
// was handed) in a copy that it drops next, never for one that something still shows.
void wipeShared(QByteArray& bytes);
void wipeShared(QString& text);

} // namespace quellix::mail
