# The Debian package: `cpack -G DEB` in a build folder makes veltrane_VERSION_ARCH.deb from what
# `cmake --install` puts under /usr. scripts/package.sh builds it from a Release build and checks it.
if(WIN32)
    return()
endif()

set(VELTRANE_PACKAGE_MAINTAINER "Orlambe <veltrane@orlambe.org>"
    CACHE STRING "Maintainer of the Debian package: name and address")

# The documents every Debian package carries. The changelog takes the time of configuring, or
# SOURCE_DATE_EPOCH where a reproducible build sets it.
string(TIMESTAMP VELTRANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(_doc ${CMAKE_CURRENT_BINARY_DIR}/doc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${_doc}/changelog @ONLY)
if(VELTRANE_GZIP)
    add_custom_command(OUTPUT ${_doc}/changelog.gz
        COMMAND ${VELTRANE_GZIP} -9 -n -c ${_doc}/changelog > ${_doc}/changelog.gz
        DEPENDS ${_doc}/changelog
        COMMENT "Compressing the changelog")
    add_custom_target(veltrane_changelog ALL DEPENDS ${_doc}/changelog.gz)
    install(FILES ${_doc}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrane)
endif()
install(FILES ${CMAKE_CURRENT_LIST_DIR}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrane)

set(CPACK_PACKAGE_NAME veltrane)
set(CPACK_PACKAGE_VENDOR Orlambe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read-only browser for ZX Spectrum disk and tape images")
# The extended description as it shows in the package: lines of at most 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "\
Veltrane opens one ZX Spectrum disk or tape image at a time, reads its
catalogue and shows it as a sortable table: one row per disk file or tape
block, with its name, type, start, length and size. For every disk file it
names the kind of file from the catalogue alone. It reads TR-DOS disks in the
TRD and FDI layouts and in TeleDisk, IMD and CPC DSK containers, +3 disks,
SCL archives, Hobeta files, and tapes in the TAP, SPC and TZX layouts,
shows what a file holds (a BASIC listing, a screen, a font, a text or a hex
dump) and never writes to an image.

The veltrane-ls command lists the same catalogue as text or JSON, prints the
same views of one file, and checks tape checksums, without a display; it walks
whole collections, zipped images too, with every core. The
veltrane-thumbnailer command lets file managers show an image's loading
screen as its icon.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELTRANE_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION otherosfs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The BASIC view shows the user-defined graphics as circled letters, which few fonts draw.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-symbola)
set(CPACK_GENERATOR DEB)
include(CPack)
