# The Debian package made by `cpack -G DEB` in the build: what
# `cmake --install` installs, under /usr, with the dependencies that
# dpkg-shlibdeps finds for the shared libraries the programs link.
set(QUENDLE_PACKAGE_CONTACT "Quendle developers <quendle@example.org>"
  CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quendle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QUENDLE_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "name-and-address card file for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "Quendle keeps names, addresses, telephone numbers and a note on cards in
card files of fixed-length records. quendle is the full-screen card manager on
an 80 x 25 colour text screen: browse, add, modify, delete, find, print and dial
cards. Six utilities work on the same card files: divarn splits, trunsel packs,
lorvent writes a text report, sandrick delimited ASCII, pindrel prints
rotary-index cards and obbelin mailing labels.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF printer draws with a font that fontconfig finds at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# Debug information stays in the build; the package carries the programs only.
set(CPACK_STRIP_FILES ON)
include(CPack)
