// Ground for the tree tests: an open Fileblock with three indexes over the
// smallest PageStack the engine accepts, so that pages are evicted and read
// again all the time.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "isam/isam.h"
#include "isam/tests/common/engine_fixture.h"
#include "isam/tests/common/tree_checker.h"

namespace isam::test {

// Index 1: keys of up to 10 characters, no duplicates; index 2: the same
// with duplicates; index 3: keys of up to 55 characters, no duplicates.
inline constexpr int Unique = 1;
inline constexpr int Dup = 2;
inline constexpr int Long = 3;

// Fixed-width key text of n, so that key order is number order.
inline std::string NumKey(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%05d", n);
  return text;
}

class TreeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(InitPageStackOf(MaxHeight), MaxHeight);
    fb_ =
        std::make_unique<HandMadeFileblock>("TREE", 64, std::initializer_list<KeyListEntry>{{10, 0}, {10, 1}, {55, 0}});
  }
  void TearDown() override {
    fb_.reset();
    EngineTest::TearDown();
  }

  Fileblock fb() { return fb_->get(); }
  KeyDescriptor& index(int k) { return (*fb_)->Key(k); }

  // AddKey/DeleteKey of NumKey(n) with record number n, expecting success.
  void Add(int k, int n) { AddOk(k, n, NumKey(n)); }
  void Del(int k, int n) { DeleteOk(k, n, NumKey(n)); }
  void AddRange(int k, int first, int last, int step = 1) {
    for (int n = first; n <= last; n += step) Add(k, n);
  }
  void AddOk(int k, int32_t rec, const std::string& key) {
    AddKey(fb(), k, rec, key);
    ASSERT_TRUE(IsamStatus.Ok) << "AddKey " << key << ": " << IsamStatus.Error;
  }
  void DeleteOk(int k, int32_t rec, const std::string& key) {
    DeleteKey(fb(), k, rec, key);
    ASSERT_TRUE(IsamStatus.Ok) << "DeleteKey " << key << ": " << IsamStatus.Error;
  }

  DiskPage Page(int k, int32_t p) { return ReadDiskPage(**fb_, k, p); }
  DiskPage Root(int k) { return Page(k, index(k).Root); }

  std::unique_ptr<HandMadeFileblock> fb_;
};

}  // namespace isam::test
