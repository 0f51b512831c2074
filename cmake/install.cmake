# What `cmake --install` (and `make install PREFIX=...`) puts where:
#   bin/                 the programs and the tools
#   lib/kestle2/         libvktbase.so and libgamesrvr.so, found by the programs' run path
#   share/kestle2/       the show's forged data, where an installed program looks when it finds none elsewhere
#   share/applications/  the desktop entry; share/icons/hicolor/32x32/apps/ its icon
#   share/man/man1/      the manual pages
#   share/metainfo/      the AppStream entry (packaging/), which software centres show
set(KESTLE_PRIVATE_LIBS "lib/kestle2")
set(KESTLE_FORGED_DATA "${CMAKE_BINARY_DIR}/data" CACHE PATH
    "The forged show data to install; forged by the installation when it is not there")

install(TARGETS dkestle fskestle kestle-lib kestle-record kestle-forge RUNTIME DESTINATION bin)
install(TARGETS vktbase gamesrvr LIBRARY DESTINATION "${KESTLE_PRIVATE_LIBS}")

install(CODE "
  if(NOT EXISTS \"${KESTLE_FORGED_DATA}/SYSTEM.VFN\")
    message(STATUS \"Forging the show's data into ${KESTLE_FORGED_DATA}\")
    execute_process(COMMAND \"$<TARGET_FILE:kestle-forge>\" \"${KESTLE_FORGED_DATA}\" OUTPUT_QUIET
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
  # The chapter lists that seeking needs, made by playing each program's whole show unseen.
  foreach(program windowed fullscreen)
    if(NOT EXISTS \"${KESTLE_FORGED_DATA}/chapters-\${program}.csv\")
      set(fullscreen_option)
      if(program STREQUAL fullscreen)
        set(fullscreen_option --fullscreen)
      endif()
      message(STATUS \"Making the \${program} program's chapter list in ${KESTLE_FORGED_DATA}\")
      execute_process(COMMAND \"$<TARGET_FILE:kestle-record>\" \"${KESTLE_FORGED_DATA}\" --chapters \${fullscreen_option}
                              --data \"${KESTLE_FORGED_DATA}\" OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endforeach()")
install(DIRECTORY "${KESTLE_FORGED_DATA}/" DESTINATION share/kestle2
        PATTERN "preview" EXCLUDE PATTERN "resources" EXCLUDE)
install(FILES "${KESTLE_FORGED_DATA}/resources/icon.png" DESTINATION share/icons/hicolor/32x32/apps
        RENAME kestle2.png)

# The desktop entry starts the installed program by its full path, whatever prefix it is installed under;
# it is written straight into the prefix, so that installations into two prefixes at once never mix.
install(CODE "
  set(KESTLE_BIN \"\${CMAKE_INSTALL_PREFIX}/bin\")
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/kestle2.desktop\")
  message(STATUS \"Installing: \${entry}\")
  configure_file(\"${PROJECT_SOURCE_DIR}/packaging/kestle2.desktop.in\" \"\${entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${entry}\")")

file(GLOB manual_pages "${PROJECT_SOURCE_DIR}/docs/man/*.1")
install(FILES ${manual_pages} DESTINATION share/man/man1)

set(KESTLE_HOME_URL "https://kestle2.example.org" CACHE STRING
    "The project's web address, named by the AppStream entry; its screenshots/ holds docs/screenshots")
configure_file("${PROJECT_SOURCE_DIR}/packaging/org.kestle2.Kestle2.metainfo.xml.in"
               "${CMAKE_BINARY_DIR}/org.kestle2.Kestle2.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/org.kestle2.Kestle2.metainfo.xml" DESTINATION share/metainfo)
