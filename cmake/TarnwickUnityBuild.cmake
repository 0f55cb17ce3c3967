# Unity builds: the test preset (CMAKE_UNITY_BUILD) compiles each target's sources in batches of
# CMAKE_UNITY_BUILD_BATCH_SIZE, one compiler run per batch, so that the Qt, standard and test
# headers every file includes are parsed once per batch instead of once per file. That parsing
# was most of a cold build's time.
#
# Files of one batch share a translation unit, so names local to a file (an anonymous namespace,
# a static function, a file's own alias) must not clash with those of its neighbours: two helpers
# of the same name would not compile, or worse, one file's call could quietly pick the other's
# overload. The files below are compiled alone instead, each for the reason beside it. A new file
# that fails to build only in the test preset with a redefinition is the same case: rename its
# local name, or list it here.
#
# The clang preset builds file by file, which also catches a file that compiles only because an
# earlier one of its batch included a header for it.

set(TARNWICK_BUILT_ALONE
    # Defines ZX_USE_UTF8 before including zxing, which must not have been included before.
    qrreading/qrcodedetector.cpp
    bench/qrbill_bench.cpp
    # GCC 12 warns falsely (maybe-uninitialized in std::optional's move) once inlined with others.
    platform/store/translationcache.cpp
    # Calls leftAlignedStringOfLength with an int, ambiguous once textadditions.h is in view.
    yorvel/referencenumber.cpp
    # Include the rules' fixture, whose PrintTo for texts the print fixture defines too.
    tests/mainwindow/makeinstructions_test.cpp
    tests/mainwindow/paymentroundtrip_test.cpp  # and its cases would be shadowed
    # Its own rowCount would clash with the shared one its neighbours take in.
    tests/masterdata/masterdatastore_test.cpp
    # A local that would shadow, or be shadowed by, a namespace-scope name of a neighbour.
    tests/import/zrbreaders_test.cpp  # Keys
    tests/masterdata/externaldataentitydefault_test.cpp  # list
    # A local name shared with a file of its batch.
    accounts/debitaccountviewcontroller.cpp  # text
    entry/ibanconversioncontroller.cpp  # isText, text
    entry/qrpaymenttypeviewcotroller.cpp  # text
    import/zrb/zrbpaymentserialization.cpp  # amountOf, describe, isKnownType
    mainwindow/paymentinstructionslistviewcontroller.cpp  # amountText
    mainwindow/paymentinstructionswindowcontroller.cpp  # frameName, groupsSplitName, listSplitName
    organise/paymenttemplatesettingswindowcontroller.cpp  # text
    organise/smartfoldereditors.cpp  # text
    organise/tagswindowcontroller.cpp  # text
    paymentfiles/dta/basedtaserializer.cpp  # Error
    paymentfiles/dta/dta827serializer.cpp  # accountWidth
    paymentfiles/dta/dtaserialization.cpp  # Error
    paymentfiles/instructionfilewriter.cpp  # Error
    paymentfiles/iso20022/iso20022parties.cpp  # Error
    paymentfiles/paymentfilecheck.cpp  # Error
    platform/store/objectcontextstorage.cpp  # sqliteError
    platform/store/persistentstore.cpp  # sqliteError
    platform/store/storevalue.cpp  # isAscii
    preferences/phonlinkpreferences.cpp  # defaults
    preferences/preferencesexportviewcontroller.cpp  # defaults
    rules/codelineparser.cpp  # text
    rules/defaultexecutiondate.cpp  # isWeekend
    rules/ibanformatter.cpp  # Error
    rules/ibanvalidator.cpp  # Error
    rules/qrbill.cpp  # Error
    tests/app/bundledsets_test.cpp  # accounts
    tests/entry/paymentdetails_test.cpp  # type
    tests/entry/paymentmetadata_test.cpp  # text
    tests/entry/readonlypaymentdetails_test.cpp  # fillAddress
    tests/entry/webpagereader_test.cpp  # Code
    tests/importwizard/importer_test.cpp  # contextOf, readFile
    tests/importwizard/navigationviewcontroller_test.cpp  # settle
    tests/importwizard/windowsimport_test.cpp  # Error
    tests/masterdata/externaldatahelper_test.cpp  # base
    tests/model/observablechainingproxy_test.cpp  # Seen
    tests/model/pairobservable_test.cpp  # Seen, watch
    tests/model/paymentinstructions_test.cpp  # ibanA
    tests/model/paymentoperations_test.cpp  # ibanA
    tests/notifications/notificationdate_test.cpp  # at
    tests/notifications/notificationscreator_test.cpp  # at
    tests/notifications/notificationspaymentsobserver_test.cpp  # at
    tests/paymentfiles/dtaserialization_test.cpp  # Error, str
    tests/paymentfiles/iso20022serialization_test.cpp  # str
    tests/platform/store/predicate_test.cpp  # dec
    tests/platform/store/sortandselect_test.cpp  # decimal
    tests/preferences/newpaymentspreferences_test.cpp  # keys
    tests/preferences/notificationspreferences_test.cpp  # at
    tests/rules/debitaccountibanvalidator_test.cpp  # Code
    tests/rules/debitaccountvalidator_test.cpp  # CountingIBANValidator
    tests/rules/defaultexecutiondate_test.cpp  # keys
    tests/rules/codelineparser_test.cpp  # Code
    tests/rules/ibanvalidator_test.cpp  # Code
    tests/rules/qrbill_test.cpp  # Error
    tests/scripting/script_test.cpp  # writeFile
    tests/support/rules/masterdatafixture.cpp  # ibanFormats
    tests/support/rules/paymentrulesfixture.cpp  # ibanFormats
    tests/ui/menufactory_test.cpp  # Case
    tests/ui/pickers_test.cpp  # Window
    tests/yorvel/qzdocument_test.cpp  # package
    tests/yorvel/recipient_test.cpp  # named
    yorvel/bkrecord.cpp  # objectOrNothing
    yorvel/ezagpayments.cpp  # accountText, referenceText
    yorvel/payinstruction.cpp  # compareTexts
    yorvel/payment.cpp  # compareTexts
    yorvel/recipient.cpp  # compareTexts
)

