// The thin SQLite layer: its fixed error messages, transaction nesting, statement templates.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/Log.h"
#include "persistence/DBException.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/SQLiteQuery2.h"

namespace df {
namespace {

// Turns an expected failure into a value: runs f and returns the text of the DBException it
// throws, so a test can compare messages with EXPECT_EQ. A normal return gives "<no error>", which
// lets the same helper also check that a call succeeds. An exception of another type is not caught
// here and fails the test.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DBException& e) {
    return e.what();
  }
  return "<no error>";
}

// Gives each test its own in-memory database with a table t of one row. That row holds an integer,
// a text, a real, a blob and a NULL, so a getter can be tried against both its own type and a
// wrong one. GoogleTest builds a new fixture object per test, so rows inserted by one test are not
// seen by the next.
class SQLiteLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    db.Open(":memory:", true);
    db.Exec("CREATE TABLE t (id INTEGER, name TEXT, r REAL, b BLOB, n TEXT)");
    db.Exec("INSERT INTO t VALUES (1, 'one', 1.5, x'0102', NULL)");
  }
  SQLiteDB2 db;
};

TEST_F(SQLiteLayer, FixedErrorMessages) {
  // This statement stays on its single row for the whole test: the wrong-type cases read from it,
  // and the bind checks near the end use it because it has no parameters.
  auto q = db.Query("SELECT id, name, r, b, n FROM t");
  ASSERT_TRUE(q->Step());
  // The parent folder does not exist, so SQLite cannot create the file even when creation is
  // allowed.
  const std::string missing = (std::filesystem::temp_directory_path() / "df-no-such-dir/x.db").string();
  SQLiteDB2 closed;
  // The getters convert nothing: the integer id is refused as a float and the real r as a long,
  // although SQLite itself would convert both. Field names match by case, so "Name" does not find
  // "name". The transaction cases run on both connections: the closed one answers "not ready", the
  // open one at depth 0 answers "unexpected".
  struct Case {
    const char* expected;
    std::function<void()> call;
  } cases[] = {
      {"DB: ':memory:' already opened", [&] { db.Open(":memory:", true); }},
      {"SQLite wrong field type (expecting int) : name", [&] { q->GetInt("name"); }},
      {"SQLite wrong field type (expecting long) : r", [&] { q->GetLong("r"); }},
      {"SQLite wrong field type (expecting string) : n", [&] { q->GetString("n"); }},
      {"SQLite wrong field type (expecting float) : id", [&] { q->GetFloat("id"); }},
      {"SQLite wrong field type (expecting double) : b", [&] { q->GetDouble("b"); }},
      {"SQLite wrong field type (expecting byte[]) : name", [&] { q->GetBlob("name"); }},
      {"SQLite unknown field name: Name", [&] { q->GetString("Name"); }},
      {"DB: not ready", [&] { closed.BeginTransaction(); }},
      {"DB: not ready", [&] { closed.EndTransaction(); }},
      {"DB: not ready", [&] { closed.RollbackTransaction(); }},
      {"DB: unexpected EndTransaction", [&] { db.EndTransaction(); }},
      {"DB: unexpected RollbackTransaction", [&] { db.RollbackTransaction(); }},
      {"DB: '/nonexistent-df/user.db' no such db", [&] { closed.Open("/nonexistent-df/user.db", false); }},
  };
  for (auto& c : cases) {
    EXPECT_EQ(MessageOf(c.call), c.expected);
  }
  // With true as the second argument a missing file is no error in itself, so the failure comes
  // from the open. With false, as in the last case above, the answer is "no such db".
  EXPECT_EQ(MessageOf([&] { closed.Open(missing, true); }), "DB: '" + missing + "' open error");
  EXPECT_FALSE(closed.IsOpen()) << "a failed open leaves the connection closed";
  // rfind(prefix, 0) yields 0 exactly when the message starts with the prefix. The rest of the
  // text is left out of the comparison.
  EXPECT_EQ(MessageOf([&] { db.Query("SELEC 1"); }).rfind("Error with prepare query! error:near \"SELEC\"", 0), 0u);
  EXPECT_EQ(MessageOf([&] { db.Exec("INSERT INTO nope VALUES (1)"); }),
            "Error with prepare query! error:no such table: nope");
  // A duplicate key is found when the statement runs, not when it is prepared, so this error
  // carries the step prefix, while the unknown table above fails in prepare.
  db.Exec("CREATE TABLE u (k INTEGER PRIMARY KEY)");
  db.Exec("INSERT INTO u VALUES (1)");
  EXPECT_EQ(MessageOf([&] { db.Exec("INSERT INTO u VALUES (1)"); }),
            "SQLite step fail! error: UNIQUE constraint failed: u.k");
  // The SELECT has no placeholder, so position 9 cannot be bound. The three calls differ in the
  // value's type because integer, null and string have their own message texts.
  EXPECT_EQ(MessageOf([&] { q->BindAt(int32_t{1}, 9); }).rfind("SQLite fail to bind integer with error: ", 0), 0u);
  EXPECT_EQ(MessageOf([&] { q->BindNullAt(9); }).rfind("SQLite fail to bind null error: ", 0), 0u);
  EXPECT_EQ(MessageOf([&] { q->BindAt(std::string_view("x"), 9); }).rfind("SQLite fail to bind string with error: ", 0),
            0u);
}

