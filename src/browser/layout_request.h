// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mailpage/site_layout.h"

#include <QJsonObject>

namespace quellix::browser {

// A site layout as the page script takes it in a request: every selector as a string of data,
// the gesture as "click" or "control-click".
QJsonObject layoutRequest(const mailpage::SiteLayout& layout);

} // namespace quellix::browser
