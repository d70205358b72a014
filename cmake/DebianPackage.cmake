# SPDX-License-Identifier: GPL-3.0-or-later
# `cpack -G DEB` in the build folder: a Debian package of the installed tree under /usr.

set(CPACK_PACKAGE_NAME quellix)
set(CPACK_PACKAGE_VENDOR "The Quellix developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remove spam from your webmail inbox")
set(CPACK_PACKAGE_DESCRIPTION
  "Quellix removes spam from a webmail inbox by driving the mail site's own pages in a browser "
  "inside its window. It judges every message of the inbox page against four rule lists that "
  "you keep, ticks the spam and presses the page's delete button, on demand or every few "
  "minutes. It works with Roundcube, with any webmail that a layout file of CSS selectors "
  "describes, and with webmail pages that follow the classic inbox layout, and comes with "
  "a small demo mailbox to try it on.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QUELLIX_HOMEPAGE})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The debugging symbols stay in the build.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Quellix developers <maintainers@quellix.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the programs' own links (dpkg-shlibdeps); the window also needs Qt's
# platform plugins, which no program links, and QtKeychain reaches the desktop's secret
# service through libsecret, which it loads only when it runs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libsecret-1-0")

include(CPack)
