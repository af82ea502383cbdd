// The generic table model on a small record class of its own: field discovery, ids, the
// saved-text cache, and a save that fails half-way.
#include <gtest/gtest.h>

#include <filesystem>
#include <chrono>
#include <set>
#include <thread>

#include "DbFixture.h"
#include "persistence/DBException.h"
#include "persistence/SQLiteDB2.h"
#include "persistence/WriteableDBTable2.h"

namespace df::test {
namespace {

// Runs the generic table code on record classes made for these tests, with a real file behind
// them. Each record class declares its stored fields in Class(), and TestTable hands that
// declaration to the table, which loads existing rows when it is created and writes changed fields
// on Save. Creating a second table on the same connection therefore acts as a restart. RawDb looks
// at the file from outside the tables: it reads committed rows, edits them, or installs triggers
// that make a save fail at a chosen field.
class BaseThing : public WriteableDBRecord {
 public:
  explicit BaseThing(DBTable& t) : WriteableDBRecord(t) {}
  static const DBRecordClass& Class() {
    static const DBRecordClass c = DBRecordClass::Of<BaseThing, WriteableDBRecord>(
        "BaseThing", [](DBFields<BaseThing>& f) { f.Add("inherited", &BaseThing::inherited, DBFieldAttribute("inh")); });
    return c;
  }
  int32_t inherited = 0;
};

// Declares one unprotected field and two protected ones. The flag true in DBFieldAttribute gives a
// field a hash row, and the text after it is the value restored when that hash fails.
class Thing : public BaseThing {
 public:
  explicit Thing(DBTable& t) : BaseThing(t) {}
  static const DBRecordClass& Class() {
    static const DBRecordClass c = DBRecordClass::Of<Thing, BaseThing>("Thing", [](DBFields<Thing>& f) {
      f.Add("name", &Thing::name, DBFieldAttribute("n"))
          .Add("until", &Thing::until, DBFieldAttribute("until", true, "MaxDateTime"))
          .Add("score", &Thing::score, DBFieldAttribute("score", true, "0"));
    });
    return c;
  }
  DBString name;
  int32_t notStored = 0;  // no declaration: never discovered
  DateTime until;
  SafeInt score;
};

// Rows are found by id and field name, so two members stored as "x" would share one row. Creating
// a table for this class must fail.
class Clash : public WriteableDBRecord {
 public:
  explicit Clash(DBTable& t) : WriteableDBRecord(t) {}
  static const DBRecordClass& Class() {
    static const DBRecordClass c = DBRecordClass::Of<Clash, WriteableDBRecord>("Clash", [](DBFields<Clash>& f) {
      f.Add("a", &Clash::a, DBFieldAttribute("x")).Add("b", &Clash::b, DBFieldAttribute("x"));
    });
    return c;
  }
  int32_t a = 0, b = 0;
};

// The record class varies but the table name is always "Things", so tables made on one connection
// work on the same rows.
template <class R>
class TestTable : public WriteableDBTable2 {
 public:
  static std::unique_ptr<TestTable> Create(std::shared_ptr<SQLiteDB2> db, bool hashes = true) {
    return DBTable::Make<TestTable>(std::move(db), hashes);
  }

 private:
  // The constructor is private, so tests get their tables through Create, and DBTable needs
  // friendship to construct one in Make.
  friend class DBTable;
  TestTable(std::shared_ptr<SQLiteDB2> db, bool hashes) : WriteableDBTable2(std::move(db), "Things", R::Class(), hashes) {}
};

class TableModel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time off each other's file.
    path = (std::filesystem::temp_directory_path() / ("df-table-model-" + std::to_string(::getpid()) + ".db")).string();
    std::filesystem::remove(path);
    db = std::make_shared<SQLiteDB2>();
    db->Open(path, true);
  }
  void TearDown() override {
    // A test may have closed the connection already, so Close has to accept a second call.
    db->Close();
    std::filesystem::remove(path);
  }
  std::string path;
  std::shared_ptr<SQLiteDB2> db;
};

TEST_F(TableModel, DiscoversOwnFieldsFirstThenBasesAndIdLast) {
  auto table = TestTable<Thing>::Create(db);
  EXPECT_EQ(table->FieldNames(), (std::vector<std::string>{"n", "until", "score", "inh", "id"}));
  // Rollback texts are held in stored form: "MaxDateTime" has become the seconds from year 1 to
  // 3000-12-31, which is 94670726400.
  EXPECT_EQ(table->ProtectedHashFields(),
            (std::map<std::string, std::string, std::less<>>{{"until", "94670726400"}, {"score", "0"}}));
  EXPECT_THROW(TestTable<Clash>::Create(db), DBException) << "two fields with one stored name";
}

