// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick of the start-up bench: the least a program can do to show a page in the
// browser engine. One view, the window's size of the program's first start, the page's bytes
// handed over as content the way the program hands over its start page.
//
//   quellix_bare_webengine_window PAGE.html
#include <QApplication>
#include <QFile>
#include <QUrl>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: quellix_bare_webengine_window PAGE.html\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    QFile page(QString::fromLocal8Bit(argv[1]));
    if (!page.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    QWebEngineView view;
    view.resize(840, 755);
    view.setContent(page.readAll(), QStringLiteral("text/html;charset=UTF-8"), QUrl(QStringLiteral("about:blank")));
    view.show();
    return QApplication::exec();
}
