# The main window program: the window in an object library that the program and
# the window tests both link, the program's entry, and its desktop integration.
set(VORNALIS_APP_ID io.github.vornalis.Vornalis)

add_library(vornalis_window OBJECT
    ${PROJECT_SOURCE_DIR}/MainForm.cpp
    ${PROJECT_SOURCE_DIR}/MainForm.h
    ${PROJECT_SOURCE_DIR}/MainForm.ui
    ${PROJECT_SOURCE_DIR}/resources/vornalis.qrc)
set_target_properties(vornalis_window PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
target_include_directories(vornalis_window PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
target_compile_definitions(vornalis_window PRIVATE VORNALIS_VERSION="${PROJECT_VERSION}")
target_link_libraries(vornalis_window PUBLIC vornalis_engine Qt6::Widgets Threads::Threads)

add_executable(Vornalis ${PROJECT_SOURCE_DIR}/Vornalis.cpp)
target_compile_definitions(Vornalis PRIVATE VORNALIS_APP_ID="${VORNALIS_APP_ID}")
target_link_libraries(Vornalis PRIVATE vornalis_window)

# ---- Install rules ----
install(TARGETS Vornalis RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/${VORNALIS_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN ITEMS 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/icon-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${VORNALIS_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/icon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${VORNALIS_APP_ID}.svg)
