#pragma once

#include "browser/browser_host.h"

#include <string>
#include <string_view>

namespace quellix::test {

// A browser with an empty page that is never busy: clicks find nothing and the navigation
// does nothing. A test's page overrides what it plays.
class BrowserHostStub : public browser::BrowserHost {
public:
    std::string documentText() override { return {}; }
    std::string documentUrl() override { return {}; }
    bool clickElementById(std::string_view) override { return false; }
    bool isBusy() const override { return false; }
    void navigate(std::string_view) override {}
    void loadDocumentFromFile(const std::string&) override {}
    void goBack() override {}
    void goForward() override {}
    void stop() override {}
};

} // namespace quellix::test
