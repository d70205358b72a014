# SPDX-License-Identifier: GPL-3.0-or-later
# Every library the build takes from the system, found once here for all folders
# (scripts/install-deps installs them on Debian).

# The engine: IMAP over libetpan, certificates checked with GnuTLS, the sign-in's requests over
# libcurl; the data files (layouts, providers) and the token answers are JSON (header-only),
# the domains' autoconfiguration documents XML.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBETPAN REQUIRED IMPORTED_TARGET libetpan)
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
find_package(nlohmann_json 3 REQUIRED)
find_package(EXPAT REQUIRED)

if(NOT QUELLIX_ENGINE_ONLY)
  # The window program and the browser host are built on Qt; the engine itself uses none.
  # LinguistTools makes the translation catalogues. The tests also drive widgets (Test), read
  # the scalable icon (Svg) and the windows the program shows on a display of its own (X11).
  set(qt_components Core Gui Widgets Network WebEngineWidgets Charts LinguistTools)
  if(QUELLIX_BUILD_TESTS)
    list(APPEND qt_components Test Svg)
  endif()
  # The start-up bench watches a display of its own too.
  if(QUELLIX_BUILD_TESTS OR QUELLIX_BUILD_BENCH)
    find_package(X11 REQUIRED)
  endif()
  find_package(Qt6 6.4 REQUIRED COMPONENTS ${qt_components})
  # The accounts' passwords and tokens are kept in the desktop's secret service.
  find_package(Qt6Keychain REQUIRED)
endif()

if(QUELLIX_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

if(QUELLIX_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
