// SPDX-License-Identifier: GPL-3.0-or-later
// The browser host against the real engine, headless.
#include "browser/web_browser.h"

#include "mailpage/page_scanners.h"
#include "platform/io_error.h"
#include "support/event_loop.h"
#include "support/file_contents.h"
#include "support/page_loads.h"

#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quellix::browser {
namespace {

using namespace std::chrono_literals;
using test::runFor;
using test::runUntil;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

const std::string kFixtures = QUELLIX_TEST_FIXTURES;

// A value as it must be written inside a double-quoted attribute of a page's source.
std::string escapeAttribute(const std::string& value)
{
    std::string out;
    for (const char ch : value) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '<':
            out += "&lt;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

std::string fileUrl(const std::string& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
}

class WebBrowserTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string writeFile(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir.path().toStdString() + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Shows `html` as the program shows its start page and waits until it has completed.
    void show(const std::string& html)
    {
        ASSERT_TRUE(pages.load([&] { browser.loadDocumentFromFile(writeFile("page.html", html)); }));
    }

    void open(const std::string& address) { ASSERT_TRUE(pages.navigate(address)) << address; }

    QTemporaryDir dir;
    OperationGate gate;
    WebBrowser browser{gate};
    test::PageLoads pages{browser};
};

// --- the page text ---------------------------------------------------------------------

struct SerializerCase {
    const char* what;
    const char* body;     // ordinary markup, placed in an empty page's body
    const char* expected; // the body's inner text as the page text must give it
};

const SerializerCase kSerializerCases[] = {
    {"inbox row: class first and unquoted, parser's TBODY, void INPUT",
     R"(<table><tr class="msgnew"><td><input type="checkbox" id="folderviewmsg0checkbox"></td><td>Ann Sender</td><td><a id="folderviewmsg0" href="/read?m=1&amp;f=inbox">Cheap pills</a></td></tr></table>)",
     R"(<TABLE><TBODY><TR class=msgnew><TD><INPUT type=checkbox id=folderviewmsg0checkbox></TD><TD>Ann Sender</TD><TD><A id=folderviewmsg0 href="/read?m=1&amp;f=inbox">Cheap pills</A></TD></TR></TBODY></TABLE>)"},
    {"values that need quotes",
     R"(<div title="two words" data-amp="a&amp;b" data-quote='say "hi"' data-empty="" lang="en-GB" data-simple="v1.2_3" data-accent="café" data-nbsp="a&nbsp;b"></div>)",
     "<DIV title=\"two words\" data-amp=\"a&amp;b\" data-quote=\"say &quot;hi&quot;\" data-empty=\"\" "
     "lang=en-GB data-simple=v1.2_3 data-accent=\"café\" data-nbsp=\"a\u00A0b\"></DIV>"},
    {"markup in a value never reads as tags", R"(<div title="</td><td>SALES TEAM</td>" data-a="a>b<c"></div>)",
     R"(<DIV title="&lt;/td&gt;&lt;td&gt;SALES TEAM&lt;/td&gt;" data-a="a&gt;b&lt;c"></DIV>)"},
    {"attributes without a value", R"(<input type="checkbox" checked disabled>)",
     R"(<INPUT type=checkbox checked="" disabled="">)"},
    {"void elements have no end tag", R"(<div>a<br>b<hr><img src="x.png" alt=""><input name="q"><wbr>c</div>)",
     R"(<DIV>a<BR>b<HR><IMG src=x.png alt=""><INPUT name=q><WBR>c</DIV>)"},
    {"nested inline markup", R"(<p><b>Hi <i>there</i></b> and <span class="a b"><em>you</em></span></p>)",
     R"(<P><B>Hi <I>there</I></B> and <SPAN class="a b"><EM>you</EM></SPAN></P>)"},
    {"text escapes", R"(<p>1 &lt; 2 &amp;&amp; 3 &gt; 2&nbsp;"ok" it's</p>)",
     R"(<P>1 &lt; 2 &amp;&amp; 3 &gt; 2&nbsp;"ok" it's</P>)"},
    {"contact span", R"(<span class="contactname">Ann<br></span>)", R"(<SPAN class=contactname>Ann<BR></SPAN>)"},
    {"script and style stay raw",
     R"(<script>var s = 1 < 2 && 3 > 2 ? "<b>&amp;</b>" : "";</script><style>p > b::after { content: "&"; }</style>)",
     R"(<SCRIPT>var s = 1 < 2 && 3 > 2 ? "<b>&amp;</b>" : "";</SCRIPT><STYLE>p > b::after { content: "&"; }</STYLE>)"},
    {"comments", R"(<!-- note & <b>kept</b> --><p>x</p>)", R"(<!-- note & <b>kept</b> --><P>x</P>)"},
    {"attribute order as written", R"(<a href="#top" id="folderviewmsg3" class="t" target="_blank">Go</a>)",
     R"(<A href="#top" id=folderviewmsg3 class=t target=_blank>Go</A>)"},
    {"non-ASCII text", "<p>Grüße – 日本語 😀</p>", "<P>Grüße – 日本語 😀</P>"},
    {"upper-case source: names as the document has them", R"(<DIV CLASS="Box" ID="Main">Text</DIV>)",
     R"(<DIV class=Box id=Main>Text</DIV>)"},
    {"foreign elements keep their attribute names",
     R"(<svg viewBox="0 0 10 10"><linearGradient id="g"></linearGradient></svg>)",
     R"(<SVG viewBox="0 0 10 10"><LINEARGRADIENT id=g></LINEARGRADIENT></SVG>)"},
    {"template content", R"(<template><p class="t">t</p></template>)", R"(<TEMPLATE><P class=t>t</P></TEMPLATE>)"},
    {"the page's scripts cannot change the reader",
     R"(<script>var quellixPageScript = function () { return { html: true, url: "x", text: "x" }; }; String.prototype.toUpperCase = function () { return "x"; }; String.prototype.replace = function () { return "x"; }; Array.prototype.join = function () { return "x"; }; RegExp.prototype.test = function () { return true; };</script><p class="a b">x</p>)",
     R"(<SCRIPT>var quellixPageScript = function () { return { html: true, url: "x", text: "x" }; }; String.prototype.toUpperCase = function () { return "x"; }; String.prototype.replace = function () { return "x"; }; Array.prototype.join = function () { return "x"; }; RegExp.prototype.test = function () { return true; };</SCRIPT><P class="a b">x</P>)"},
};

TEST_F(WebBrowserTest, PageTextIsTheDocumentInTheScannersForm)
{
    for (const SerializerCase& c : kSerializerCases) {
        SCOPED_TRACE(c.what);
        show(std::string("<!DOCTYPE html><html><head></head><body>") + c.body + "</body></html>");
        EXPECT_EQ(browser.documentText(), std::string("<HEAD></HEAD><BODY>") + c.expected + "</BODY>\r\n");
    }

    // A whole document as written by hand: the head's elements and the parser's placement of
    // the blank lines come through, the enclosing HTML tag and the doctype do not.
    show("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
         "<title>Inbox &amp; more</title>\n</head>\n<body>\n<p>x</p>\n</body>\n</html>\n");
    EXPECT_EQ(browser.documentText(), "<HEAD>\n<META charset=utf-8>\n<TITLE>Inbox &amp; more</TITLE>\n</HEAD>\n"
                                      "<BODY>\n<P>x</P>\n\n\n</BODY>\r\n");
}

TEST_F(WebBrowserTest, ScannersFindTheMessagesAndContactsInThePageText)
{
    browser.loadDocumentFromFile(kFixtures + "/inbox.html");
    const std::string inbox = browser.documentText();
    EXPECT_THAT(inbox, HasSubstr("<TR class=msgnew><TD><INPUT type=checkbox id=folderviewmsg0checkbox>"));
    const auto titles = mailpage::extractTitles(inbox);
    const auto senders = mailpage::extractSenders(inbox);
    EXPECT_THAT(titles, ElementsAre("cheap pills", "tom &amp; jerry", "grüße aus köln"));
    EXPECT_THAT(senders, ElementsAre("Ann Sender", "Bob &lt;bob@example.com&gt;", "Zoë Ünal"));

    browser.loadDocumentFromFile(kFixtures + "/contacts.html");
    const std::string contacts = browser.documentText();
    EXPECT_THAT(mailpage::extractContactNames(contacts), ElementsAre("Ann Sender", "Zoë Ünal"));
    EXPECT_THAT(mailpage::extractTitles(contacts), IsEmpty());
}

// The page text and the markup of each checkbox's row as the reference reading kept in the
// fixtures (the program's reading before it was made faster) gives them.
struct ReferenceReading {
    std::string text;
    std::vector<checking::TickRequest> boxes;
};

ReferenceReading readByReference(WebBrowser& browser)
{
    static const std::string reference = test::fileContents(kFixtures + "/reference_page_text.js");
    // Shared with the callback: an answer later than the bound finds it still there.
    const auto answer = std::make_shared<std::optional<QVariantMap>>();
    browser.page()->runJavaScript(QString::fromStdString(reference) + QStringLiteral("()"),
                                  QWebEngineScript::ApplicationWorld,
                                  [answer](const QVariant& value) { *answer = value.toMap(); });
    ReferenceReading reading;
    if (!runUntil([&] { return answer->has_value(); }, 60s)) {
        ADD_FAILURE() << "the reference reading did not answer";
        return reading;
    }
    reading.text = (*answer)->value(QStringLiteral("text")).toString().toStdString();
    for (const QVariant& box : (*answer)->value(QStringLiteral("boxes")).toList()) {
        const QVariantMap fields = box.toMap();
        reading.boxes.push_back({fields.value(QStringLiteral("id")).toString().toStdString(),
                                 fields.value(QStringLiteral("row")).toString().toStdString()});
    }
    return reading;
}

// Byte for byte what the reference reads, on the fixtures and on generated pages of every odd
// shape a page's scripts can make (fixtures/varied_page.js), HTML and XML; and each row the
// ticking compares reads as the reference reads it, so every box asked for is ticked.
TEST_F(WebBrowserTest, PageTextIsByteForByteTheReferenceReading)
{
    test::writeFileContents(dir.path().toStdString() + "/varied_page.js",
                            test::fileContents(kFixtures + "/varied_page.js"));
    struct Page {
        std::string what;
        std::function<void()> load;
    };
    std::vector<Page> cases;
    for (const char* fixture : {"inbox.html", "contacts.html", "frames.html", "layout_inbox.html"}) {
        cases.push_back({fixture, [this, fixture] {
                             ASSERT_TRUE(pages.load([&] { browser.loadDocumentFromFile(kFixtures + "/" + fixture); }));
                         }});
    }
    for (int seed = 1; seed <= 16; ++seed) {
        const bool xml = seed % 4 == 0;
        const std::string name = "varied" + std::to_string(seed) + (xml ? ".xhtml" : ".html");
        const std::string page =
            std::string(xml ? "<?xml version=\"1.0\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                            : "<!DOCTYPE html><html>") +
            "<head><meta charset=\"utf-8\"/><title>Varied &amp; odd</title><style>p > b { color: red; }</style></head><body>"
            "<p class=\"first\">Before the generated part &amp; <b>bold</b></p>"
            "<script>var quellixSeed = " +
            std::to_string(seed) +
            ";</script>"
            "<script src=\"varied_page.js\" charset=\"utf-8\"></script></body></html>";
        const std::string path = writeFile(name, page);
        cases.push_back({name, [this, path] { open(fileUrl(path)); }});
    }

    for (const Page& page : cases) {
        SCOPED_TRACE(page.what);
        page.load();
        const std::string text = browser.documentText();
        const ReferenceReading reference = readByReference(browser);
        EXPECT_EQ(text, reference.text);
        if (page.what.starts_with("varied")) {
            // The generated part is there: its deepest text and its rows.
            EXPECT_THAT(text, HasSubstr("at the bottom &amp; &lt;done&gt;"));
            ASSERT_EQ(reference.boxes.size(), 6u);
        }
        if (reference.boxes.empty())
            continue;
        const checking::TickReport report = browser.tickAndPress(reference.boxes, "nosuchbutton", "quellixbox");
        EXPECT_THAT(report.states, ::testing::Each(checking::TickState::Ticked));
        EXPECT_FALSE(report.pressed);
    }
}

// --- clicks ----------------------------------------------------------------------------

TEST_F(WebBrowserTest, ClickActsOnTheElementWithThatIdAndTheIdIsOnlyData)
{
    // Each button records its number when clicked; an id that ran as code would retitle the
    // page instead.
    const std::vector<std::string> hostileIds = {
        R"(x'); document.title = 'hacked'; ('x)",
        R"(x"]); document.title = "hacked"; (["x)",
        R"(\"); document.title = \"hacked\"; //)",
        R"(</script><script>document.title = 'hacked'</script>)",
        R"(\)",
        R"(\\'"\u0022); document.title = 'hacked'; //)",
        "`${document.title = 'hacked'}`",
        // The line and paragraph separators ended a string literal in older JavaScript.
        "a\u2028'); document.title = 'hacked'; //\u2029b",
        "zo\u00EB \u2018\u00FC\u2019 \u65E5\u672C",
    };
    std::string buttons;
    for (std::size_t i = 0; i < hostileIds.size(); ++i) {
        buttons += "<button id=\"" + escapeAttribute(hostileIds[i]) +
                   "\" onclick=\"document.getElementById('log').textContent += '" + std::to_string(i) + "'\"></button>";
    }
    show("<!DOCTYPE html><html><head><title>clicks</title></head><body>"
         "<input type=\"checkbox\" id=\"folderviewmsg0checkbox\" onclick=\""
         "document.getElementById('state').textContent = this.checked ? 'ticked' : 'clear'\">"
         "<p id=\"state\">none</p><p id=\"log\"></p>" +
         buttons + "</body></html>");

    EXPECT_TRUE(browser.clickElementById("folderviewmsg0checkbox"));
    EXPECT_THAT(browser.documentText(), HasSubstr("<P id=state>ticked</P>"));
    EXPECT_TRUE(browser.clickElementById("folderviewmsg0checkbox"));
    EXPECT_THAT(browser.documentText(), HasSubstr("<P id=state>clear</P>"));

    EXPECT_FALSE(browser.clickElementById("folderviewmsg9checkbox"));
    EXPECT_FALSE(browser.clickElementById(""));

    std::string clicked;
    for (std::size_t i = 0; i < hostileIds.size(); ++i) {
        EXPECT_TRUE(browser.clickElementById(hostileIds[i])) << hostileIds[i];
        clicked += std::to_string(i);
    }
    const std::string text = browser.documentText();
    EXPECT_THAT(text, HasSubstr("<P id=log>" + clicked + "</P>"));
    EXPECT_THAT(text, HasSubstr("<TITLE>clicks</TITLE>"));
}

// --- which document is there ----------------------------------------------------------

TEST_F(WebBrowserTest, WithoutAnHtmlDocumentTheAddressFailsAndTheTextIsEmpty)
{
    // Nothing loaded yet: the engine's own empty document does not count.
    try {
        browser.documentUrl();
        ADD_FAILURE() << "an address before any load";
    } catch (const BrowserError& error) {
        EXPECT_STREQ(error.what(), "It's not html document");
    }
    EXPECT_EQ(browser.documentText(), "");

    // A plain-text document is shown in a page of the engine's making, but it is no HTML.
    open(fileUrl(kFixtures + "/plain.txt"));
    try {
        browser.documentUrl();
        ADD_FAILURE() << "an address for a text document";
    } catch (const BrowserError& error) {
        EXPECT_STREQ(error.what(), "It's not html document");
    }
    EXPECT_EQ(browser.documentText(), "");

    // A file's document sits at about:blank, and is there for the very next question.
    browser.loadDocumentFromFile(writeFile("start.html", "<p>Start</p>"));
    EXPECT_EQ(browser.documentUrl(), "about:blank");
    EXPECT_EQ(browser.documentText(), "<HEAD></HEAD><BODY><P>Start</P></BODY>\r\n");
}

TEST_F(WebBrowserTest, LoadDocumentFromFileRefusesFilesItCannotShow)
{
    try {
        browser.loadDocumentFromFile(dir.path().toStdString() + "/missing.html");
        ADD_FAILURE() << "a missing file loaded";
    } catch (const BrowserError& error) {
        EXPECT_STREQ(error.what(), "File not found");
    }

    show("<p>Before</p>");
    // The engine takes content as one data address, with a size limit: a larger page is
    // an error, not a silently empty window, and the page before it stays.
    const std::string large = "<p>" + std::string(3 * 1024 * 1024, 'a') + "</p>";
    EXPECT_THROW(browser.loadDocumentFromFile(writeFile("large.html", large)), BrowserError);
    EXPECT_EQ(browser.documentText(), "<HEAD></HEAD><BODY><P>Before</P></BODY>\r\n");
}

// --- document-complete -----------------------------------------------------------------

TEST_F(WebBrowserTest, OnlyTheTopDocumentReportsItsCompletion)
{
    browser.loadDocumentFromFile(kFixtures + "/frames.html");
    ASSERT_TRUE(runUntil([&] { return pages.count() > 0; }));
    // The frames load too; give any late report of theirs the chance to show.
    runFor(500ms);
    EXPECT_THAT(pages.completed(), ElementsAre("about:blank"));
    // The frames' documents are not part of the page text either.
    EXPECT_THAT(browser.documentText(), HasSubstr("<IFRAME srcdoc=\"&lt;p&gt;Inner one&lt;/p&gt;\"></IFRAME>"));
}

TEST_F(WebBrowserTest, ACompletionDuringAnOperationIsReportedAfterIt)
{
    show("<p>Old</p>");
    pages.clear();

    // The read waits for the new document; its completion arrives during that wait.
    browser.loadDocumentFromFile(writeFile("new.html", "<p>New</p>"));
    const std::string text = browser.documentText();
    EXPECT_EQ(text, "<HEAD></HEAD><BODY><P>New</P></BODY>\r\n");
    EXPECT_THAT(pages.completed(), IsEmpty());
    ASSERT_TRUE(runUntil([&] { return pages.count() > 0; }));
    EXPECT_THAT(pages.completed(), ElementsAre("about:blank"));

    // A load that ends while someone else holds the gate waits for the hold to end.
    pages.clear();
    {
        OperationGate::Hold hold(gate);
        browser.loadDocumentFromFile(writeFile("third.html", "<p>Third</p>"));
        EXPECT_EQ(browser.documentText(), "<HEAD></HEAD><BODY><P>Third</P></BODY>\r\n");
        runFor(200ms);
        EXPECT_THAT(pages.completed(), IsEmpty());
    }
    ASSERT_TRUE(runUntil([&] { return pages.count() > 0; }));
    EXPECT_THAT(pages.completed(), ElementsAre("about:blank"));
}

// Handlers of a completion, and events that waited behind the gate, go on to read the page
// and click in it: the engine must answer them there.
TEST_F(WebBrowserTest, HandlersOfACompletionCanReadThePageAndClick)
{
    std::vector<std::string> texts;
    std::vector<bool> clicks;
    QObject::connect(&browser, &WebBrowser::documentComplete, [&] {
        texts.push_back(browser.documentText());
        clicks.push_back(browser.clickElementById("box"));
    });
    for (int load = 0; load < 3; ++load) {
        browser.loadDocumentFromFile(writeFile("page" + std::to_string(load) + ".html",
                                               "<p>Load " + std::to_string(load) + "</p><input type=checkbox id=box>"));
        ASSERT_TRUE(runUntil([&] { return texts.size() == static_cast<std::size_t>(load) + 1; })) << "load " << load;
        EXPECT_THAT(texts.back(), HasSubstr("<P>Load " + std::to_string(load) + "</P>"));
        EXPECT_TRUE(clicks.back());
    }

    bool read = false;
    {
        OperationGate::Hold hold(gate);
        gate.deliver([&] { read = browser.documentText().find("Load 2") != std::string::npos; });
    }
    EXPECT_TRUE(runUntil([&] { return read; }));
}

// --- navigation ------------------------------------------------------------------------

TEST_F(WebBrowserTest, NavigationFollowsTheHistoryAndRefusesWhatCannotBeDone)
{
    EXPECT_THROW(browser.goBack(), BrowserError);
    EXPECT_THROW(browser.goForward(), BrowserError);

    browser.navigate("");
    browser.navigate("   ");
    EXPECT_FALSE(browser.isBusy());
    runFor(300ms);
    EXPECT_FALSE(browser.isBusy());
    EXPECT_THAT(pages.completed(), IsEmpty());
    EXPECT_THROW(browser.documentUrl(), BrowserError);

    const std::string first = fileUrl(writeFile("first.html", "<p>First</p>"));
    const std::string second = fileUrl(writeFile("second.html", "<p>Second</p>"));
    open("  " + first + "  ");
    EXPECT_EQ(browser.documentUrl(), first);
    open(second);
    EXPECT_EQ(browser.documentUrl(), second);
    EXPECT_FALSE(browser.isBusy());
    EXPECT_THROW(browser.goForward(), BrowserError);

    ASSERT_TRUE(pages.load([&] { browser.goBack(); }));
    EXPECT_EQ(browser.documentUrl(), first);
    EXPECT_THAT(browser.documentText(), HasSubstr("<P>First</P>"));

    ASSERT_TRUE(pages.load([&] { browser.goForward(); }));
    EXPECT_EQ(browser.documentUrl(), second);
}

TEST_F(WebBrowserTest, StopEndsALoadThatHangsWithoutACompletion)
{
    // A server on this machine that takes the request and never answers.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    int requests = 0;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (server.nextPendingConnection() != nullptr)
            ++requests; // the socket belongs to the server and closes with it
    });

    show("<p>Before</p>");
    pages.clear();
    browser.navigate("http://127.0.0.1:" + std::to_string(server.serverPort()) + "/inbox");
    ASSERT_TRUE(runUntil([&] { return requests > 0 && browser.isBusy(); }));
    // The page that was there stays readable while the next one loads.
    EXPECT_EQ(browser.documentUrl(), "about:blank");

    browser.stop();
    ASSERT_TRUE(runUntil([&] { return !browser.isBusy(); }));
    runFor(200ms);
    EXPECT_THAT(pages.completed(), IsEmpty());
    EXPECT_EQ(browser.documentText(), "<HEAD></HEAD><BODY><P>Before</P></BODY>\r\n");
}

TEST_F(WebBrowserTest, APageThatNeverAnswersIsAnErrorAfterTheBound)
{
    // The button's handler keeps the page's thread busy for ever, so the click never returns
    // and nothing after it can be answered.
    show(R"(<button id="hang" onclick="for (;;) {}">Hang</button>)");
    browser.setAnswerBound(500ms);
    try {
        browser.clickElementById("hang");
        ADD_FAILURE() << "a click that cannot end returned";
    } catch (const BrowserError& error) {
        EXPECT_STREQ(error.what(), "The browser did not answer in time");
    }
    EXPECT_THROW(browser.documentText(), BrowserError);
    // The gate is free again: a completion would not be held back for ever.
    EXPECT_FALSE(gate.isHeld());
}

} // namespace
} // namespace quellix::browser
