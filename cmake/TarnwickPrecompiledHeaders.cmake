# Precompiled Qt, standard and test headers. Nearly every file of ours includes some of Qt's
# headers, whose parsing was most of a build's time; each target compiles them once instead.
# Only headers from outside the tree go in, so that editing one of ours rebuilds no more than it
# did, and a file that forgets an include of ours still fails to build.
#
# ccache keeps working with them: GCC must name the precompiled header in its preprocessed output
# (-fpch-preprocess), Clang must leave the header's time stamp out of it (-fno-pch-timestamp), and
# ccache must be told that the defines and time macros inside the header are none of its business
# (the launcher's CCACHE_SLOPPINESS). A precompiled header is over 100 MB and every file of its
# target names it, so ccache keeps its hash by inode (CCACHE_INODECACHE) instead of reading it
# again for each file: a warm build is otherwise several times slower.
#
# They are off unless TARNWICK_PRECOMPILE_HEADERS is on. With GCC 12 a precompiled header is
# over 120 MB whatever few headers it holds, and on the machine measured (a loaded 8-core VM)
# loading it cost each file about as much system time as it saved in parsing: 13.2 against 13.5
# CPU-minutes for the platform and yorvel libraries with their tests, and a warm build slower
# than without. Measure again before turning them on by default (Clang reads its own lazily).

set(TARNWICK_PCH_CORE
    <algorithm> <functional> <memory> <optional> <utility> <variant> <vector>
    <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QFileInfo> <QHash>
    <QList> <QLocale> <QMap> <QObject> <QPointer> <QRegularExpression> <QSet> <QString>
    <QStringList> <QStringView> <QTimer> <QUrl> <QVariant>)
set(TARNWICK_PCH_WIDGETS
    <QAction> <QApplication> <QCheckBox> <QComboBox> <QHBoxLayout> <QKeyEvent> <QLabel>
    <QLineEdit> <QMenu> <QMessageBox> <QPushButton> <QTableView> <QVBoxLayout> <QWidget>)
set(TARNWICK_PCH_TESTS <gmock/gmock.h> <gtest/gtest.h> <QSignalSpy> <QTemporaryDir> <QTest>)

option(TARNWICK_PRECOMPILE_HEADERS "Precompile the Qt, standard and test headers" OFF)

if(CCACHE_PROGRAM AND TARNWICK_PRECOMPILE_HEADERS AND NOT CMAKE_DISABLE_PRECOMPILE_HEADERS)
    find_program(TARNWICK_ENV_PROGRAM env REQUIRED)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${TARNWICK_ENV_PROGRAM}
        CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_INODECACHE=true ${CCACHE_PROGRAM})
endif()

# tarnwick_precompile_headers(target [WIDGETS] [TESTS]): the Qt Core and standard headers, and
# with WIDGETS those of Qt Widgets, with TESTS GoogleTest's and Qt Test's.
function(tarnwick_precompile_headers target)
    cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
    if(NOT TARNWICK_PRECOMPILE_HEADERS OR CMAKE_DISABLE_PRECOMPILE_HEADERS)
        return()
    endif()
    set(headers ${TARNWICK_PCH_CORE})
    if(ARG_WIDGETS OR ARG_TESTS)
        list(APPEND headers ${TARNWICK_PCH_WIDGETS})
    endif()
    if(ARG_TESTS)
        list(APPEND headers ${TARNWICK_PCH_TESTS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${target} PRIVATE -fpch-preprocess)
    elseif(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_compile_options(${target} PRIVATE -Xclang -fno-pch-timestamp)
    endif()
endfunction()
