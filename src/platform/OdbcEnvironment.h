#pragma once
// The driver manager's ODBC 3 environment handle, freed on every path; what
// every other ODBC handle is made from. For the platform's Odbc* sources only
// (it needs the ODBC headers).
#ifdef _WIN32
#include <windows.h>  // Windows' ODBC headers take their types from it
#endif
#include <sql.h>
#include <sqlext.h>

#include "platform/Error.h"

namespace tolvane::platform {

inline bool odbcSucceeded(SQLRETURN r) { return r == SQL_SUCCESS || r == SQL_SUCCESS_WITH_INFO; }

class OdbcEnvironment {
public:
    OdbcEnvironment() {
        if (!odbcSucceeded(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle_)))
            throw Error("The ODBC driver manager could not be started.");
        if (!odbcSucceeded(SQLSetEnvAttr(handle_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
            SQLFreeHandle(SQL_HANDLE_ENV, handle_);
            throw Error("The ODBC driver manager does not support ODBC 3.");
        }
    }
    ~OdbcEnvironment() { SQLFreeHandle(SQL_HANDLE_ENV, handle_); }
    OdbcEnvironment(const OdbcEnvironment&) = delete;
    OdbcEnvironment& operator=(const OdbcEnvironment&) = delete;
    SQLHENV get() const { return handle_; }

private:
    SQLHENV handle_ = SQL_NULL_HENV;
};

}  // namespace tolvane::platform
