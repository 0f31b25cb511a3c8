# Run with cmake -P.
#   MODE=create : builds a new database file OUT from SCHEMA and PROCS.
#   MODE=install: puts the database beside the executable (TARGET). A missing one is copied from
#                 FRESH; an existing one keeps its data and only gets the current procedures when
#                 PROCS changed since they were last applied to it.
cmake_minimum_required(VERSION 3.25)

function(run_isql script)
  execute_process(COMMAND ${ISQL} -q -b -i ${script}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    set(isql_error "${out}${err}" PARENT_SCOPE)
    set(isql_ok FALSE PARENT_SCOPE)
  else()
    set(isql_ok TRUE PARENT_SCOPE)
  endif()
endfunction()

if(MODE STREQUAL "create")
  get_filename_component(dir ${OUT} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  set(tmp ${OUT}.new)
  file(REMOVE ${tmp})
  file(WRITE ${OUT}.sql
    "SET SQL DIALECT 3;\n"
    "CREATE DATABASE '${tmp}' USER 'sysdba' PASSWORD 'plowhinge' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
    "INPUT '${SCHEMA}';\n"
    "INPUT '${PROCS}';\n"
    "COMMIT;\n")
  run_isql(${OUT}.sql)
  if(NOT isql_ok)
    file(REMOVE ${tmp})
    message(FATAL_ERROR "Creating the database failed:\n${isql_error}")
  endif()
  file(RENAME ${tmp} ${OUT})
  file(REMOVE ${OUT}.sql)
elseif(MODE STREQUAL "install")
  file(SHA256 ${PROCS} procs_hash)
  set(stamp ${TARGET}.procedures)
  if(NOT EXISTS ${TARGET})
    get_filename_component(dir ${TARGET} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(COPY_FILE ${FRESH} ${TARGET})
    file(WRITE ${stamp} ${procs_hash})
    message(STATUS "Database created: ${TARGET}")
  else()
    set(applied "")
    if(EXISTS ${stamp})
      file(READ ${stamp} applied)
    endif()
    if(NOT applied STREQUAL procs_hash)
      file(WRITE ${TARGET}.sql "CONNECT '${TARGET}' USER 'sysdba' PASSWORD 'plowhinge';\nINPUT '${PROCS}';\nCOMMIT;\n")
      run_isql(${TARGET}.sql)
      file(REMOVE ${TARGET}.sql)
      if(isql_ok)
        file(WRITE ${stamp} ${procs_hash})
        message(STATUS "Database procedures updated: ${TARGET}")
      else()
        # An open application holds the file; the next build tries again.
        message(WARNING "Could not update the procedures of ${TARGET}:\n${isql_error}")
      endif()
    endif()
  endif()
else()
  message(FATAL_ERROR "MODE must be create or install")
endif()
