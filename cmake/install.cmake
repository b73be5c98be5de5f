# Install layout and packages: a Debian package of the usual build, a .tar.gz
# of the static build, a zip of the Windows build.
include(GNUInstallDirs)
if(WIN32)
  # A zip unpacked on Windows: the program, its manual as text, the README and
  # the licence side by side.
  find_program(GROFF groff)
  if(NOT GROFF)
    message(FATAL_ERROR "The Windows package needs groff to write the manual as text: install groff-base")
  endif()
  foreach(program qm2txt qm2asm)
    add_custom_command(OUTPUT ${program}.txt
      COMMAND ${GROFF} -man -Tascii -P-cbou ${PROJECT_SOURCE_DIR}/${program}.1 > ${program}.txt
      DEPENDS ${PROJECT_SOURCE_DIR}/${program}.1 VERBATIM)
  endforeach()
  add_custom_target(manual_text ALL DEPENDS qm2txt.txt qm2asm.txt)
  install(TARGETS qm2txt qm2asm RUNTIME DESTINATION .)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qm2txt.txt ${CMAKE_CURRENT_BINARY_DIR}/qm2asm.txt
          README.md LICENSE DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  # The manual page and the changelog compressed as Debian's policy asks
  # (gzip -9n: no name or time stamp, so that builds are reproducible); man
  # reads the compressed page everywhere.
  find_program(GZIP gzip REQUIRED)
  foreach(file qm2txt.1 qm2asm.1 cmake/changelog)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${name}.gz
      COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${file} > ${name}.gz
      DEPENDS ${PROJECT_SOURCE_DIR}/${file} VERBATIM)
  endforeach()
  add_custom_target(compressed_docs ALL DEPENDS qm2txt.1.gz qm2asm.1.gz changelog.gz)
  install(TARGETS qm2txt qm2asm RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qm2txt.1.gz ${CMAKE_CURRENT_BINARY_DIR}/qm2asm.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  # Debian's place and name for a package's licence.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(QM2TXT_STATIC)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR}-static)
  else()
    set(CPACK_GENERATOR DEB)
  endif()
endif()

set(CPACK_PACKAGE_NAME qm2txt)
set(CPACK_PACKAGE_VENDOR "qm2txt developers")
set(CPACK_PACKAGE_CONTACT "qm2txt developers <dev@qm2txt.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert qelmar2 tokenised Z80 sources to text")
set(CPACK_PACKAGE_DESCRIPTION
    "qm2txt reads a source file saved by the qelmar2 Z80 assembler in its\ntokenised form, from a file or a pipe, and writes it back as plain\nassembler text: labels, mnemonics, operands, numbers in their bases,\nstrings and comments.  qm2asm writes the same file as source for pasmo,\nz80asm or GNU as, naming every line that does not carry over for certain.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)
