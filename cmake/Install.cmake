# Where an installed Veltrane lives. The program reads newpak1.pak from its own folder, so the
# executables and the package share a folder of their own and bin/ holds links to them. Windows
# has no such links: there everything stays in bin/.
include(GNUInstallDirs)

if(WIN32)
    set(VELTRANE_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_BINDIR})
else()
    set(VELTRANE_INSTALL_PROGRAMDIR ${CMAKE_INSTALL_LIBEXECDIR}/veltrane
        CACHE STRING "Folder under the prefix that holds the executables and newpak1.pak")
endif()

# An installed program carries no symbols unless asked: `cmake --install` strips as `--strip`
# would. Building RelWithDebInfo or Debug keeps them in the build tree for debugging.
option(VELTRANE_INSTALL_STRIP "Strip the executables when installing" ON)
if(VELTRANE_INSTALL_STRIP)
    install(CODE "if(NOT DEFINED CMAKE_INSTALL_DO_STRIP)\n  set(CMAKE_INSTALL_DO_STRIP 1)\nendif()")
endif()
