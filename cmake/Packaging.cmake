# SPDX-License-Identifier: MIT
# The packages made from the install rules: a Debian package on Linux, a zip
# on Windows. The target `package` (or `cpack` in the build folder) makes the
# one of its system.
set(CPACK_PACKAGE_NAME vellmark-procmgr)
set(CPACK_PACKAGE_VENDOR "Vellmark developers")
set(CPACK_PACKAGE_CONTACT "Vellmark developers <vellmark@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "process manager that ends programs gracefully")
set(CPACK_PACKAGE_DESCRIPTION
    "Vellmark Process Manager lists the running processes with their memory\n"
    "use, live, and ends one of them gracefully: it asks the program's windows\n"
    "to close first, waits a bounded time, then offers to end it at once.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The licence, once the source tree has one: in the zip beside the program,
# in the Debian package as its copyright file.
set(licence ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
    if(EXISTS ${licence})
        install(FILES ${licence} DESTINATION .)
    endif()
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
    if(EXISTS ${licence})
        install(FILES ${licence} DESTINATION ${doc_dir} RENAME copyright)
    endif()
    set(VERSION ${PROJECT_VERSION})
    set(MAINTAINER ${CPACK_PACKAGE_CONTACT})
    configure_file(app/linux/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
    vellmark_gzip(${CMAKE_BINARY_DIR}/doc/changelog changelog)
    add_custom_target(vellmark-changelog ALL DEPENDS ${changelog})
    install(FILES ${changelog} DESTINATION ${doc_dir})

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION utils)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # The libraries the program links come from dpkg-shlibdeps; Qt loads its
    # X11 and Wayland platform plugins at run time, where the dynamic linker
    # does not see them: a Wayland desktop without XWayland needs the
    # latter. Fonts come with fontconfig, which Qt's libraries depend on.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
    # Themed mouse pointers: Qt's X11 platform loads libXcursor when it is
    # there, and starts without it.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libxcursor1)
endif()
include(CPack)
