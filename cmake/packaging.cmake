# What `cmake --install` puts beside the two programs, and the Debian package `cpack -G DEB`
# makes of it: man pages and the changelog compressed with gzip -9n (no name, no time, so the
# bytes do not depend on when they were built), a machine-readable copyright file, stripped
# binaries; lintian finds no error or warning in it.
include(GNUInstallDirs)

# The package's contact: set it to the person or list that answers for a release.
set(PARENTAGE_MAINTAINER "The parentage developers <maintainers@users.noreply.c-seed-3d6b37c0.example>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")

find_program(PARENTAGE_GZIP gzip REQUIRED)
set(compressed)
foreach(page parentage parentage-tools)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  list(APPEND compressed man/${page}.1)
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
list(APPEND compressed doc/changelog)
set(gzipped)
foreach(file ${compressed})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
                     COMMAND ${PARENTAGE_GZIP} -9nc ${CMAKE_BINARY_DIR}/${file} > ${CMAKE_BINARY_DIR}/${file}.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/${file} VERBATIM)
  list(APPEND gzipped ${CMAKE_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS ${gzipped})
install(FILES ${CMAKE_BINARY_DIR}/man/parentage.1.gz ${CMAKE_BINARY_DIR}/man/parentage-tools.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Debian's machine-readable copyright format, the licence text from LICENSE: MIT is "Expat" there.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^MIT License\n\nCopyright [(]c[)] [^\n]*\n\n" "" licence "${licence}")
string(REGEX REPLACE "\n$" "" licence "${licence}")
string(REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REPLACE "\n" "\n " licence "${licence}")
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: parentage\n"
     "Upstream-Contact: ${PARENTAGE_MAINTAINER}\n\n"
     "Files: *\n"
     "Copyright: 2026 the parentage developers\n"
     "License: Expat\n ${licence}\n")
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CITATION.cff
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links the guides by their paths beside it, and the guide shows the chart.
file(GLOB guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.svg
     ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${guides} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_PACKAGE_NAME parentage)
set(CPACK_PACKAGE_VENDOR "the parentage developers")
set(CPACK_PACKAGE_CONTACT "${PARENTAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PARENTAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "assigns parents to offspring from microsatellite genotypes")
# Lines of at most 80 characters, as Debian's control file wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "parentage lists the candidate parents of every offspring within an allele\n"
       "tolerance and keeps every compatible mother-father-offspring trio.\n"
       "parentage-tools checks and converts its input tables, picks the likeliest\n"
       "trio of every offspring, and turns the results into tables and a report.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_STRIP_FILES ON)
# The C and C++ runtime libraries the programs link, with their versions found by
# dpkg-shlibdeps (Debian dpkg-dev); without it, the same libraries without versions.
find_program(PARENTAGE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PARENTAGE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