# Source properties belong to the directory that makes the target, which for the layers is not
# the folder of the file, so each file is marked in every folder above it that has targets.
# The folders this configuration added: a preset without the benchmarks or the tests has no such
# directory scope, and naming one in set_source_files_properties would stop the configuration.
function(tarnwick_added_directories result folder)
    set(folders ${folder})
    get_property(children DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    foreach(child IN LISTS children)
        tarnwick_added_directories(below ${child})
        list(APPEND folders ${below})
    endforeach()
    set(${result} ${folders} PARENT_SCOPE)
endfunction()

function(tarnwick_build_alone)
    tarnwick_added_directories(added ${CMAKE_SOURCE_DIR})
    foreach(file IN LISTS ARGN)
        # A file that moved would otherwise go back into a batch unnoticed.
        if(NOT EXISTS ${CMAKE_SOURCE_DIR}/${file})
            message(FATAL_ERROR "TARNWICK_BUILT_ALONE names ${file}, which is not there: "
                "list a moved file under its new path")
        endif()
        set(directories ${CMAKE_SOURCE_DIR})
        get_filename_component(folder ${CMAKE_SOURCE_DIR}/${file} DIRECTORY)
        while(NOT folder STREQUAL CMAKE_SOURCE_DIR)
            if(folder IN_LIST added)
                list(APPEND directories ${folder})
            endif()
            get_filename_component(folder ${folder} DIRECTORY)
        endwhile()
        set_source_files_properties(${CMAKE_SOURCE_DIR}/${file} DIRECTORY ${directories}
            PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endforeach()
endfunction()

tarnwick_build_alone(${TARNWICK_BUILT_ALONE})
