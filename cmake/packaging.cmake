# What `cmake --install` puts beside the two programs, and the Debian package `cpack -G DEB`
# makes of it.
include(GNUInstallDirs)

foreach(page parentage parentage-tools)
  configure_file(${PROJECT_SOURCE_DIR}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/CITATION.cff
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README links the guides by their paths beside it, and the guide shows the chart.
file(GLOB guides CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/*.md ${PROJECT_SOURCE_DIR}/docs/*.svg
     ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${guides} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)

set(CPACK_PACKAGE_NAME parentage)
set(CPACK_PACKAGE_VENDOR "the parentage developers")
set(CPACK_PACKAGE_CONTACT "the parentage developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "assigns parents to offspring from microsatellite genotypes")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "parentage lists the candidate parents of every offspring within an allele tolerance\n"
       "and keeps every compatible mother-father-offspring trio; parentage-tools checks and\n"
       "converts its input tables and turns its reports into tables.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The C and C++ runtime libraries the programs link, with their versions found by
# dpkg-shlibdeps (Debian dpkg-dev); without it, the same libraries without versions.
find_program(PARENTAGE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PARENTAGE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()
include(CPack)
