// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/desktop_services.h"

#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QUrl>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellix {
namespace {

// Takes the addresses the desktop would be handed, in place of its programs.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    std::vector<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened.push_back(url); }
};

class DesktopServicesTest : public ::testing::Test {
protected:
    DesktopServicesTest()
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &recorder, "open");
    }
    ~DesktopServicesTest() override
    {
        for (const char* scheme : {"file", "https"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    UrlRecorder recorder;
    SystemDesktopServices desktop;
};

TEST_F(DesktopServicesTest, ALocalFileGoesOutAsAFileAddressOfExactlyThatPath)
{
    // Characters that mean something in an address, to a shell or to a desktop entry, blanks,
    // and letters beyond ASCII, in the folder names.
    const std::vector<std::string> paths = {
        "/home/ann/.local/share/quellix/log.txt",
        "/home/ann/My Programs/quellix #2/log.txt",
        "/opt/100% spam-free?/a&b=c/quellix-help.html",
        "/home/zo\u00EB/Mes Programmes/Quellix \u2018\u00FC\u2019/log.txt",
        "/opt/say \"hi\" o'brien/log.txt",
        "/opt/back\\slash\\/log.txt",
        "/opt/$HOME/`id`/$(id)/log.txt",
        "/opt/%41%20%2F%%/log.txt",
        "/opt/;|&<>*~=[]{}!/log.txt",
        "/home/\u65E5\u672C/\u00C5ngstr\u00F6m \U0001F600/log.txt",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        recorder.opened.clear();
        desktop.openLocalFile(path);
        ASSERT_EQ(recorder.opened.size(), 1U);
        EXPECT_EQ(recorder.opened[0].scheme(), "file");
        EXPECT_TRUE(recorder.opened[0].host().isEmpty());
        EXPECT_TRUE(recorder.opened[0].query().isEmpty());
        EXPECT_TRUE(recorder.opened[0].fragment().isEmpty());
        // Byte for byte, as the file system names the file.
        EXPECT_EQ(QFile::encodeName(recorder.opened[0].toLocalFile()).toStdString(), path);
        // And the same again for a program that reads the address as text.
        const QUrl asText(recorder.opened[0].toString(QUrl::FullyEncoded));
        EXPECT_EQ(QFile::encodeName(asText.toLocalFile()).toStdString(), path);
    }
}

TEST_F(DesktopServicesTest, AnAddressGoesOutUnchanged)
{
    const QUrl site(QStringLiteral("https://quellix.example.org/download?from=about#newest"));
    desktop.openUrl(site);
    EXPECT_EQ(recorder.opened, (std::vector<QUrl>{site}));
}

} // namespace
} // namespace quellix

#include "desktop_services_test.moc"
