// SQLite's side: the same steps on one table that stores each tape's
// 2439 bytes as a blob beside its three keys, with an index on each key.
// It runs at its fastest setting without durability (no journal, no sync,
// exclusive locking, every step one transaction, the file read through a
// memory map as large as the library allows), or with full commit
// durability where the engine syncs (a rollback journal and its syncs at
// each commit of the update, the delete and the rebuilds), and with as
// much page cache as the engine's PageStack has. Each step opens and
// closes the database inside its clock, as on the engine's side.
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench/sides.h"
#include "tapedb/tapedb.h"

namespace bench {
namespace {

// The name is relative, so it resolves against the current directory. The steps all reopen this
// one file and work on what the step before left in it.
constexpr const char* DatabaseFile = "tapes.db";

// Run once, by Add, on an empty database: a second run would fail because the table exists, and
// Exec would stop the benchmark. INTEGER PRIMARY KEY makes id the rowid, which SQLite also keeps
// at the end of each index entry, so tapes_artist already yields rows in the order "artist, id"
// without a sort.
constexpr const char* Schema =
    "CREATE TABLE tapes(id INTEGER PRIMARY KEY, artist TEXT, side_a TEXT, side_b TEXT, rec BLOB);"
    "CREATE INDEX tapes_artist ON tapes(artist);"
    "CREATE INDEX tapes_side_a ON tapes(side_a);"
    "CREATE INDEX tapes_side_b ON tapes(side_b);";

class Statement;

// How a step opens the database: at SQLite's fastest, or durable.
struct Setting {
  SqliteSetting sqlite;
  bool durable;
};

class Database {
 public:
  explicit Database(Setting setting) {
    if (sqlite3_open_v2(DatabaseFile, &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      Fail("open");
    }
    Exec(setting.durable ? "PRAGMA synchronous=FULL; PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE;"
                         : "PRAGMA synchronous=OFF; PRAGMA journal_mode=OFF; PRAGMA locking_mode=EXCLUSIVE;");
    // A negative cache size is in KiB.
    Exec("PRAGMA cache_size=-" + std::to_string(setting.sqlite.cache_bytes / 1024) + ";");
    Exec("PRAGMA mmap_size=" + std::to_string(setting.sqlite.mmap_bytes) + ";");
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Runs all the statements in the string, in turn, and drops any rows they return.
  void Exec(const std::string& sql) {
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql);
  }
  // The message text belongs to the connection's latest call, so this must come before any other
  // call on it.
  [[noreturn]] void Fail(std::string_view what) const {
    Abandon("SQLite", std::string(what) + ": " + sqlite3_errmsg(db_));
  }

 private:
  friend class Statement;
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Database& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) db.Fail(sql);
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // The strings must outlive the next Step.
  void BindText(int at, const std::string& text) {
    // SQLITE_STATIC makes SQLite keep the pointer instead of a copy. Reset does not clear
    // bindings, so after a loop pass they may point at dead strings; the next pass must bind again
    // before it steps.
    Check(sqlite3_bind_text(stmt_, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
  }
  void BindBlob(int at, const void* bytes, size_t length) {
    Check(sqlite3_bind_blob(stmt_, at, bytes, static_cast<int>(length), SQLITE_STATIC));
  }
  void BindInt(int at, int32_t value) { Check(sqlite3_bind_int(stmt_, at, value)); }

  // True while there is a row; false when the statement is done.
  bool Step() {
    // Statements without rows, such as INSERT, do all their work in this one call and return
    // false. Constraint errors, a full disk and the like end the run here.
    const int result = sqlite3_step(stmt_);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) db_.Fail("step");
    return false;
  }
  void Reset() { Check(sqlite3_reset(stmt_)); }

  int32_t Int(int column) { return sqlite3_column_int(stmt_, column); }
  // Valid until the next Step.
  std::string_view Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text == nullptr ? std::string_view()
                           : std::string_view(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
  }
  // Copies a tape blob out of the row, as GetRec copies a record out.
  void CopyTape(int column, tapedb::TapeRecord& tape) {
    const void* bytes = sqlite3_column_blob(stmt_, column);
    if (bytes == nullptr || sqlite3_column_bytes(stmt_, column) != int{tapedb::TapeRecordLength}) {
      db_.Fail("a tape of the wrong length");
    }
    std::memcpy(&tape, bytes, tapedb::TapeRecordLength);
    KeepCopy(&tape);
  }

 private:
  void Check(int result) {
    if (result != SQLITE_OK) db_.Fail("bind");
  }

  Database& db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Each step opens the database, works in one transaction and closes it,
// all inside its clock.
void Add(const Workload& workload, Setting setting, StepClock& clock) {
  clock.Start();
  {
    Database db(setting);
    db.Exec(Schema);
    db.Exec("BEGIN");
    {
      Statement insert(db, "INSERT INTO tapes(id, artist, side_a, side_b, rec) VALUES (?1, ?2, ?3, ?4, ?5)");
      clock.Stop();
      OverTapes(workload, clock, [&](int32_t i, const tapedb::TapeRecord& tape) {
        const std::string artist = tapedb::TapeKey(tape, tapedb::ArtistKey);
        const std::string side_a = tapedb::TapeKey(tape, tapedb::SideATitleKey);
        const std::string side_b = tapedb::TapeKey(tape, tapedb::SideBTitleKey);
        insert.BindInt(1, i);
        insert.BindText(2, artist);
        insert.BindText(3, side_a);
        insert.BindText(4, side_b);
        insert.BindBlob(5, &tape, tapedb::TapeRecordLength);
        insert.Step();
        insert.Reset();
      });
      clock.Start();
    }
    db.Exec("COMMIT");
  }
  clock.Stop();
}

void WalkOpen(Database& db, WalkTally& tally) {
  Statement walk(db, "SELECT id, rec FROM tapes ORDER BY artist, id");
  tapedb::TapeRecord tape;
  while (walk.Step()) {
    walk.CopyTape(1, tape);
    tally.Visit(walk.Int(0));
  }
}

void Walk(Setting setting, StepClock& clock, SideRun& run) {
  clock.Start();
  {
    Database db(setting);
    db.Exec("BEGIN");
    WalkOpen(db, run.walk);
    db.Exec("COMMIT");
  }
  clock.Stop();
}

// The second walk of one open, its cache and mapping already filled.
void WalkAgain(Setting setting, StepClock& clock, SideRun& run) {
  Database db(setting);
  db.Exec("BEGIN");
  WalkTally first;
  WalkOpen(db, first);
  clock.Start();
  WalkOpen(db, run.walk_again);
  clock.Stop();
  db.Exec("COMMIT");
}

// The first row whose artist is not less than the key, as SearchKey finds.
void Lookups(const Workload& workload, Setting setting, StepClock& clock, SideRun& run) {
  clock.Start();
  {
    Database db(setting);
    db.Exec("BEGIN");
    {
      Statement lookup(db, "SELECT id, rec FROM tapes WHERE artist >= ?1 ORDER BY artist, id LIMIT 1");
      tapedb::TapeRecord tape;
      clock.Stop();
      OverLookups(workload, clock, [&](int32_t, const std::string& key) {
        lookup.BindText(1, key);
        if (!lookup.Step()) db.Fail("a lookup that found nothing");
        lookup.CopyTape(1, tape);
        run.lookup_fold = Fold(run.lookup_fold, lookup.Int(0));
        lookup.Reset();
      });
      clock.Start();
    }
    db.Exec("COMMIT");
  }
  clock.Stop();
}

// Every row in artist order whose artist holds the text, as the search by
// artist offers them.
void Search(Setting setting, StepClock& clock, SideRun& run) {
  const std::string text(UnknownArtist);
  clock.Start();
  {
    Database db(setting);
    db.Exec("BEGIN");
    {
      Statement search(db, "SELECT id, rec FROM tapes WHERE instr(artist, ?1) > 0 ORDER BY artist, id");
      search.BindText(1, text);
      tapedb::TapeRecord tape;
      while (search.Step()) {
        search.CopyTape(1, tape);
        ++run.search_found;
      }
    }
    db.Exec("COMMIT");
  }
  clock.Stop();
}

void Update(const Workload& workload, Setting setting, StepClock& clock) {
  clock.Start();
  {
    Database db(setting);
    db.Exec("BEGIN");
    {
      Statement read(db, "SELECT rec FROM tapes WHERE id = ?1");
      Statement write(db, "UPDATE tapes SET rec = ?2 WHERE id = ?1");
      tapedb::TapeRecord tape;
      for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
        read.BindInt(1, i);
        if (!read.Step()) db.Fail("a tape that is not there");
        read.CopyTape(0, tape);
        read.Reset();
        ChangeForUpdate(tape);
        write.BindInt(1, i);
        write.BindBlob(2, &tape, tapedb::TapeRecordLength);
        write.Step();
        write.Reset();
      }
    }
    db.Exec("COMMIT");
  }
  clock.Stop();
}

void Delete(const Workload& workload, Setting setting, StepClock& clock) {
  clock.Start();
  {
    Database db(setting);
    db.Exec("BEGIN");
    {
      Statement erase(db, "DELETE FROM tapes WHERE id = ?1");
      for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
        if (!DeletedTape(i)) continue;
        erase.BindInt(1, i);
        erase.Step();
        erase.Reset();
      }
    }
    db.Exec("COMMIT");
  }
  clock.Stop();
}

// VACUUM rebuilds the table and every index; a REINDEX after it would
// only do that work again.
void Rebuild(Setting setting, StepClock& clock) {
  clock.Start();
  {
    Database db(setting);
    db.Exec("VACUUM");
  }
  clock.Stop();
}

// Every row read back in id order, and every index walked on its own (the
// query reads only the index's columns, so SQLite answers it from the
// index), off the clock.
void Check(const Contents& contents, Stage stage, SqliteSetting sqlite) {
  Database db({sqlite, false});
  const std::vector<int32_t> tapes = contents.Tapes(stage);
  {
    Statement rows(db, "SELECT id, rec FROM tapes ORDER BY id");
    size_t at = 0;
    CheckRecords("SQLite", contents, stage, Numbering::Kept, [&](int32_t rec_num, tapedb::TapeRecord& tape) {
      if (!rows.Step() || rows.Int(0) != rec_num) return false;
      rows.CopyTape(1, tape);
      ++at;
      return true;
    });
    if (at != tapes.size() || rows.Step()) CountMismatch("SQLite", stage);
  }
  constexpr const char* Walks[] = {"SELECT id, artist FROM tapes INDEXED BY tapes_artist ORDER BY artist, id",
                                   "SELECT id, side_a FROM tapes INDEXED BY tapes_side_a ORDER BY side_a, id",
                                   "SELECT id, side_b FROM tapes INDEXED BY tapes_side_b ORDER BY side_b, id"};
  for (int k = 1; k <= tapedb::TapeKeyCount; ++k) {
    IndexCheck index("SQLite", contents, k, stage, Numbering::Kept);
    Statement walk(db, Walks[k - 1]);
    while (walk.Step()) index.Entry(walk.Text(1), walk.Int(0));
    index.End();
  }
}

}  // namespace

int64_t SqliteLargestMap() {
  const ScratchDirectory scratch;
  sqlite3* db = nullptr;
  int64_t granted = 0;
  if (sqlite3_open_v2(DatabaseFile, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_exec(db, "PRAGMA mmap_size=9223372036854775807;", nullptr, nullptr, nullptr);
    if (sqlite3_prepare_v2(db, "PRAGMA mmap_size;", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      granted = sqlite3_column_int64(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return granted;
}

SideRun RunSqlite(const Workload& workload, const Contents& contents, SqliteSetting sqlite,
                  SqliteDurability durability) {
  const ScratchDirectory scratch;
  const Setting fastest{sqlite, false};
  // Where the engine syncs, the durable run does too.
  const Setting synced{sqlite, durability == SqliteDurability::Engine};
  SideRun run;
  run.steps[AddStep] = Measure([&](StepClock& clock) { Add(workload, fastest, clock); });
  run.steps[WalkStep] = Measure([&](StepClock& clock) { Walk(fastest, clock, run); });
  run.steps[WalkAgainStep] = Measure([&](StepClock& clock) { WalkAgain(fastest, clock, run); });
  run.steps[LookupStep] = Measure([&](StepClock& clock) { Lookups(workload, fastest, clock, run); });
  run.steps[SearchStep] = Measure([&](StepClock& clock) { Search(fastest, clock, run); });
  run.steps[UpdateStep] = Measure([&](StepClock& clock) { Update(workload, synced, clock); });
  Check(contents, Stage::Updated, sqlite);
  run.steps[DeleteStep] = Measure([&](StepClock& clock) { Delete(workload, synced, clock); });
  // Its rebuild opens and closes the database already.
  run.steps[MenuRebuildStep] = Measure([&](StepClock& clock) { Rebuild(synced, clock); });
  Check(contents, Stage::Rebuilt, sqlite);
  run.steps[RebuildStep] = Measure([&](StepClock& clock) { Rebuild(synced, clock); });
  Check(contents, Stage::Rebuilt, sqlite);
  return run;
}

}  // namespace bench
