# "cpack -G DEB" in the build folder makes a Debian package of what "cmake --install" installs.
set(CPACK_PACKAGE_NAME twinsift)
set(CPACK_PACKAGE_VENDOR Corvane)
set(CPACK_PACKAGE_CONTACT "Corvane <offers@corvane.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Duplicate file finder")
set(CPACK_PACKAGE_DESCRIPTION
  "Twinsift searches folders for files with identical contents and deletes, moves or links \
the extra copies. It comes as a desktop program and as twinsift-cli for the command line, \
and twinsift-dask searches the folders of several hosts on a Dask cluster.")
set(CPACK_PACKAGE_HOMEPAGE_URL ${TWINSIFT_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps (from dpkg-dev) names the libraries the programs need.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the SVG icons and the picture formats
# of the preview beyond Qt's own.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-image-formats-plugins")
# twinsift-dask, the search over several hosts, runs on Dask distributed.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "python3-distributed")
# Installed under /usr; Help also looks for the manual relative to the program, so the package
# finds it whatever prefix the build was configured with.
include(CPack)
