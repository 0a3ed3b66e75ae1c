# The window's settings: the seven values and their bytes, and the registry backend. No Qt, so that
# they build and run where Qt is not (the registry backend under Wine).
add_library(veltrane_settings STATIC
    ${CMAKE_CURRENT_LIST_DIR}/WindowSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WindowSettings.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsStore.h
)
if(WIN32)
    target_sources(veltrane_settings PRIVATE ${CMAKE_CURRENT_LIST_DIR}/SettingsRegistry.cpp)
    target_link_libraries(veltrane_settings PRIVATE advapi32)
endif()
target_include_directories(veltrane_settings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_include_directories(veltrane_settings PRIVATE ${PROJECT_SOURCE_DIR}/support)
set_target_properties(veltrane_settings PROPERTIES AUTOMOC OFF AUTORCC OFF)

# The main window (Unit1): the form by job (frame, start-up and opening, the table, settings, the
# row actions that open viewers and take rows out as files), its catalogue model, status bar, pictures, INI settings backend
# and message boxes.
add_library(veltrane_main STATIC
    ${CMAKE_CURRENT_LIST_DIR}/Unit1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unit1.h
    ${CMAKE_CURRENT_LIST_DIR}/Unit1Frame.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unit1Catalogue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unit1Settings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unit1Viewer.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unit1Extract.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Unit1Extract.h
    ${CMAKE_CURRENT_LIST_DIR}/ExtractDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExtractDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/CatalogueModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameStyle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FrameStyle.h
    ${CMAKE_CURRENT_LIST_DIR}/CatalogueModel.h
    ${CMAKE_CURRENT_LIST_DIR}/CatalogueView.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CatalogueView.h
    ${CMAKE_CURRENT_LIST_DIR}/StatusBar.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StatusBar.h
    ${CMAKE_CURRENT_LIST_DIR}/ImageList16.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImageList16.h
    ${CMAKE_CURRENT_LIST_DIR}/GuiImages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GuiImages.h
    ${CMAKE_CURRENT_LIST_DIR}/OpenDialog.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OpenDialog.h
    ${CMAKE_CURRENT_LIST_DIR}/MemberChooser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MemberChooser.h
    ${CMAKE_CURRENT_LIST_DIR}/Messages.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Messages.h
    ${CMAKE_CURRENT_LIST_DIR}/GuiReportSink.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GuiReportSink.h
    ${CMAKE_CURRENT_LIST_DIR}/SettingsIni.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SettingsIni.h
)
target_include_directories(veltrane_main PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(veltrane_main
    PUBLIC Qt6::Widgets veltrane_settings veltrane_rows veltrane_media veltrane_package veltrane_support
    PRIVATE veltrane_uitext veltrane_package_pictures veltrane_props veltrane_viewer veltrane_extract)
