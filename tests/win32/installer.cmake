# The Windows setup program and the portable zip, checked under Wine in a prefix of their own.
if(TARGET windows-dist)
    add_test(NAME win32_installer
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/check_installer.sh
                $<TARGET_FILE:lumen-memory-game> ${LUMEN_SETUP} ${LUMEN_ZIP}
                ${CMAKE_CURRENT_BINARY_DIR}/installer)
    set_tests_properties(win32_installer PROPERTIES TIMEOUT 420 LABELS "win32;packaging")
endif()