TEST_F(SQLiteLayer, TypedReadsAndNulls) {
  auto q = db.Query("SELECT id, name, r, b, n FROM t");
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->Names(), (std::vector<std::string>{"id", "name", "r", "b", "n"}));
  // SQLite has one integer storage type, so the same value reads as int and as long.
  EXPECT_EQ(q->GetInt("id"), 1);
  EXPECT_EQ(q->GetLong("id"), 1);
  EXPECT_EQ(q->GetString("name"), "one");
  // 1.5 has an exact binary form, so comparing with == is sound here.
  EXPECT_EQ(q->GetFloat("r"), 1.5f);
  EXPECT_EQ(q->GetBlob("b"), (DBBlob{1, 2}));
  EXPECT_TRUE(q->IsNULL("n"));
  EXPECT_FALSE(q->IsNULL("name"));
  EXPECT_EQ(q->GetFieldType("r"), SQLiteQuery2::TYPE_FLOAT);
  // The table holds one row, so the second Step reports the end by returning false instead of
  // throwing.
  EXPECT_FALSE(q->Step());
}

TEST_F(SQLiteLayer, FormatArgumentsDoubleQuotesBindArgumentsGoInOrder) {
  // Format arguments become part of the SQL text. The string goes in as it''s between the
  // template's own quotes, and SQLite reads that literal back as it's.
  db.Exec("INSERT INTO t (id, name) VALUES ({0}, '{1}')", {int32_t{2}, std::string("it's")});
  auto q = db.Query("SELECT name FROM t WHERE id = {0}", {int32_t{2}});
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->GetString("name"), "it's");
  q->Release();

  // A bool cannot be bound: logged, skipped, and the next value takes its position.
  LogCapture log;
  // With the bool skipped, "zwei" goes to the first placeholder and 2 to the second, so row 2
  // matches and Exec returns 1 changed row. If the bool had used up a position, "zwei" would be
  // compared with id and no row would match.
  EXPECT_EQ(db.Exec("UPDATE t SET name = ? WHERE id = ?", {}, {true, std::string("zwei"), int32_t{2}}), 1);
  EXPECT_TRUE(log.ContainsError("DB: bind error, not supported type: bool"));
  EXPECT_EQ(db.Exec("UPDATE t SET name = ?, r = ? WHERE id = ?", {}, {std::string("two"), 2.5f, int64_t{2}}), 1);
  // An update that matches no row is no error; it returns 0.
  EXPECT_EQ(db.Exec("UPDATE t SET name = 'x' WHERE id = 77"), 0);
  // An empty vector may hand out a null data pointer, and sqlite3_bind_blob stores NULL for one.
  // The empty blob and nullptr are therefore bound side by side, and typeof below tells them
  // apart.
  EXPECT_EQ(db.Exec("UPDATE t SET b = ?, n = ? WHERE id = 2", {}, {DBBlob{}, nullptr}), 1);
  auto r = db.Query("SELECT name, r, typeof(b) AS tb, n FROM t WHERE id = 2");
  ASSERT_TRUE(r->Step());
  EXPECT_EQ(r->GetString("name"), "two");
  EXPECT_EQ(r->GetDouble("r"), 2.5);
  EXPECT_EQ(r->GetString("tb"), "blob") << "an empty blob is a blob, not NULL";
  EXPECT_TRUE(r->IsNULL("n"));
}

