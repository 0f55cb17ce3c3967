# What `cmake --install` puts in place: the program in a folder of its own with the files it
# reads beside itself (QCoreApplication::applicationDirPath), a link to it in bin, and what the
# desktop needs to open documents in it: the .desktop entry, the documents' MIME type for the
# shared MIME database and the icons. A second document opened from the desktop starts a second
# process, which hands the file to the running program (InstanceServer) and ends. Beside the
# program goes its notification helper, which an autostart entry starts at each login: for an
# install into the user's home the user's own autostart folder, for /usr and /usr/local the
# system's (/etc/xdg/autostart), for any other prefix the prefix's etc/xdg/autostart.
include(GNUInstallDirs)

set(TARNWICK_PROGRAM_DIR ${CMAKE_INSTALL_LIBEXECDIR}/tarnwick)
set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)

# The shared modules go beside the program, which finds them there wherever it is installed.
get_property(shared_modules GLOBAL PROPERTY TARNWICK_SHARED_MODULES)
set_target_properties(tarnwick tarnwick-notifier ${shared_modules} PROPERTIES
    INSTALL_RPATH "$ORIGIN")
install(TARGETS tarnwick tarnwick-notifier ${shared_modules}
    RUNTIME DESTINATION ${TARNWICK_PROGRAM_DIR}
    LIBRARY DESTINATION ${TARNWICK_PROGRAM_DIR})
install(FILES ${desktop}/tarnwick-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME tarnwick.xml)
install(FILES ${desktop}/tarnwick.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${desktop}/tarnwick.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/mimetypes
    RENAME application-x-tarnwick-document.svg)

# The entry names the program by its installed path, which only the install knows (a prefix
# given to `cmake --install` replaces the one configured); the caches are brought up to date
# unless the files go to a staging folder.
install(CODE "
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    set(TARNWICK_EXECUTABLE \"\${prefix}/${CMAKE_INSTALL_BINDIR}/tarnwick\")
    set(entry \"\${root}/${CMAKE_INSTALL_DATADIR}/applications/tarnwick.desktop\")
    message(STATUS \"Installing: \${entry}\")
    configure_file(\"${desktop}/tarnwick.desktop.in\" \"\${entry}\" @ONLY)
    set(link \"\${root}/${CMAKE_INSTALL_BINDIR}/tarnwick\")
    message(STATUS \"Installing: \${link}\")
    file(MAKE_DIRECTORY \"\${root}/${CMAKE_INSTALL_BINDIR}\")
    file(CREATE_LINK \"\${prefix}/${TARNWICK_PROGRAM_DIR}/tarnwick\" \"\${link}\" SYMBOLIC)

    set(TARNWICK_NOTIFIER \"\${prefix}/${TARNWICK_PROGRAM_DIR}/tarnwick-notifier\")
    set(home \"\$ENV{HOME}\")
    string(FIND \"\${prefix}/\" \"\${home}/\" in_home)
    if(home AND in_home EQUAL 0)
        if(\"\$ENV{XDG_CONFIG_HOME}\" STREQUAL \"\")
            set(autostart \"\${home}/.config/autostart\")
        else()
            set(autostart \"\$ENV{XDG_CONFIG_HOME}/autostart\")
        endif()
    elseif(prefix STREQUAL \"/usr\" OR prefix STREQUAL \"/usr/local\")
        set(autostart /etc/xdg/autostart)
    else()
        set(autostart \"\${prefix}/etc/xdg/autostart\")
    endif()
    set(helper_entry \"\$ENV{DESTDIR}\${autostart}/tarnwick-notifier.desktop\")
    message(STATUS \"Installing: \${helper_entry}\")
    configure_file(\"${desktop}/tarnwick-notifier.desktop.in\" \"\${helper_entry}\" @ONLY)
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
        find_program(update_mime update-mime-database)
        find_program(update_desktop update-desktop-database)
        find_program(update_icons gtk-update-icon-cache)
        if(update_mime)
            execute_process(COMMAND \"\${update_mime}\" \"\${root}/${CMAKE_INSTALL_DATADIR}/mime\")
        endif()
        if(update_desktop)
            execute_process(COMMAND \"\${update_desktop}\" -q
                \"\${root}/${CMAKE_INSTALL_DATADIR}/applications\")
        endif()
        if(update_icons)
            execute_process(COMMAND \"\${update_icons}\" -q -t -f
                \"\${root}/${CMAKE_INSTALL_DATADIR}/icons/hicolor\")
        endif()
    endif()
")
