# The Windows setup program and the portable zip, checked under Wine in a prefix of their own.
if(TARGET windows-dist)
    add_test(NAME win32_installer
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_installer.sh
                $<TARGET_FILE:lumen-memory-game> ${LUMEN_SETUP} ${LUMEN_ZIP}
                ${CMAKE_CURRENT_BINARY_DIR}/installer)
    set_tests_properties(win32_installer PROPERTIES TIMEOUT 420 LABELS "win32;packaging")
endif()

# The same sources give the same program, zip and setup program, byte for byte.
if(TARGET windows-dist)
    add_test(NAME win32_reproducible
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_reproducible.sh ${PROJECT_SOURCE_DIR}
                ${CMAKE_TOOLCHAIN_FILE} ${CMAKE_CURRENT_BINARY_DIR}/second-build
                $<TARGET_FILE:lumen-memory-game> ${LUMEN_ZIP} ${LUMEN_SETUP})
    set_tests_properties(win32_reproducible PROPERTIES TIMEOUT 600 LABELS "win32;packaging")
endif()