TEST_F(SQLiteLayer, NestedTransactionsCommitOnceAtTheOutermostEnd) {
  // The depth goes to 1, then 2, and the first End takes it back to 1 without a COMMIT.
  db.BeginTransaction();
  db.BeginTransaction();
  db.Exec("INSERT INTO t (id) VALUES (5)");
  db.EndTransaction();
  // sqlite3_get_autocommit returns 0 while a transaction is open. It asks SQLite itself, so the
  // check does not rest on the wrapper's own depth counter.
  EXPECT_EQ(sqlite3_get_autocommit(db.Connection()), 0) << "still inside after the inner end";
  // Begin raises the depth to 2, where a rollback is refused. The refused call still gives up its
  // level: a single End afterwards reaches the outermost level and commits.
  EXPECT_EQ(MessageOf([&] {
              db.BeginTransaction();
              db.RollbackTransaction();
            }),
            "DB: you can't use nested rollback");
  db.EndTransaction();
  EXPECT_NE(sqlite3_get_autocommit(db.Connection()), 0) << "committed at the outermost end";
  EXPECT_EQ(MessageOf([&] { db.EndTransaction(); }), "DB: unexpected EndTransaction");
  EXPECT_EQ(db.TransactionDepth(), 0);

  db.BeginTransaction();
  db.Exec("INSERT INTO t (id) VALUES (6)");
  db.RollbackTransaction();
  // Row 5 was committed and row 6 rolled back, so the count is 1.
  auto q = db.Query("SELECT COUNT(*) AS c FROM t WHERE id IN (5, 6)");
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->GetInt("c"), 1);
}

// Format arguments land in the statement as their invariant text; only strings get their
// quotes doubled (read back here from inside a quoted literal).
TEST_F(SQLiteLayer, FormatArgumentsArriveAsTheirText) {
  // The expected texts pin the number formats. 0.1f prints as 0.1, without the extra digits it
  // would show when widened to double, and 1.0 / 3 keeps fifteen digits. 1 << 40 needs more than
  // 32 bits. The pattern 0000 pads to at least four digits without counting the sign, so -7 gives
  // -0007, and 12345 is not cut.
  struct Case {
    const char* format;
    DBValue arg;
    const char* text;
  } cases[] = {
      {"SELECT '{0}' AS v", std::string("it's 'x'"), "it's 'x'"},
      {"SELECT '{0}' AS v", int32_t{-12}, "-12"},
      {"SELECT '{0}' AS v", int64_t{1} << 40, "1099511627776"},
      {"SELECT '{0}' AS v", 0.1f, "0.1"},
      {"SELECT '{0}' AS v", 1.0 / 3, "0.333333333333333"},
      {"SELECT '{0}' AS v", true, "True"},
      {"SELECT '{0}' AS v", nullptr, ""},
      {"SELECT '{0:0000}' AS v", int32_t{-7}, "-0007"},
      {"SELECT '{0:0000}' AS v", int32_t{12345}, "12345"},
  };
  for (const auto& c : cases) {
    auto q = db.Query(c.format, {c.arg});
    ASSERT_TRUE(q->Step()) << c.text;
    EXPECT_EQ(q->GetString("v"), c.text);
  }
}

