# The compiler warnings and Qt's strict string rules that the project's own C++ is held
# to. Every target that compiles project sources calls dayledger_strict_build(<target>)
# once, so a new target gets the whole set by one call.
#
# The QML module's targets (orvaneqml, its plugin and their object libraries) do not:
# all they compile is what qmlcachegen, qmltyperegistrar and rcc generate, which this
# project cannot fix. Should the module gain C++ of its own, put it in a target of its
# own and call this on that.
option(DAYLEDGER_WERROR "Treat compiler warnings in the project's own code as errors" ON)

function(dayledger_strict_build target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic
        $<$<BOOL:${DAYLEDGER_WERROR}>:-Werror>)
    # No implicit const char * <-> QString or QString -> QUrl: text is UTF-16 on
    # purpose, and every conversion is spelt out where it happens.
    target_compile_definitions(${target} PRIVATE
        QT_NO_CAST_FROM_ASCII
        QT_NO_CAST_TO_ASCII
        QT_NO_URL_CAST_FROM_STRING
        QT_USE_QSTRINGBUILDER)
endfunction()
