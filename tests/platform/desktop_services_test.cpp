#include "platform/desktop_services.h"

#include <QDesktopServices>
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
    // Characters that mean something in an address, and blanks, in the folder names.
    const std::vector<std::string> paths = {
        "/home/ann/.local/share/quellix/log.txt",
        "/home/ann/My Programs/quellix #2/log.txt",
        "/opt/100% spam-free?/a&b=c/quellix-help.html",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        recorder.opened.clear();
        desktop.openLocalFile(path);
        ASSERT_EQ(recorder.opened.size(), 1U);
        EXPECT_EQ(recorder.opened[0].scheme(), "file");
        EXPECT_TRUE(recorder.opened[0].query().isEmpty());
        EXPECT_TRUE(recorder.opened[0].fragment().isEmpty());
        EXPECT_EQ(recorder.opened[0].toLocalFile().toStdString(), path);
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