TEST_F(TableModel, IdsFromTheCounterOrGivenAndAddRecordKeepsTheFirst) {
  {
    auto table = TestTable<Thing>::Create(db);
    for (int i = 0; i < 3; ++i) table->MakeNewObject<Thing>()->Save();
  }
  // The second table loads ids 1 to 3 from the file and continues its counter from the largest.
  auto table = TestTable<Thing>::Create(db);
  EXPECT_EQ(table->Count(), 3);
  EXPECT_EQ(table->MakeNewObject<Thing>(7)->id, 7);
  EXPECT_EQ(table->MaxId(), 3) << "a given id leaves the counter alone";
  EXPECT_EQ(table->MakeNewObject<Thing>()->id, 4);
  EXPECT_THROW(table->MakeNewObject<Thing>(7), DBException);

  DBRecord* first = table->GetRecordById(2);
  ASSERT_NE(first, nullptr);
  auto other = table->MakeRecord();
  other->id = 2;
  DBRecord* kept = table->AddRecord(std::move(other));
  EXPECT_EQ(kept, first) << "the record already there stays";
  EXPECT_EQ(table->GetRecordById(2), first);
  EXPECT_EQ(table->Records()[1].get(), first);
  // Three records were loaded, and ids 7 and 4 were made here. New records count before they are
  // saved, and the rejected duplicate does not.
  EXPECT_EQ(table->Count(), 5);
  EXPECT_EQ(table->GetObjectById<Thing>(99), nullptr);
}

TEST_F(TableModel, FirstSaveWritesProficoWithTheFirstHashRowAndTheCountAtTheEnd) {
  auto table = TestTable<Thing>::Create(db);
  Thing* t = table->MakeNewObject<Thing>();
  t->name = "a";
  t->score = SafeInt(3);
  t->Save();
  // A hash covers the value text, the field name and D, so score 3 gives "3score". "profico"
  // hashes the stored count, the id and the table name: 0, 1 and "Things" give "01Things". The
  // "rc" row under id 0 hashes the number of records and the table name.
  RawDb raw(path);
  // No device table here, so D is empty.
  EXPECT_EQ(raw.Rows("Things"), (std::vector<Row>{{0, "rc", Sha1Hex("1Things")},
                                                  {1, "h_score", Sha1Hex("3score")},
                                                  {1, "h_until", Sha1Hex("0until")},
                                                  {1, "id", "1"},
                                                  {1, "inh", "0"},
                                                  {1, "n", "a"},
                                                  {1, "profico", Sha1Hex("01Things")},
                                                  {1, "score", "3"},
                                                  {1, "until", "0"}}));
  // The hash-name pattern matches none of these names, so the stored count is 0.
  EXPECT_EQ(table->GetProtectedFieldCountInDb(1), 0);
  EXPECT_TRUE(table->CheckProtectedFieldCountHash(1));
}

// The hash-name pattern is SQLite's to judge; these rows show what loading makes of its
// verdict (on this SQLite, the pattern matches the name "h\\%" only).
TEST_F(TableModel, RowsMatchingTheHashNamePatternCountAsProtectedFields) {
  // "11Things" stands for a count of 1 on record 1. The last two cases differ only in the row "%",
  // which is the name h\% without its first two characters: a hash row needs the field it belongs
  // to, even when the count hash is right.
  struct Case {
    const char* name;
    std::string sql;
    bool tampered;
  } cases[] = {
      {"plain h_ names are no hash names", "INSERT INTO Things VALUES (1, 'h_other', 'x')", false},
      {"a matching name changes the count", "INSERT INTO Things VALUES (1, 'h\\%', 'x')", true},
      {"count hash updated but the named row missing",
       "INSERT INTO Things VALUES (1, 'h\\%', 'x'); UPDATE Things SET value = '" + Sha1Hex("11Things") +
           "' WHERE field = 'profico'",
       true},
      {"count hash updated and the named row present",
       "INSERT INTO Things VALUES (1, 'h\\%', 'x'), (1, '%', 'y'); UPDATE Things SET value = '" +
           Sha1Hex("11Things") + "' WHERE field = 'profico'",
       false},
  };
  for (const auto& c : cases) {
    // The cases share one file, so each begins by dropping the rows of the one before.
    RawDb(path).Exec("DROP TABLE IF EXISTS Things");
    {
      auto table = TestTable<Thing>::Create(db);
      table->MakeNewObject<Thing>()->Save();
    }
    RawDb(path).Exec(c.sql);
    auto table = TestTable<Thing>::Create(db);
    EXPECT_EQ(table->WasAbuseChange(), c.tampered) << c.name;
    // The added rows carry id 1 and so belong to the existing record instead of forming another.
    EXPECT_EQ(table->Count(), 1) << c.name;
  }
}

TEST_F(TableModel, ProtectedRollbackOfMaxDateTime) {
  {
    auto table = TestTable<Thing>::Create(db);
    table->MakeNewObject<Thing>()->Save();
  }
  // The row "h_until" keeps the hash of the old text, so the new value no longer matches it.
  RawDb(path).Exec("UPDATE Things SET value='5' WHERE field='until'");
  auto table = TestTable<Thing>::Create(db);
  EXPECT_TRUE(table->WasAbuseChange());
  EXPECT_EQ(table->GetObjectById<Thing>(1)->until, DateTime::FromParts(3000, 12, 31));
  // The saved-text cache must follow the value that was put back, because a save decides from it
  // which fields have changed.
  EXPECT_EQ(table->SavedTexts(1)->at("until"), "94670726400");
}