// An unmatched End or Rollback must not leave the depth below zero: the next Begin would then
// open no transaction and its End would fail, so every later save would be refused.
TEST_F(SQLiteLayer, AnUnmatchedEndOrRollbackLeavesTheNextTransactionWorking) {
  struct Case {
    const char* expected;
    std::function<void()> unmatched;
  } cases[] = {
      {"DB: unexpected EndTransaction", [&] { db.EndTransaction(); }},
      {"DB: unexpected RollbackTransaction", [&] { db.RollbackTransaction(); }},
  };
  // The id is raised before use, so the two cases insert 101 and 102. The final query counts ids
  // above 100, which leaves out the fixture's row 1 and must find 2.
  int id = 100;
  for (auto& c : cases) {
    EXPECT_EQ(MessageOf(c.unmatched), c.expected);
    EXPECT_EQ(db.TransactionDepth(), 0) << c.expected;
    db.BeginTransaction();
    EXPECT_EQ(sqlite3_get_autocommit(db.Connection()), 0) << "Begin opened a transaction after: " << c.expected;
    db.Exec("INSERT INTO t (id) VALUES ({0})", {int32_t{++id}});
    // "<no error>" means that End returned normally, so its commit went through.
    EXPECT_EQ(MessageOf([&] { db.EndTransaction(); }), "<no error>") << c.expected;
    EXPECT_NE(sqlite3_get_autocommit(db.Connection()), 0) << c.expected;
  }
  auto q = db.Query("SELECT COUNT(*) AS c FROM t WHERE id > 100");
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->GetInt("c"), 2);
}

// DBTransaction opens a level in its constructor, and one destroyed without Commit gives that
// level up. The inner one takes the depth from 2 back to 1 and marks the whole transaction as
// failed. The outer Commit must then throw and undo row 7, because committing would store work
// that an inner step had abandoned.
TEST_F(SQLiteLayer, AbandonedInnerLevelRollsTheWholeTransactionBack) {
  {
    DBTransaction outer(db);
    db.Exec("INSERT INTO t (id) VALUES (7)");
    { DBTransaction inner(db); }  // gave up without committing
    EXPECT_EQ(db.TransactionDepth(), 1);
    EXPECT_THROW(outer.Commit(), DBException);
  }
  // The destructor of outer runs after its Commit has thrown. It must not end the level a second
  // time, so the depth is 0 and not below.
  EXPECT_EQ(db.TransactionDepth(), 0);
  EXPECT_NE(sqlite3_get_autocommit(db.Connection()), 0);
  auto q = db.Query("SELECT COUNT(*) AS c FROM t WHERE id = 7");
  ASSERT_TRUE(q->Step());
  EXPECT_EQ(q->GetInt("c"), 0);
}

