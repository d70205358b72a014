// SPDX-License-Identifier: GPL-3.0-or-later
// quellix-desktop-files DATA_FOLDER PROGRAM
// quellix-desktop-files --image-sheet FILE.png
//
// Writes what the desktop needs to offer Quellix in its applications menu, named after the
// application's id: the application icon as PNG pictures of the hicolor theme,
// DATA_FOLDER/icons/hicolor/NxN/apps/ID.png, and the desktop entry
// DATA_FOLDER/applications/ID.desktop, which starts PROGRAM. PROGRAM is a full path when
// scripts/install runs it with the user's data folder and the user's copy of Quellix, and
// the bare name "quellix", found on PATH, when the build makes the installed tree's files.
//
// With --image-sheet it writes instead a sheet of the program's pictures to FILE.png, to look
// them over by eye (docs/image-list.png).
#include "platform/autostart.h"
#include "platform/file_io.h"
#include "text/text_escape.h"
#include "ui/icon_set.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Readable by everyone, as the desktop's own menu entries and icons are.
constexpr quellix::WriteOptions kShared{.newFileMode = 0644};

void makeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create the folder " + folder.toStdString());
}

void writePng(const QImage& image, const QString& path, const std::string& what)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw std::runtime_error("cannot draw " + what);
    quellix::replaceFileAtomically(QFile::encodeName(path).toStdString(),
                                   std::string_view(png.constData(), static_cast<std::size_t>(png.size())), kShared);
}

void writeIcons(const QString& dataFolder)
{
    const QIcon icon = quellix::ui::applicationIcon();
    for (const int pixels : quellix::ui::kApplicationIconSizes) {
        const QString folder = QStringLiteral("%1/icons/hicolor/%2x%2/apps").arg(dataFolder).arg(pixels);
        makeFolder(folder);
        writePng(icon.pixmap(pixels, pixels).toImage(), folder + QStringLiteral("/" QUELLIX_APP_ID ".png"),
                 "the icon at " + std::to_string(pixels) + " pixels");
    }
}

// The image list enlarged four times, pixel for pixel, each picture with its number, and the
// Exit menu's picture and the application icon after it.
QImage imageSheet()
{
    using quellix::ui::kImageListCount;
    using quellix::ui::kImageListSize;
    constexpr int zoom = 4;
    constexpr int perRow = 13;
    constexpr int cell = kImageListSize * zoom + 16;
    constexpr int label = 18;
    const int rows = (kImageListCount + perRow - 1) / perRow + 1;
    QImage sheet(perRow * cell + 8, rows * (cell + label) + 8, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf2, 0xf3, 0xf5));
    QPainter painter(&sheet);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
    const auto place = [&](int slot, const QImage& image, const QString& caption) {
        const int x = 8 + (slot % perRow) * cell;
        const int y = 8 + (slot / perRow) * (cell + label);
        painter.fillRect(x, y, kImageListSize * zoom, kImageListSize * zoom, Qt::white);
        painter.drawImage(QRect(x, y, kImageListSize * zoom, kImageListSize * zoom), image);
        painter.setPen(Qt::black);
        painter.drawText(QRect(x, y + kImageListSize * zoom, kImageListSize * zoom, label), Qt::AlignCenter, caption);
    };
    for (int number = 0; number < kImageListCount; ++number)
        place(number, quellix::ui::imageListImage(number), QString::number(number));
    const int extras = (rows - 1) * perRow;
    place(extras, quellix::ui::exitMenuIcon().pixmap(QSize(16, 16)).toImage(), QStringLiteral("Exit"));
    place(extras + 1, quellix::ui::applicationIcon().pixmap(QSize(16, 16)).toImage(), QStringLiteral("App"));
    painter.drawImage(QPoint(8 + 2 * cell, 8 + (rows - 1) * (cell + label)),
                      quellix::ui::applicationIcon().pixmap(QSize(64, 64)).toImage());
    painter.end();
    return sheet;
}

void writeLauncher(const QString& dataFolder, const std::string& program)
{
    const QString folder = dataFolder + QStringLiteral("/applications");
    makeFolder(folder);
    // A bare name is looked up on PATH as it stands; a full path is quoted and escaped.
    const bool onPath = program.find('/') == std::string::npos;
    const std::string entry = "[Desktop Entry]\n"
                              "Version=1.4\n"
                              "Type=Application\n"
                              "Name=Quellix\n"
                              "GenericName=Spam Remover\n"
                              "Comment=Remove spam from your webmail inbox\n"
                              "Keywords=spam;junk;mail;email;webmail;inbox;filter;rules;\n"
                              "Exec=" +
                              (onPath ? program : quellix::desktopExecValue(program)) +
                              "\n"
                              "TryExec=" +
                              quellix::text::escapeText(program) +
                              "\n"
                              "Icon=" QUELLIX_APP_ID "\n"
                              "Terminal=false\n"
                              "Categories=Network;Email;\n"
                              // One window, which a second start brings forward. The key
                              // SingleMainWindow of version 1.5 of the format says the same, but
                              // Debian 12's desktop-file-validate rejects it; desktops read this one.
                              "X-GNOME-SingleWindow=true\n"
                              // The window's X11 class is the application's name.
                              "StartupWMClass=Quellix\n";
    quellix::replaceFileAtomically(
        QFile::encodeName(folder + QStringLiteral("/" QUELLIX_APP_ID ".desktop")).toStdString(), entry, kShared);
}

} // namespace

int main(int argc, char** argv)
{
    const bool sheet = argc == 3 && std::string_view(argv[1]) == "--image-sheet";
    // A desktop entry starts a program by its full path or by a name on PATH, nothing between.
    const auto startable = [](std::string_view program) {
        return !program.empty() && (program.front() == '/' || program.find('/') == std::string_view::npos);
    };
    if (argc != 3 || (!sheet && !startable(argv[2]))) {
        std::fputs("usage: quellix-desktop-files DATA_FOLDER PROGRAM (a full path, or a name on PATH)\n"
                   "       quellix-desktop-files --image-sheet FILE.png\n",
                   stderr);
        return 2;
    }
    // The pictures are only drawn into files: no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    try {
        if (sheet) {
            writePng(imageSheet(), QFile::decodeName(argv[2]), "the image sheet");
        } else {
            const QString dataFolder = QFile::decodeName(argv[1]);
            writeIcons(dataFolder);
            writeLauncher(dataFolder, argv[2]);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quellix-desktop-files: %s\n", error.what());
        return 1;
    }
    return 0;
}