TEST_F(TableModel, AFailedSaveRollsBackAndTheNextSaveCommits) {
  auto table = TestTable<Thing>::Create(db);
  Thing* t = table->MakeNewObject<Thing>();
  t->Save();
  RawDb raw(path);
  // Fields are written in the order n, until, score, inh. The refusal at "inh" thus comes after
  // "n" has been inserted, and the rollback has something to undo.
  raw.Exec("CREATE TRIGGER no_inh BEFORE UPDATE ON Things WHEN NEW.field = 'inh' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  t->name = "changed";  // written before the refused field
  t->inherited = 9;
  try {
    t->Save();
    ADD_FAILURE() << "the save should fail";
  } catch (const DBException& e) {
    EXPECT_EQ(std::string(e.what()), "SQLite step fail! error: refused");
  }
  EXPECT_EQ(db->TransactionDepth(), 0);
  EXPECT_EQ(raw.Value("Things", 1, "n"), "<none>") << "nothing of the failed save is stored";

  raw.Exec("DROP TRIGGER no_inh");
  t->score = SafeInt(1);
  // The failed save must not leave "changed" in the saved-text cache, or this save would take the
  // name as stored and skip it.
  t->Save();
  EXPECT_EQ(raw.Value("Things", 1, "n"), "changed") << "the fields of the failed save are written again";
  EXPECT_EQ(raw.Value("Things", 1, "inh"), "9");
  EXPECT_EQ(raw.Value("Things", 1, "score"), "1");
  EXPECT_EQ(db->TransactionDepth(), 0);
}

TEST_F(TableModel, AFailedFirstSaveStaysNewForTheNextSave) {
  auto table = TestTable<Thing>::Create(db);
  RawDb raw(path);
  // The record count is the last row of a first save, so the trigger lets the record's own rows
  // through before everything is rolled back.
  raw.Exec("CREATE TRIGGER no_rc BEFORE INSERT ON Things WHEN NEW.field = 'rc' BEGIN SELECT RAISE(ABORT, 'no'); END");
  Thing* t = table->MakeNewObject<Thing>();
  EXPECT_THROW(t->Save(), DBException);
  EXPECT_TRUE(raw.Rows("Things").empty());
  raw.Exec("DROP TRIGGER no_rc");
  // The count is refreshed for new records only. If the failed attempt had cleared that state, the
  // rows would be stored without an "rc" row.
  t->Save();
  EXPECT_EQ(raw.Value("Things", 0, "rc"), Sha1Hex("1Things")) << "the retry still counts the record";
}

TEST_F(TableModel, DeleteObjectRefreshesTheCountAndUnknownIdsDoNothing) {
  auto table = TestTable<Thing>::Create(db);
  table->MakeNewObject<Thing>()->Save();
  table->MakeNewObject<Thing>()->Save();
  table->DeleteObject(42);
  table->DeleteObject(1);
  RawDb raw(path);
  // One of two records is left, so the count inside the hash is 1 again; an old hash would make
  // the reload below report tampering.
  EXPECT_EQ(raw.Value("Things", 0, "rc"), Sha1Hex("1Things"));
  EXPECT_EQ(raw.Value("Things", 1, "id"), "<none>");
  EXPECT_EQ(table->Count(), 1);
  auto reloaded = TestTable<Thing>::Create(db);
  EXPECT_FALSE(reloaded->WasAbuseChange());
}

TEST_F(TableModel, ASaveWaitsForAReaderOfTheFileInsteadOfFailing) {
  auto table = TestTable<Thing>::Create(db);
  Thing* t = table->MakeNewObject<Thing>();
  t->Save();
  RawDb reader(path);
  // The open transaction keeps the read lock after the SELECT has finished. In rollback-journal
  // mode a writer cannot commit until that lock is gone.
  reader.Exec("BEGIN; SELECT COUNT(*) FROM Things;");  // holds a read lock
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    reader.Exec("COMMIT");
  });
  t->name = "after the reader";
  EXPECT_NO_THROW(t->Save());
  // The thread uses reader by reference, so it has to end before reader goes out of scope.
  release.join();
  EXPECT_EQ(RawDb(path).Value("Things", 1, "n"), "after the reader");
}

TEST_F(TableModel, SavesAfterCloseAreDroppedAndMemoryKeepsTheValue) {
  auto table = TestTable<Thing>::Create(db);
  Thing* t = table->MakeNewObject<Thing>();
  t->Save();
  db->Close();
  t->name = "late";
  EXPECT_NO_THROW(t->Save());
  EXPECT_EQ(t->name, "late");
  // The first save had no name to write, so a missing row shows that the late save did not reach
  // the file.
  EXPECT_EQ(RawDb(path).Value("Things", 1, "n"), "<none>");
}

}  // namespace
}  // namespace df::test
