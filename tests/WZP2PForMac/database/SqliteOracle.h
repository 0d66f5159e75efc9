#pragma once
// The sqlite3 tool as the outside reader of the client's database files.
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace dbtest {

// Runs SQL through the sqlite3 tool and answers its output ("|" between columns).
inline std::string sqlite(const std::string &db, const std::string &sql) {
    wztest::TempDir dir;
    const std::string script = dir.str() + "/q.sql";
    std::ofstream(script) << sql << "\n";
    std::string out;
    EXPECT_EQ(wztest::run("sqlite3 -batch '" + db + "' < '" + script + "' 2>&1", &out), 0) << out;
    return out;
}

}  // namespace dbtest
