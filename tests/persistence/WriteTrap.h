#pragma once
// Stands between SQLite and the disk: before each write to a main database file (not to its
// journal) it calls the test's hook with the write's number, so a test can copy the files or
// kill the process exactly there, in the middle of a save's page writes. Connections opened
// while a trap is alive use it; one trap at a time.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <functional>
#include <new>

namespace df::test {

class WriteTrap {
 public:
  /// `hook(n, file)` runs before the n-th write (from 1) to a main database file at `file`.
  using Hook = std::function<void(int n, const char* file)>;

  explicit WriteTrap(Hook hook) {
    EXPECT_EQ(Current(), nullptr) << "one trap at a time";
    _hook = std::move(hook);
    _real = sqlite3_vfs_find(nullptr);
    _vfs = *_real;
    _vfs.zName = "df-write-trap";
    _vfs.szOsFile = static_cast<int>(sizeof(File)) + _real->szOsFile;
    _vfs.xOpen = &Open;
    Current() = this;
    EXPECT_EQ(sqlite3_vfs_register(&_vfs, 1), SQLITE_OK);
  }
  ~WriteTrap() {
    sqlite3_vfs_unregister(&_vfs);
    sqlite3_vfs_register(_real, 1);
    Current() = nullptr;
  }
  WriteTrap(const WriteTrap&) = delete;
  WriteTrap& operator=(const WriteTrap&) = delete;

  int Writes() const { return _writes; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
    const char* name;
  };

  static WriteTrap*& Current() {
    static WriteTrap* trap = nullptr;
    return trap;
  }
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    WriteTrap& trap = *Current();
    File* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(f) + sizeof(File));
    file->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    file->name = name;
    file->base.pMethods = nullptr;
    const int rc = trap._real->xOpen(trap._real, name, file->real, flags, outFlags);
    if (file->real->pMethods) file->base.pMethods = &Methods();
    return rc;
  }

  static const sqlite3_io_methods& Methods() {
    // Version 1: no shared memory and no mapping, which a rollback-journal file never needs.
    static const sqlite3_io_methods m = [] {
      sqlite3_io_methods io{};
      io.iVersion = 1;
      io.xClose = [](sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); };
      io.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); };
      io.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        File* file = reinterpret_cast<File*>(f);
        if (file->mainDb) {
          WriteTrap& trap = *Current();
          trap._hook(++trap._writes, file->name);
        }
        return Real(f)->pMethods->xWrite(Real(f), b, n, o);
      };
      io.xTruncate = [](sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); };
      io.xSync = [](sqlite3_file* f, int fl) { return Real(f)->pMethods->xSync(Real(f), fl); };
      io.xFileSize = [](sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); };
      io.xLock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); };
      io.xUnlock = [](sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); };
      io.xCheckReservedLock = [](sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); };
      io.xFileControl = [](sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); };
      io.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
      io.xDeviceCharacteristics = [](sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
      return io;
    }();
    return m;
  }

  Hook _hook;
  sqlite3_vfs* _real = nullptr;
  sqlite3_vfs _vfs{};
  int _writes = 0;
};

}  // namespace df::test
