// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <array>

// The program's pictures, drawn in code: the numbered image list of the toolbar, the menus and
// the tray menu, the picture of the File menu's "Exit" item, and the application icon.
namespace quellix::ui {

// The pictures of the image list, named for what each one shows. Where each sits in the
// numbered list is known to icon_set.cpp alone.
enum class Picture {
    Letter,
    Run,
    Info,
    Bin,
    Back,
    Forward,
    Home,
    Stop,
    LoopStart,
    Power,
    Spanner,
    LoopStop,
    Refresh,
    Help,
    Ticked,
    Star,
    Shield,
    List,
    Show,
    Hide,
    Log,
    Contact,
    AddFilter,
    Update,
    Unknown,
};

// The image list holds this many images, numbered from 0.
inline constexpr int kImageListCount = 25;

// Every image of the list is this many pixels wide and high.
inline constexpr int kImageListSize = 16;

// The sizes at which the application icon is drawn.
inline constexpr std::array<int, 6> kApplicationIconSizes{16, 32, 48, 64, 128, 256};

// One image of the list, drawn at `scale` times 16 x 16 pixels (1 for the list itself, 2 for
// screens with twice the pixel density). Needs no running application.
// Throws std::out_of_range when `number` is outside 0..24 or `scale` is below 1.
QImage imageListImage(int number, int scale = 1);

// One image of the list as a 16 x 16 pixmap.
// Throws std::out_of_range when `number` is outside 0..24.
QPixmap imageListPixmap(int number);

// Every picture of the image list, once each.
inline constexpr std::array<Picture, kImageListCount> kEveryPicture{
    Picture::Letter,  Picture::Run,      Picture::Info,      Picture::Bin,       Picture::Back,
    Picture::Forward, Picture::Home,     Picture::Stop,      Picture::LoopStart, Picture::Power,
    Picture::Spanner, Picture::LoopStop, Picture::Refresh,   Picture::Help,      Picture::Ticked,
    Picture::Star,    Picture::Shield,   Picture::List,      Picture::Show,      Picture::Hide,
    Picture::Log,     Picture::Contact,  Picture::AddFilter, Picture::Update,    Picture::Unknown};

// One picture of the list as an icon, with a 16 x 16 and a 32 x 32 picture.
QIcon pictureIcon(Picture picture);

// The picture of the File menu's "Exit" item (a door with an arrow), 16 and 32 pixels.
QIcon exitMenuIcon();

// The window's and the tray's icon (an envelope with a shield), at every size of
// kApplicationIconSizes.
QIcon applicationIcon();

} // namespace quellix::ui