// Undo steps registered inside a transaction run newest first on every way the outermost level
// can roll back, and never after a commit.
TEST_F(SQLiteLayer, RollbackUndoRunsNewestFirstOnlyWhenTheOutermostLevelRollsBack) {
  // A commit hook that refuses turns COMMIT into a rollback: the failed-commit path.
  bool refuseCommit = false;
  // The hook keeps the address of refuseCommit, so a case can switch it on later. A non-zero
  // return makes SQLite roll back instead of committing. The flag is a local, so it must outlive
  // the commits made on this connection.
  sqlite3_commit_hook(db.Connection(), [](void* refuse) { return *static_cast<bool*>(refuse) ? 1 : 0; }, &refuseCommit);
  struct Case {
    const char* name;
    std::function<void()> end;  // ends the outer level opened below
    bool undone;
  } cases[] = {
      {"commit", [&] { db.EndTransaction(); }, false},
      {"explicit rollback", [&] { db.RollbackTransaction(); }, true},
      {"abandoned inner level", [&] {
         { DBTransaction inner(db); }
         // A refused Begin must not raise the depth: the single EndTransaction that follows has to
         // bring it to 0.
         EXPECT_EQ(MessageOf([&] { DBTransaction again(db); }), "DB: transaction already failed")
             << "no more writes on a transaction SQLite may already have ended";
         db.EndTransaction();
       }, true},
      {"failed commit", [&] {
         refuseCommit = true;
         db.EndTransaction();
       }, true},
  };
  for (auto& c : cases) {
    // The undo steps hold a reference to this string, which lives for one pass of the loop. Steps
    // left over after a commit would write to it in a later pass, so ending the transaction has to
    // drop them.
    std::string ran;
    refuseCommit = false;
    db.BeginTransaction();
    db.Exec("INSERT INTO t (id) VALUES (8)");  // SQLite skips the commit hook of an empty transaction
    // "a" is registered at depth 1 and "b" at depth 2. The inner Commit neither runs nor drops
    // "b", so both wait for the outermost end, and newest first gives "ba".
    db.OnRollback([&] { ran += "a"; });
    {
      DBTransaction inner(db);
      db.OnRollback([&] { ran += "b"; });
      inner.Commit();
    }
    // Some ways of ending throw. The message does not matter here; the checks below look at the
    // state left behind.
    try {
      c.end();
    } catch (const DBException&) {
    }
    EXPECT_EQ(ran, c.undone ? "ba" : "") << c.name;
    EXPECT_EQ(db.TransactionDepth(), 0) << c.name;
    EXPECT_NE(sqlite3_get_autocommit(db.Connection()), 0) << c.name;
  }
  refuseCommit = false;
  std::string late;
  db.OnRollback([&] { late += "x"; });  // outside a transaction: nothing to undo later
  // If the step registered above had been kept, this rollback would run it and late would be "x".
  db.BeginTransaction();
  db.RollbackTransaction();
  EXPECT_EQ(late, "");
}

// The connection keeps track of its statements, so Close can finalize them while a and b still
// hold their query objects. The objects stay usable afterwards: they report themselves released,
// and another Release does nothing. One of them is in the middle of its rows, the other has not
// been stepped.
TEST_F(SQLiteLayer, CloseReleasesStatementsTheirOwnersKept) {
  auto a = db.Query("SELECT id FROM t");
  auto b = db.Query("SELECT name FROM t");
  ASSERT_TRUE(a->Step());
  EXPECT_EQ(db.LiveQueryCount(), 2u);
  db.Close();  // would fail with SQLITE_BUSY if a statement were left unfinalized
  EXPECT_EQ(db.LiveQueryCount(), 0u);
  EXPECT_TRUE(a->IsReleased());
  EXPECT_NO_THROW(b->Release());
  EXPECT_FALSE(db.IsOpen());
  EXPECT_NO_THROW(db.Open(":memory:", true)) << "a closed connection opens again";
}

TEST(SQLiteOpen, FileIsUtf8WithARollbackJournal) {
  const std::string path = (std::filesystem::temp_directory_path() / "df-sqlite-open-test.db").string();
  // A file left by an earlier run would keep its old encoding, since SQLite fixes that when the
  // database is created.
  std::filesystem::remove(path);
  {
    SQLiteDB2 db;
    db.Open(path, true);
    auto q = db.Query("PRAGMA encoding");
    ASSERT_TRUE(q->Step());
    EXPECT_EQ(q->GetString("encoding"), "UTF-8");
    auto j = db.Query("PRAGMA journal_mode");
    ASSERT_TRUE(j->Step());
    // "delete" is SQLite's rollback journal mode, in which the journal file is removed at commit.
    EXPECT_EQ(j->GetString("journal_mode"), "delete");
    auto s = db.Query("PRAGMA synchronous");
    ASSERT_TRUE(s->Step());
    EXPECT_EQ(s->GetInt("synchronous"), 2) << "FULL";
  }
  EXPECT_TRUE(std::filesystem::exists(path));
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace df
