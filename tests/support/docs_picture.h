// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

namespace quellix::test {

// When QUELLIX_PICTURES names a folder, `widget` as it is drawn now is saved there as `name`:
// the README's pictures of the dialogs on a light and a dark palette are drawn so, by
// scripts/screenshot.
inline void saveDocsPicture(QWidget& widget, const QString& name)
{
    const char* folder = std::getenv("QUELLIX_PICTURES");
    if (folder == nullptr || *folder == '\0')
        return;
    const QString file = QString::fromLocal8Bit(folder) + QStringLiteral("/") + name;
    EXPECT_TRUE(widget.grab().save(file)) << file.toStdString();
}

} // namespace quellix::test
