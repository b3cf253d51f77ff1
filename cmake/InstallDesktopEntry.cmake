# Runs at install time (from share/CMakeLists.txt): writes the desktop entry with the full
# path of the installed program and installs it. CMAKE_INSTALL_PREFIX is the prefix being
# installed to; DESTDIR is honoured by file(INSTALL).
set(exec "${CMAKE_INSTALL_PREFIX}/${ZERAZ_INSTALL_BINDIR}/zeraz")
if(NOT exec MATCHES "^[-A-Za-z0-9/._+~]+$")
    if(exec MATCHES "[\"`$\\\\]")
        # Such a path cannot be named on an Exec line safely: rely on PATH instead.
        message(WARNING "zeraz: the desktop entry runs \"zeraz\" from PATH (unusual characters in ${exec})")
        set(exec "zeraz")
    else()
        set(exec "\"${exec}\"")
    endif()
endif()
set(ZERAZ_EXEC "${exec}")
configure_file("${ZERAZ_DESKTOP_TEMPLATE}" "${ZERAZ_DESKTOP_STAGING}/${ZERAZ_BUNDLE_IDENTIFIER}.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${ZERAZ_INSTALL_DATADIR}/applications" TYPE FILE
     FILES "${ZERAZ_DESKTOP_STAGING}/${ZERAZ_BUNDLE_IDENTIFIER}.desktop")
