# Installs the build tree into a scratch prefix and checks what arrives: both programs, both man
# pages (rendered by man when it is there, showing the version, the date and the environment),
# the documentation, and the one version in CITATION.cff. Run by ctest as install-layout.
set(prefix ${BUILD}/install-layout)
file(REMOVE_RECURSE ${prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(file bin/parentage bin/parentage-tools share/man/man1/parentage.1.gz
             share/man/man1/parentage-tools.1.gz share/doc/parentage/README.md
             share/doc/parentage/copyright share/doc/parentage/changelog.gz
             share/doc/parentage/CITATION.cff
             share/doc/parentage/docs/guide.md share/doc/parentage/docs/model.md
             share/doc/parentage/docs/formats.md share/doc/parentage/docs/sweep-example.svg)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND ${prefix}/bin/parentage-tools --version OUTPUT_VARIABLE shown)
if(NOT shown STREQUAL "parentage-tools ${VERSION}\n")
  message(FATAL_ERROR "parentage-tools --version says '${shown}', not ${VERSION}")
endif()
find_program(MAN man)
if(MAN)
  foreach(page parentage parentage-tools)
    execute_process(COMMAND ${MAN} -l ${prefix}/share/man/man1/${page}.1.gz
                    RESULT_VARIABLE status OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "" OR NOT text MATCHES "parentage ${VERSION}"
       OR NOT text MATCHES "${DATE}" OR NOT text MATCHES "PARENTAGE_THREADS")
      message(FATAL_ERROR "man -l ${page}.1: status ${status}, ${warnings}")
    endif()
  endforeach()
endif()
file(STRINGS ${SOURCE}/CITATION.cff cited REGEX "^version:")
if(NOT cited STREQUAL "version: ${VERSION}")
  message(FATAL_ERROR "CITATION.cff says '${cited}', CMakeLists.txt ${VERSION}")
endif()
file(REMOVE_RECURSE ${prefix})
