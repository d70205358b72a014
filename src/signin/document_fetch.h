// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace quellix::signin {

// The body of a document the server at `url` answers 200 with, over HTTPS checked against the
// system's authorities (or plain HTTP to this computer), within 15 s and the size of an
// autoconfiguration document; none for any other answer, or when it cannot be fetched. The
// DocumentFetch the account guess asks the domains' documents through.
std::optional<std::string> fetchDocument(const std::string& url);

} // namespace quellix::signin
