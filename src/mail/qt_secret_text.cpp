// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/qt_secret_text.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace quellix::mail {

// Carries secrets between Qt's strings and SecretText, and zeroes Qt buffers where they lie before
// letting go of them.
text::SecretText secretFromQString(const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    text::SecretText secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    wipeShared(utf8);
    return secret;
}

QString qStringFromSecret(const text::SecretText& secret)
{
    return QString::fromUtf8(secret.c_str(), static_cast<qsizetype>(secret.size()));
}

void wipeShared(QByteArray& bytes)
{
    // Bytes Qt does not own (QByteArray::fromRawData) are not written to.
    if (!bytes.isEmpty() && bytes.data_ptr()->isMutable())
        ::explicit_bzero(const_cast<char*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
    bytes.clear();
}

void wipeShared(QString& text)
{
    // The pointer comes from constData() with its const cast away, because data() would detach a
    // shared string first and only the fresh copy would be zeroed.
    if (!text.isEmpty() && text.data_ptr()->isMutable()) {
        // size() counts UTF-16 units, so eight ASCII characters make 16 bytes to wipe.
        const std::size_t bytes = static_cast<std::size_t>(text.size()) * sizeof(QChar);
        ::explicit_bzero(const_cast<QChar*>(text.constData()), bytes);
    }
    text.clear();
}

} // namespace quellix::mail
