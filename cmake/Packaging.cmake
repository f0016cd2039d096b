# `cpack -G DEB` in a build folder: one Debian package with the three
# programs, the menu entry, the icon and the simulated board's FTP server
# script, installed under /usr whatever CMAKE_INSTALL_PREFIX says.
#
# The dependencies are written out rather than derived with dpkg-shlibdeps:
# the Qt plugins the programs load at run time (the platform plugins, the
# SQLite driver) and the external converter never show up as linked libraries.
set(CPACK_PACKAGE_NAME "tempesta")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Management tool for EAS encoder/decoder units")
set(CPACK_PACKAGE_DESCRIPTION
    "Keeps a list of installed encoder/decoder units, edits and stores their configurations, retrieves and programs them, downloads event logs, originates alerts and upgrades firmware. Includes tempesta-cli for scripts and tempesta-sim, a simulated unit.")
set(CPACK_PACKAGE_CONTACT "Tempesta maintainers <maintainers@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.36), libstdc++6 (>= 12), libqt6core6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6widgets6 (>= 6.4), libqt6network6 (>= 6.4), libqt6printsupport6 (>= 6.4), libqt6serialport6 (>= 6.4), qt6-qpa-plugins (>= 6.4), libcurl4 (>= 7.88), sox")
# Only tempesta-sim's simulated network board (--board-ftp) runs the FTP server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3, python3-pyftpdlib")

include(CPack)
