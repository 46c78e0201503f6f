# Installs the manual page with the paths of the installation it is part of:
# the program's directory (the cron line of EXAMPLES gives the program's
# full path, since cron's PATH has no /usr/local/bin) and the documentation's
# (the sample configuration, the README). The page's source names those of
# the Debian package, /usr, in two strings at its top (.ds bindir, .ds
# docdir); here they are set to the prefix the installation has when it
# runs, so that `cmake --install build --prefix ~/.local` gets its own.
# A package's build (dh_auto_install) installs with DESTDIR, under the
# package's own prefix: the page names that.
# Run by `cmake --install` (install(CODE)), with KORVIDEN_PAGE (the source),
# KORVIDEN_PAGE_COPIES (a directory in the build for the page as written,
# before it is installed), and the install directories KORVIDEN_BINDIR,
# KORVIDEN_DOCDIR, KORVIDEN_MANDIR, relative to the prefix.
# Each installation writes a copy of its own, removed once installed: two
# installations at once, into different prefixes, must not take each
# other's page.
string(REGEX REPLACE "/+$" "" prefix "${CMAKE_INSTALL_PREFIX}")
file(READ "${KORVIDEN_PAGE}" page)
string(REGEX REPLACE "\n\\.ds bindir [^\n]*" "\n.ds bindir ${prefix}/${KORVIDEN_BINDIR}" page "${page}")
string(REGEX REPLACE "\n\\.ds docdir [^\n]*" "\n.ds docdir ${prefix}/${KORVIDEN_DOCDIR}" page "${page}")
string(RANDOM LENGTH 16 name)
set(copy "${KORVIDEN_PAGE_COPIES}/korviden.1.${name}")
file(WRITE "${copy}" "${page}")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${KORVIDEN_MANDIR}/man1" TYPE FILE
     FILES "${copy}" RENAME korviden.1)
file(REMOVE "${copy}")
