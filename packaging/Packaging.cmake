# What a Debian system expects beside the programs (the manual page, bash
# completion, the licence and the changelog), and the Debian package that
# `cpack -G DEB` makes in the build folder.

set(VORNALIS_PACKAGE_NAME vornalis)
set(VORNALIS_MAINTAINER "Vornalis developers <vornalis@users.noreply.github.com>")
set(VORNALIS_HOMEPAGE "https://github.com/vornalis/Vornalis")
set(VORNALIS_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VORNALIS_PACKAGE_NAME})
set(VORNALIS_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# Installed folders get the usual permissions whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# ---- Files compressed as Debian keeps them ----
# gzip -n leaves out the name and time stamp, so the same text always gives
# the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
function(vornalis_gzip source output)
    add_custom_command(OUTPUT ${output}
                       COMMAND ${GZIP_PROGRAM} -9 -n -c ${source} > ${output}
                       DEPENDS ${source}
                       VERBATIM)
endfunction()

file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
set(VORNALIS_MAN_PAGES vornalis-batch.1)
if(VORNALIS_BUILD_GUI)
    list(APPEND VORNALIS_MAN_PAGES Vornalis.1)
endif()
set(VORNALIS_MAN_PAGES_GZ)
foreach(page IN LISTS VORNALIS_MAN_PAGES)
    vornalis_gzip(${PROJECT_SOURCE_DIR}/packaging/${page} ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
    list(APPEND VORNALIS_MAN_PAGES_GZ ${PROJECT_BINARY_DIR}/packaging/${page}.gz)
endforeach()
set(VORNALIS_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
vornalis_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${VORNALIS_CHANGELOG_GZ})
add_custom_target(vornalis_packaging_files ALL DEPENDS ${VORNALIS_MAN_PAGES_GZ} ${VORNALIS_CHANGELOG_GZ})

# ---- Install rules ----
install(FILES ${VORNALIS_MAN_PAGES_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/vornalis-batch.bash
        DESTINATION ${VORNALIS_BASH_COMPLETION_DIR}
        RENAME vornalis-batch)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${VORNALIS_CHANGELOG_GZ}
        DESTINATION ${VORNALIS_DOC_DIR})

# ---- Debian package ----
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VORNALIS_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "The Vornalis developers")
set(CPACK_PACKAGE_CONTACT ${VORNALIS_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${VORNALIS_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${PROJECT_SOURCE_DIR}/packaging/description.txt)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The window's layout was measured with IPA Gothic: another Japanese face (the
# one apt would pick for an alternative) clips its labels.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The rest of Depends comes from the shared libraries the programs link, as dpkg-shlibdeps
# (Debian's dpkg-dev) finds them.
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
    message(WARNING "dpkg-shlibdeps (Debian package dpkg-dev) was not found: "
                    "a Debian package made now would declare no Depends")
endif()
include(CPack)
