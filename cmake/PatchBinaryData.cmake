# Run after juceaide has written the resource table: its original-file-name
# lookup hands a null name straight to strcmp. Give null for null, as the
# by-name lookup already does. Fails loudly if the generated code changes shape.
#   cmake -DBINARY_DATA_SOURCE=<.../BinaryData1.cpp> -P PatchBinaryData.cmake
file(READ "${BINARY_DATA_SOURCE}" text)

set(unguarded "if (strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
set(guarded   "if (resourceNameUTF8 != nullptr && strcmp (namedResourceList[i], resourceNameUTF8) == 0)")

string(FIND "${text}" "${guarded}" already)
if(already EQUAL -1)
    string(FIND "${text}" "${unguarded}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "${BINARY_DATA_SOURCE}: the file-name lookup to guard against a null name was not found")
    endif()
    string(REPLACE "${unguarded}" "${guarded}" text "${text}")
    file(WRITE "${BINARY_DATA_SOURCE}" "${text}")
endif()
