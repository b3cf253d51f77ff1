# `make deb`: a Debian package of the installed files, for /usr. Library dependencies are
# read from the programs by dpkg-shlibdeps; what the programs load at run time without
# linking it (the SQLite driver of Qt) is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zeraz)
set(CPACK_PACKAGE_VENDOR "The zeraz developers")
set(CPACK_PACKAGE_CONTACT "${ZERAZ_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "clipboard history in the system tray")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "zeraz records every text you copy and shows the history in a popup at the pointer (Alt+V).\n"
    "Entries can be kept as snippets, protected behind a PIN and synced with your own CouchDB\n"
    "database. A command line lists, searches, adds and copies entries and pauses recording.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${ZERAZ_RATE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Install with DESTDIR and the real prefix, so that what is written at install time (the
# desktop entry's program path) names /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite")
# xdotool (X11) and wtype or ydotool (Wayland) send the paste keystroke of the paste script;
# Qt's Wayland platform lets zeraz run natively where the compositor offers data-control; a
# Secret Service keeps the PIN and the cloud password.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "xdotool, wtype | ydotool, qt6-wayland, gnome-keyring | kwalletmanager | keepassxc")
include(CPack)
