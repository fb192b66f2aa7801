# Read by cpack when it makes the package: adds the Debian packages of the QML
# modules that the documents import (directly or through Qt's own documents), so
# that the list follows the documents as they are at packaging time.
if(CPACK_GENERATOR STREQUAL "DEB")
    execute_process(
        COMMAND "${CPACK_DAYLEDGER_QML_DEPS}" "${CPACK_DAYLEDGER_QML_SCANNER}"
                "${CPACK_DAYLEDGER_QT_QML_DIR}" "${CPACK_DAYLEDGER_QML_SOURCES}"
        OUTPUT_VARIABLE qml_packages
        ERROR_VARIABLE qml_errors
        RESULT_VARIABLE qml_result)
    if(NOT qml_result EQUAL 0)
        message(FATAL_ERROR "Cannot work out the QML module packages:\n${qml_errors}")
    endif()
    string(STRIP "${qml_packages}" qml_packages)
    string(REPLACE "\n" ", " qml_packages "${qml_packages}")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, ${qml_packages}")
endif()
