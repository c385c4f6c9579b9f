# cmake -DSQLITE3=... -DOUT=file.mdb -DSCRIPTS="a.sql|b.sql" -P BuildDatabase.cmake
# Builds a SQLite database from SQL scripts into a temporary file and renames it into
# place, so an interrupted build never leaves a half-filled database behind.
#
# A script line that reads exactly "@include NAME" is replaced by the text of the file
# NAME beside the script before the script runs: text shared by several scripts (the
# templates' style sheet) is kept once, and each row still gets a full copy of it.
string(REPLACE "|" ";" SCRIPTS "${SCRIPTS}")
set(tmp "${OUT}.tmp")
set(spliced "${OUT}.spliced.sql")
file(REMOVE "${tmp}" "${spliced}")

# Writes script with its @include lines replaced to the file named by outVar's value;
# sets outVar to the script to run (the script itself when it includes nothing).
function(trov_splice_includes script outVar)
    file(READ "${script}" text)
    string(REGEX MATCHALL "(^|\n)@include [^\n]*" lines "${text}")
    if(NOT lines)
        set(${outVar} "${script}" PARENT_SCOPE)
        return()
    endif()
    get_filename_component(dir "${script}" DIRECTORY)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^\n?@include " "" name "${line}")
        if(NOT name MATCHES "^[A-Za-z0-9_.-]+$" OR name MATCHES "^\\.\\.?$"
           OR NOT EXISTS "${dir}/${name}" OR IS_DIRECTORY "${dir}/${name}")
            file(REMOVE "${tmp}")
            message(FATAL_ERROR "${script}: cannot include \"${name}\": no such file beside the script")
        endif()
        file(READ "${dir}/${name}" included)
        if(NOT included MATCHES "\n$")
            file(REMOVE "${tmp}")
            message(FATAL_ERROR "${dir}/${name}: the included text must end with a line break")
        endif()
        string(REGEX REPLACE "\n$" "" included "${included}")
        string(REGEX MATCH "^\n" lead "${line}")
        string(REPLACE "${line}\n" "${lead}${included}\n" text "${text}")
    endforeach()
    file(WRITE "${spliced}" "${text}")
    set(${outVar} "${spliced}" PARENT_SCOPE)
endfunction()

foreach(script IN LISTS SCRIPTS)
    trov_splice_includes("${script}" toRun)
    execute_process(COMMAND "${SQLITE3}" -bail "${tmp}" ".read '${toRun}'"
                    RESULT_VARIABLE rc ERROR_VARIABLE err)
    file(REMOVE "${spliced}")
    if(NOT rc EQUAL 0)
        file(REMOVE "${tmp}")
        message(FATAL_ERROR "Building ${OUT} failed in ${script}: ${err}")
    endif()
endforeach()
file(RENAME "${tmp}" "${OUT}")
