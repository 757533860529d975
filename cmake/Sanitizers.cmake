# One sanitizer set applies to everything built in this tree (JUCE included),
# so that instrumented and uninstrumented code never mix.
if(DALKO_SANITIZE)
    add_compile_options(-fsanitize=${DALKO_SANITIZE} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${DALKO_SANITIZE})
    if(DALKO_SANITIZE MATCHES "undefined")
        # Shift reports stay recoverable for tests/ubsan-suppressions.txt.
        add_compile_options(-fno-sanitize-recover=undefined -fsanitize-recover=shift-base)
    endif()
endif()
