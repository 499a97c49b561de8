// LMDB's side: the same steps on one table of records by number (each
// tape's 2439 bytes) and one table per key whose entries are the key and
// the tape's number, duplicates allowed and kept in number order, so that
// its order is the engine's. MDB_NOSYNC (no sync at any commit) is its
// fastest setting; every step is one transaction and opens and closes the
// environment inside its clock, as the other sides do. Its rebuild is a
// compacting copy (every table written anew, free pages left out) that
// then takes the old file's name, as VACUUM and the floor's rebuild do.
#include <lmdb.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/sides.h"
#include "tapedb/tapedb.h"

namespace bench {
namespace {

constexpr const char* DatabaseFile = "tapes.mdb";
constexpr const char* CompactedFile = "tapes.new";
constexpr const char* KeyTables[] = {"artist", "side_a", "side_b"};

void Check(int result, std::string_view what) {
  if (result != MDB_SUCCESS) Abandon("LMDB", std::string(what) + ": " + mdb_strerror(result));
}

MDB_val ValOf(const void* bytes, size_t length) { return MDB_val{length, const_cast<void*>(bytes)}; }

// The environment with its four tables, open until the object goes; one
// transaction at a time.
class Environment {
 public:
  explicit Environment(const Workload& workload) {
    Check(mdb_env_create(&env_), "mdb_env_create");
    Check(mdb_env_set_maxdbs(env_, 4), "mdb_env_set_maxdbs");
    // Room for every record on pages of its own and the keys beside them;
    // the file grows only as far as it is used.
    const size_t map = (size_t{64} << 20) + static_cast<size_t>(workload.TapeCount()) * (size_t{12} << 10);
    Check(mdb_env_set_mapsize(env_, map), "mdb_env_set_mapsize");
    Check(mdb_env_open(env_, DatabaseFile, MDB_NOSUBDIR | MDB_NOSYNC, 0644), "mdb_env_open");
  }
  ~Environment() {
    if (txn_ != nullptr) mdb_txn_abort(txn_);
    mdb_env_close(env_);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  void Begin(bool write) {
    Check(mdb_txn_begin(env_, nullptr, write ? 0 : MDB_RDONLY, &txn_), "mdb_txn_begin");
    const unsigned create = write ? MDB_CREATE : 0;
    Check(mdb_dbi_open(txn_, "tapes", create | MDB_INTEGERKEY, &tapes_), "mdb_dbi_open");
    for (int k = 0; k < tapedb::TapeKeyCount; ++k) {
      Check(mdb_dbi_open(txn_, KeyTables[k], create | MDB_DUPSORT | MDB_INTEGERDUP | MDB_DUPFIXED, &keys_[k]),
            "mdb_dbi_open");
    }
  }
  void Commit() {
    Check(mdb_txn_commit(txn_), "mdb_txn_commit");
    txn_ = nullptr;
  }
  void End() {
    mdb_txn_abort(txn_);
    txn_ = nullptr;
  }

  void PutTape(uint32_t id, const tapedb::TapeRecord& tape) {
    MDB_val key = ValOf(&id, sizeof id);
    MDB_val data = ValOf(&tape, tapedb::TapeRecordLength);
    Check(mdb_put(txn_, tapes_, &key, &data, 0), "mdb_put");
  }
  // Copies the record out, as GetRec does.
  void GetTape(uint32_t id, tapedb::TapeRecord& tape) {
    MDB_val key = ValOf(&id, sizeof id);
    MDB_val data{};
    Check(mdb_get(txn_, tapes_, &key, &data), "mdb_get");
    if (data.mv_size != tapedb::TapeRecordLength) Abandon("LMDB", "a tape of the wrong length");
    std::memcpy(&tape, data.mv_data, tapedb::TapeRecordLength);
    KeepCopy(&tape);
  }
  void DeleteTape(uint32_t id) {
    MDB_val key = ValOf(&id, sizeof id);
    Check(mdb_del(txn_, tapes_, &key, nullptr), "mdb_del");
  }
  // The tape's three keys; an empty key has no entry, as in the engine.
  void PutKeys(uint32_t id, const tapedb::TapeRecord& tape) {
    for (int k = 1; k <= tapedb::TapeKeyCount; ++k) {
      const std::string text = tapedb::TapeKey(tape, k);
      if (text.empty()) continue;
      MDB_val key = ValOf(text.data(), text.size());
      MDB_val data = ValOf(&id, sizeof id);
      Check(mdb_put(txn_, keys_[k - 1], &key, &data, 0), "mdb_put");
    }
  }
  void DeleteKeys(uint32_t id, const tapedb::TapeRecord& tape) {
    for (int k = 1; k <= tapedb::TapeKeyCount; ++k) {
      const std::string text = tapedb::TapeKey(tape, k);
      if (text.empty()) continue;
      MDB_val key = ValOf(text.data(), text.size());
      MDB_val data = ValOf(&id, sizeof id);
      Check(mdb_del(txn_, keys_[k - 1], &key, &data), "mdb_del");
    }
  }

  MDB_env* env() { return env_; }
  MDB_txn* txn() { return txn_; }
  MDB_dbi tapes() const { return tapes_; }
  MDB_dbi keys(int k) const { return keys_[k - 1]; }

 private:
  MDB_env* env_ = nullptr;
  MDB_txn* txn_ = nullptr;
  MDB_dbi tapes_ = 0;
  MDB_dbi keys_[tapedb::TapeKeyCount] = {};
};

class Cursor {
 public:
  Cursor(Environment& env, MDB_dbi dbi) { Check(mdb_cursor_open(env.txn(), dbi, &cursor_), "mdb_cursor_open"); }
  ~Cursor() { mdb_cursor_close(cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;

  // False at the end.
  bool Get(MDB_cursor_op op, MDB_val& key, MDB_val& data) {
    const int result = mdb_cursor_get(cursor_, &key, &data, op);
    if (result == MDB_NOTFOUND) return false;
    Check(result, "mdb_cursor_get");
    return true;
  }

 private:
  MDB_cursor* cursor_ = nullptr;
};

uint32_t IdOf(const MDB_val& data) {
  uint32_t id = 0;
  if (data.mv_size != sizeof id) Abandon("LMDB", "an entry of the wrong size");
  std::memcpy(&id, data.mv_data, sizeof id);
  return id;
}

std::string_view TextOf(const MDB_val& key) {
  return std::string_view(static_cast<const char*>(key.mv_data), key.mv_size);
}

void Add(const Workload& workload, StepClock& clock) {
  clock.Start();
  {
    Environment env(workload);
    env.Begin(true);
    clock.Stop();
    OverTapes(workload, clock, [&](int32_t i, const tapedb::TapeRecord& tape) {
      env.PutTape(static_cast<uint32_t>(i), tape);
      env.PutKeys(static_cast<uint32_t>(i), tape);
    });
    clock.Start();
    env.Commit();
  }
  clock.Stop();
}

void WalkOpen(Environment& env, WalkTally& tally) {
  Cursor artists(env, env.keys(tapedb::ArtistKey));
  tapedb::TapeRecord tape;
  MDB_val key{}, data{};
  for (MDB_cursor_op op = MDB_FIRST; artists.Get(op, key, data); op = MDB_NEXT) {
    const uint32_t id = IdOf(data);
    env.GetTape(id, tape);
    tally.Visit(static_cast<int32_t>(id));
  }
}

void Walk(const Workload& workload, StepClock& clock, SideRun& run) {
  clock.Start();
  {
    Environment env(workload);
    env.Begin(false);
    WalkOpen(env, run.walk);
    env.End();
  }
  clock.Stop();
}

void WalkAgain(const Workload& workload, StepClock& clock, SideRun& run) {
  Environment env(workload);
  env.Begin(false);
  WalkTally first;
  WalkOpen(env, first);
  clock.Start();
  WalkOpen(env, run.walk_again);
  clock.Stop();
  env.End();
}

// The first entry whose key is not less than the one asked for, with its
// smallest number, as SearchKey finds.
void Lookups(const Workload& workload, StepClock& clock, SideRun& run) {
  clock.Start();
  {
    Environment env(workload);
    env.Begin(false);
    {
      Cursor artists(env, env.keys(tapedb::ArtistKey));
      tapedb::TapeRecord tape;
      clock.Stop();
      OverLookups(workload, clock, [&](int32_t, const std::string& text) {
        MDB_val key = ValOf(text.data(), text.size());
        MDB_val data{};
        if (!artists.Get(MDB_SET_RANGE, key, data)) Abandon("LMDB", "a lookup that found nothing");
        const uint32_t id = IdOf(data);
        env.GetTape(id, tape);
        run.lookup_fold = Fold(run.lookup_fold, static_cast<int32_t>(id));
      });
      clock.Start();
    }
    env.End();
  }
  clock.Stop();
}

// Every artist key in order that holds the text, each of its tapes read.
void Search(const Workload& workload, StepClock& clock, SideRun& run) {
  clock.Start();
  {
    Environment env(workload);
    env.Begin(false);
    {
      Cursor artists(env, env.keys(tapedb::ArtistKey));
      tapedb::TapeRecord tape;
      MDB_val key{}, data{};
      for (MDB_cursor_op op = MDB_FIRST; artists.Get(op, key, data); op = MDB_NEXT_NODUP) {
        if (TextOf(key).find(UnknownArtist) == std::string_view::npos) continue;
        do {
          env.GetTape(IdOf(data), tape);
          ++run.search_found;
        } while (artists.Get(MDB_NEXT_DUP, key, data));
      }
    }
    env.End();
  }
  clock.Stop();
}

void Update(const Workload& workload, StepClock& clock) {
  clock.Start();
  {
    Environment env(workload);
    env.Begin(true);
    tapedb::TapeRecord tape;
    for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
      env.GetTape(static_cast<uint32_t>(i), tape);
      ChangeForUpdate(tape);
      env.PutTape(static_cast<uint32_t>(i), tape);
    }
    env.Commit();
  }
  clock.Stop();
}

// The tape is read, then deleted with its keys.
void Delete(const Workload& workload, StepClock& clock) {
  clock.Start();
  {
    Environment env(workload);
    env.Begin(true);
    tapedb::TapeRecord tape;
    for (int32_t i = 1; i <= workload.TapeCount(); ++i) {
      if (!DeletedTape(i)) continue;
      env.GetTape(static_cast<uint32_t>(i), tape);
      env.DeleteKeys(static_cast<uint32_t>(i), tape);
      env.DeleteTape(static_cast<uint32_t>(i));
    }
    env.Commit();
  }
  clock.Stop();
}

void Rebuild(const Workload& workload, StepClock& clock) {
  clock.Start();
  {
    Environment env(workload);
    Check(mdb_env_copy2(env.env(), CompactedFile, MDB_CP_COMPACT), "mdb_env_copy2");
  }
  if (std::rename(CompactedFile, DatabaseFile) != 0) Abandon("LMDB", "the compacted copy cannot be renamed");
  clock.Stop();
}

// Every record read back in number order, and every key table walked,
// off the clock.
void CheckContents(const Workload& workload, const Contents& contents, Stage stage) {
  Environment env(workload);
  env.Begin(false);
  {
    Cursor rows(env, env.tapes());
    MDB_val key{}, data{};
    MDB_cursor_op op = MDB_FIRST;
    size_t at = 0;
    CheckRecords("LMDB", contents, stage, Numbering::Kept, [&](int32_t rec_num, tapedb::TapeRecord& tape) {
      const bool there = rows.Get(op, key, data);
      op = MDB_NEXT;
      if (!there || IdOf(key) != static_cast<uint32_t>(rec_num) || data.mv_size != tapedb::TapeRecordLength) {
        return false;
      }
      std::memcpy(&tape, data.mv_data, tapedb::TapeRecordLength);
      ++at;
      return true;
    });
    if (at != contents.Tapes(stage).size() || rows.Get(op, key, data)) CountMismatch("LMDB", stage);
  }
  for (int k = 1; k <= tapedb::TapeKeyCount; ++k) {
    IndexCheck index("LMDB", contents, k, stage, Numbering::Kept);
    Cursor walk(env, env.keys(k));
    MDB_val key{}, data{};
    for (MDB_cursor_op op = MDB_FIRST; walk.Get(op, key, data); op = MDB_NEXT) {
      index.Entry(TextOf(key), static_cast<int32_t>(IdOf(data)));
    }
    index.End();
  }
  env.End();
}

}  // namespace

SideRun RunLmdb(const Workload& workload, const Contents& contents) {
  const ScratchDirectory scratch;
  SideRun run;
  run.steps[AddStep] = Measure([&](StepClock& clock) { Add(workload, clock); });
  run.steps[WalkStep] = Measure([&](StepClock& clock) { Walk(workload, clock, run); });
  run.steps[WalkAgainStep] = Measure([&](StepClock& clock) { WalkAgain(workload, clock, run); });
  run.steps[LookupStep] = Measure([&](StepClock& clock) { Lookups(workload, clock, run); });
  run.steps[SearchStep] = Measure([&](StepClock& clock) { Search(workload, clock, run); });
  run.steps[UpdateStep] = Measure([&](StepClock& clock) { Update(workload, clock); });
  CheckContents(workload, contents, Stage::Updated);
  run.steps[DeleteStep] = Measure([&](StepClock& clock) { Delete(workload, clock); });
  run.steps[MenuRebuildStep] = Measure([&](StepClock& clock) { Rebuild(workload, clock); });
  CheckContents(workload, contents, Stage::Rebuilt);
  run.steps[RebuildStep] = Measure([&](StepClock& clock) { Rebuild(workload, clock); });
  CheckContents(workload, contents, Stage::Rebuilt);
  return run;
}

}  // namespace bench
