# The main window (Unit1): the form, its catalogue model, status bar, settings and message boxes.
add_library(veltrane_main STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unit1.h
    ${CMAKE_CURRENT_LIST_DIR}/CatalogueModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CatalogueModel.h
    ${CMAKE_CURRENT_LIST_DIR}/StatusBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageList16.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageList16.h
    ${CMAKE_CURRENT_LIST_DIR}/OpenDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OpenDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Messages.h
    ${CMAKE_CURRENT_LIST_DIR}/GuiReportSink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GuiReportSink.h
    ${CMAKE_CURRENT_LIST_DIR}/Settings.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsIni.cpp
)
if(WIN32)
    target_sources(veltrane_main PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SettingsRegistry.cpp)
    target_link_libraries(veltrane_main PRIVATE advapi32)
endif()
target_include_directories(veltrane_main PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(veltrane_main
    PUBLIC Qt6::Widgets veltrane_rows veltrane_media veltrane_support
    PRIVATE veltrane_package veltrane_package_pictures veltrane_props)
