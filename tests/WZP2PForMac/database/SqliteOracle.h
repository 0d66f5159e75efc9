#pragma once
// The sqlite3 tool as the outside reader of the client's database files,
// and a fresh store in a temporary folder.
#include "WZP2PForMac/database/DataBase.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace dbtest {

// Runs SQL through the sqlite3 tool and answers its output ("|" between
// columns). It waits out a write the client is making at that moment, as any
// second reader of the file does, instead of failing with "database is
// locked".
inline std::string sqlite(const std::string &db, const std::string &sql) {
    wztest::TempDir dir;
    const std::string script = dir.str() + "/q.sql";
    std::ofstream(script) << ".timeout 10000\n" << sql << "\n";
    std::string out;
    EXPECT_EQ(wztest::run("sqlite3 -batch '" + db + "' < '" + script + "' 2>&1", &out), 0) << out;
    return out;
}

// A store over "quendal.sqlite" in a folder of its own.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!wztest::haveTool("sqlite3")) GTEST_SKIP() << "sqlite3 tool missing";
        path_ = dir_.str() + "/quendal.sqlite";
        store_ = DataBase::openAtPath(QString::fromStdString(path_));
        ASSERT_TRUE(store_);
    }
    wztest::TempDir dir_;
    std::string path_;
    std::unique_ptr<DataBase> store_;
};

}  // namespace dbtest
