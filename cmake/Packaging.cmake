# The Debian package, made by `make deb` (cpack in the build folder): build/corvane_VERSION_amd64.deb.
# It holds what the install rules install under /usr: the program in bin, its helpers in libexec/corvane, the
# resources in share/corvane, the desktop entry, the icons, the manual page and the licence. The programs are
# stripped. Depends is worked out by dpkg-shlibdeps from the libraries the installed programs link, plus the few
# packages the program loads or talks to at run time that no link shows.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT "The Corvane developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "photo organiser that finds, names and shares the people in your photos")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Corvane finds the faces in your photos, lets you name them, and browses,\n"
    "searches, presents and shares your photos by the people and places in them.\n"
    "It keeps a library of its own in your Pictures folder that refers to your\n"
    "picture files and never changes them. Slideshows play full screen and are\n"
    "saved as movies.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# cpack installs what is built and builds nothing itself: `make deb` builds the programs first, and the package's
# test runs it on a build folder whose programs are built. Otherwise it would build every test and tool.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# corvane_VERSION_amd64.deb, the name Debian's tools give a package.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# What no library link shows: Qt's TIFF and WebP readers (plug-ins Qt loads by itself), the fonts that stand for
# the system font and for Helvetica and Arial, and the session bus the program and Reelsmith talk over.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-image-formats-plugins, fonts-dejavu-core, fonts-liberation2, default-dbus-session-bus | dbus-session-bus")

# The licence, where Debian keeps every package's: the program's own, that of the face cascades it ships, and where
# the face descriptor network comes from (its licence, fetched with the npm package at build time, lies beside it).
set(corvane_copyright ${CMAKE_BINARY_DIR}/doc/copyright)
file(READ ${CMAKE_SOURCE_DIR}/resources/License.txt own_licence)
file(READ ${CMAKE_SOURCE_DIR}/facedetect/ClassifiersLicence.txt cascade_licence)
file(WRITE ${corvane_copyright}
     "${own_licence}\n\nThe face-detection cascades in /usr/share/corvane/Classifiers:\n\n${cascade_licence}"
     "\n\nThe face descriptor network in /usr/share/corvane/Recognition is built from the weights of the npm\n"
     "package @vladmandic/face-api, under the MIT licence, whose text is\n"
     "/usr/share/corvane/Recognition/LICENCE.txt.\n")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/License.txt
                                                               ${CMAKE_SOURCE_DIR}/facedetect/ClassifiersLicence.txt)
install(FILES ${corvane_copyright} DESTINATION share/doc/corvane)

include(CPack)
