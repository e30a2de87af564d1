# Window tests: Qt Test under the offscreen platform, and the desktop entry checked where the validator is installed.
add_executable(window_tests ${CMAKE_CURRENT_SOURCE_DIR}/window/MainFormTest.cpp)
set_target_properties(window_tests PROPERTIES AUTOMOC ON)
target_link_libraries(window_tests PRIVATE vornalis_window Qt6::Test)
add_test(NAME window_tests COMMAND window_tests)
set_tests_properties(window_tests PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    add_test(NAME desktop_entry_valid
             COMMAND ${DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/resources/${VORNALIS_APP_ID}.desktop)
endif()
