/*
 * Drives a keyed value store through its public calls and checks what it stores, finds by type and
 * tells its listeners. Each test builds its own KeyStorage, so no state passes from one test to
 * the next. Listeners run inside the call that writes, which is why the tests record into local
 * variables by reference and assert right after the write. A write with an empty value is a
 * deletion, and the last argument of a write names the operation that the notifications carry.
 */
#include "core/key_storage.h"

#include "base_testing/fake_process_log.h"
#include "testing/test_records.h"

#include <gtest/gtest.h>

namespace {

using namespace CoreTest;
using Storage::KeyStorage;
using Storage::NotifyBatch;

// Gives the keys in visiting order and unsorted, so a test can see which slot each key sits in.
// Returning true keeps the visit going to the end.
std::vector<std::wstring> Keys(Storage::IKeyStorage& s) {
  std::vector<std::wstring> keys;
  s.ForEachValue([&](const std::wstring& k, Storage::ValuePtr) {
    keys.push_back(k);
    return true;
  });
  return keys;
}

TEST(KeyStorage, DeletionMovesTheLastSlotIntoTheHole) {
  KeyStorage s;
  s.SetValue(L"A", Num(1), nullptr);
  s.SetValue(L"B", Num(2), nullptr);
  s.SetValue(L"C", Text(L"c"), nullptr);
  // A, B and C sit in slots 0, 1 and 2. Deleting A frees slot 0 and the last slot, C, is moved
  // there, so the visit gives C, then B. Code that visits must not count on insertion order once
  // something was deleted.
  s.SetValue(L"A", nullptr, nullptr);
  EXPECT_EQ(Keys(s), (std::vector<std::wstring>{L"C", L"B"}));
  EXPECT_EQ(s.GetCount(), 2u);
  EXPECT_EQ(NumOf(s.GetValue(L"B")), 2);
  EXPECT_FALSE(s.GetValue(L"A"));
  // The type index followed the move: C (now slot 0) is still found by its type.
  std::vector<Storage::KeyValuePair> texts;
  EXPECT_TRUE(s.GetKeyValuesOfType(texts, TextRecordTypeId));
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].first, L"C");
  std::vector<Storage::ValuePtr> nums;
  EXPECT_TRUE(s.GetValuesOfType(nums, NumberRecordTypeId));
  EXPECT_EQ(nums.size(), 1u);
  s.SetValue(L"C", nullptr, nullptr);
  s.SetValue(L"B", nullptr, nullptr);
  EXPECT_TRUE(s.IsEmpty());
  // The assignment empties the vector before the call receives it. With the last number gone, the
  // lookup by type reports false.
  EXPECT_FALSE(s.GetValuesOfType(nums = {}, NumberRecordTypeId));
}

TEST(KeyStorage, TypedReadOfAnotherTypeIsEmpty) {
  KeyStorage s;
  s.SetValue(L"k", Text(L"x"), nullptr);
  // The typed read compares the stored type with the requested one, so a text under the key reads
  // as empty, just as a missing key would.
  EXPECT_FALSE(s.GetValue<NumberRecord>(L"k"));
  EXPECT_TRUE(s.GetValue<TextRecord>(L"k"));
  // Replacing it by another type moves the key between the type indexes.
  s.SetValue(L"k", Num(3), nullptr);
  std::vector<Storage::ValuePtr> out;
  // False means that no key of this type is left: the old type index must lose the key in the same
  // write that adds it to the new one.
  EXPECT_FALSE(s.GetValuesOfType(out, TextRecordTypeId));
  EXPECT_TRUE(s.GetValuesOfType(out, NumberRecordTypeId));
}

TEST(KeyStorage, NotificationsOfSetAndDelete) {
  KeyStorage s;
  std::vector<NotifyBatch> seen;
  s.AddChangeListener([&](const NotifyBatch& b) { seen.push_back(b); });
  // Kept in a variable so that the batches can be compared by pointer with the very object that
  // was stored.
  auto v = Num(1);
  s.SetValue(L"a", v, nullptr);
  s.SetValue(L"a", v, nullptr);  // the same object again is still a change
  // Deleting an absent key changes nothing and tells nobody, so the four writes here give three
  // batches.
  s.SetValue(L"missing", nullptr, nullptr);
  s.SetValue(L"a", nullptr, nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0][0].OldValue);
  EXPECT_EQ(seen[1][0].OldValue, seen[1][0].NewValue);
  // A deletion has no new value, so the entry's type id is that of the value removed.
  EXPECT_EQ(seen[2][0].TypeId, NumberRecordTypeId);
  EXPECT_FALSE(seen[2][0].NewValue);
  EXPECT_EQ(seen[2][0].OldValue, v);
}

TEST(KeyStorage, KeyListenerGetsOneEntryBatchesEvenInsideLargerBatches) {
  KeyStorage s;
  std::vector<NotifyBatch> seen;
  s.AddKeyChangeListener(L"b", [&](const NotifyBatch& b) { seen.push_back(b); });
  // The key b is written twice in one batch. Its listener is called once for each of the two
  // entries, with 2 and then 4, and hears nothing of a or c.
  s.SetValues({{L"a", Num(1)}, {L"b", Num(2)}, {L"c", Num(3)}, {L"b", Num(4)}}, nullptr);
  s.SetValue(L"a", Num(5), nullptr);
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& b : seen) {
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].Key, L"b");
  }
  // Each entry keeps the value of its own write: the first still shows 2 although 4 replaced it
  // within the same call.
  EXPECT_EQ(NumOf(seen[0][0].NewValue), 2);
  EXPECT_EQ(NumOf(seen[1][0].NewValue), 4);
}

TEST(KeyStorage, TypeListenersGetOnlyTheirOwnEntriesOfAMixedBatch) {
  KeyStorage s;
  std::vector<NotifyBatch> nums, texts, all;
  std::vector<std::string> order;
  // Registered first but called last: the order of the calls follows the kind of listener, not the
  // order of registration.
  s.AddChangeListener([&](const NotifyBatch& b) {
    all.push_back(b);
    order.push_back("all");
  });
  s.AddTypeChangeListener(TextRecordTypeId, [&](const NotifyBatch& b) {
    texts.push_back(b);
    order.push_back("text");
  });
  s.AddTypeChangeListener(NumberRecordTypeId, [&](const NotifyBatch& b) {
    nums.push_back(b);
    order.push_back("num");
  });
  s.AddKeyChangeListener(L"t", [&](const NotifyBatch&) { order.push_back("key"); });
  s.SetValues({{L"n1", Num(1)}, {L"t", Text(L"x")}, {L"n2", Num(2)}}, nullptr);
  // Key listeners, then type listeners in ascending type-id order, then change listeners.
  EXPECT_EQ(order, (std::vector<std::string>{"key", "num", "text", "all"}));
  ASSERT_EQ(nums.size(), 1u);
  // The number listeners get one batch with n1 and n2 in written order; the text entry between
  // them is left out.
  ASSERT_EQ(nums[0].size(), 2u);
  EXPECT_EQ(nums[0][0].Key, L"n1");
  EXPECT_EQ(nums[0][1].Key, L"n2");
  ASSERT_EQ(texts[0].size(), 1u);
  EXPECT_EQ(all[0].size(), 3u);

  // A batch of one type id hands its listeners the whole batch.
  s.SetValues({{L"n1", Num(3)}, {L"n2", Num(4)}}, nullptr);
  EXPECT_EQ(nums[1].size(), 2u);

  // Replacing X by Y under one key tells Y's listeners only.
  s.SetValue(L"t", Num(9), nullptr);
  // The type of the new value picks the listeners. The number listener goes from two batches to
  // three, while the text listener stays at one and must not expect to hear that its record was
  // replaced.
  EXPECT_EQ(texts.size(), 1u);
  EXPECT_EQ(nums.size(), 3u);
}

TEST(KeyStorage, NestedWriteCarriesTheOuterOperation) {
  KeyStorage s;
  auto outer = Storage::MakeOperationInfo(L"Outer");
  auto inner = Storage::MakeOperationInfo(L"Inner");
  EXPECT_EQ(outer->Section, L"System");
  EXPECT_EQ(outer->Id.size(), 35u);
  // Two operations made one after the other must differ in Id.
  EXPECT_NE(outer->Id, inner->Id);
  Storage::OperationInfoPtr nestedInfo;
  // This write runs while the write of a is still notifying. The outer operation holds the slot,
  // so the inner one passed here is not used.
  s.AddKeyChangeListener(L"a", [&](const NotifyBatch&) { s.SetValue(L"b", Num(2), inner); });
  s.AddKeyChangeListener(L"b", [&](const NotifyBatch& b) { nestedInfo = b[0].Info; });
  s.SetValue(L"a", Num(1), outer);
  EXPECT_EQ(nestedInfo, outer);
  // The write opened the scope itself, so the slot is empty again once the write returns.
  EXPECT_FALSE(s.GetCurrentOperation());
  // Without an outer scope the write carries its own.
  s.SetValue(L"b", Num(3), inner);
  EXPECT_EQ(nestedInfo, inner);
}

TEST(KeyStorage, CurrentOperationSlots) {
  KeyStorage s;
  auto a = Storage::MakeOperationInfo(L"A");
  auto b = Storage::MakeOperationInfo(L"B");
  // An empty operation is refused, since the slot uses empty to mean that no operation is running.
  EXPECT_FALSE(s.SetCurrentOperation(nullptr));
  EXPECT_TRUE(s.SetCurrentOperation(a));
  // The slot holds one operation at a time: b is refused while a is set, and a stays.
  EXPECT_FALSE(s.SetCurrentOperation(b));
  EXPECT_EQ(s.GetCurrentOperation(), a);
  {
    // A scope opened while a is held is inactive. Its end must leave the slot alone, or a nested
    // write would end the operation of its caller.
    auto scope = s.ScopedOperation(b);
    EXPECT_FALSE(scope.IsActive());
  }
  EXPECT_EQ(s.GetCurrentOperation(), a);  // only the outermost scope clears
  // Frees the slot by hand, so that the next scope becomes the owner and clears the slot when it
  // ends.
  s.ResetCurrentOperation();
  {
    auto scope = s.ScopedOperation(b);
    EXPECT_TRUE(scope.IsActive());
    EXPECT_EQ(s.GetCurrentOperation(), b);
  }
  EXPECT_FALSE(s.GetCurrentOperation());
}

TEST(KeyStorage, ListenerHandles) {
  KeyStorage s;
  uint64_t c0 = s.AddChangeListener([](const NotifyBatch&) {});
  uint64_t c1 = s.AddChangeListener([](const NotifyBatch&) {});
  EXPECT_EQ(c0, 0u);
  // A handle is the position times four plus the listener kind in the low two bits. Position 1
  // with kind 0 for change listeners gives 4.
  EXPECT_EQ(c1, 4u);
  EXPECT_TRUE(s.RemoveChangeListener(c0));
  EXPECT_FALSE(s.RemoveChangeListener(c0));
  EXPECT_EQ(s.AddChangeListener([](const NotifyBatch&) {}), 0u);  // free position reused
  EXPECT_TRUE(s.RemoveChangeListener(c1));
  EXPECT_TRUE(s.RemoveChangeListener(c0));
  EXPECT_EQ(s.AddChangeListener([](const NotifyBatch&) {}), 0u);  // vector shrank

  uint64_t t = s.AddTypeChangeListener(L"T", [](const NotifyBatch&) {});
  uint64_t k0 = s.AddKeyChangeListener(L"K", [](const NotifyBatch&) {});
  uint64_t k1 = s.AddKeyChangeListener(L"K", [](const NotifyBatch&) {});
  EXPECT_EQ(t, 1u);
  EXPECT_EQ(k0, 3u);
  // Positions are counted separately for each kind: the second key listener has position 1 and
  // kind 3, so 1 * 4 + 3 = 7, although other listeners were added before it.
  EXPECT_EQ(k1, 7u);
  EXPECT_TRUE(s.RemoveChangeListener(k0));
  EXPECT_FALSE(s.RemoveChangeListener(k0));
  // Clearing the lowest bit turns 7 into 6, which is position 1 with kind 2.
  EXPECT_TRUE(s.RemoveChangeListener(k1 & ~uint64_t(1)));  // kind 2 reads as a key listener
  EXPECT_TRUE(s.RemoveChangeListener(t));
  // Position 40 lies past the end of the type listeners, so the removal reports false.
  EXPECT_FALSE(s.RemoveChangeListener(uint64_t(40) << 2 | 1));
}

TEST(KeyStorage, ListenerRemovingItselfAndAddingOthersDuringANotification) {
  KeyStorage s;
  int calls = 0;
  // Declared before the listener, which captures it by reference and reads the handle only when it
  // is called, after the assignment below.
  uint64_t self = 0;
  self = s.AddKeyChangeListener(L"a", [&](const NotifyBatch&) {
    ++calls;
    s.RemoveChangeListener(self);
    s.AddKeyChangeListener(L"a", [&](const NotifyBatch&) { ++calls; });
  });
  s.SetValue(L"a", Num(1), nullptr);
  EXPECT_EQ(calls, 1);  // the walk used a copy of the positions
  // Only the listener added during the first write is left, so the count rises by one, from 1 to
  // 2.
  s.SetValue(L"a", Num(2), nullptr);
  EXPECT_EQ(calls, 2);
}

TEST(KeyStorage, DeleteAllValues) {
  KeyStorage s;
  int calls = 0;
  s.AddChangeListener([&](const NotifyBatch&) { ++calls; });
  // With nothing stored there is nothing to tell, and no empty batch is sent.
  s.DeleteAllValues();
  EXPECT_EQ(calls, 0);
  s.SetValue(L"a", Num(1), nullptr);
  s.SetValue(L"b", Text(L"b"), nullptr);
  // The two writes above were counted too; starting again from zero leaves just the deletion to
  // count.
  calls = 0;
  size_t visibleDuring = 0;
  Storage::OperationInfoPtr info;
  uint64_t h = s.AddChangeListener([&](const NotifyBatch& b) {
    // The listeners run before the values are dropped, so both are still counted here. A listener
    // that reads the storage during this call sees the old contents.
    visibleDuring = s.GetCount();
    // A failed ASSERT returns from the lambda only, not from the test, which is why info is
    // checked again after the call.
    ASSERT_EQ(b.size(), 2u);
    EXPECT_FALSE(b[0].NewValue);
    info = b[0].Info;
  });
  s.DeleteAllValues();
  // This listener expects two entries, so it has to go before the single write further down.
  s.RemoveChangeListener(h);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(visibleDuring, 2u);
  ASSERT_TRUE(info);
  // The call takes no operation from its caller; with none running it supplies one under its own
  // name.
  EXPECT_EQ(info->Operation, L"KeyStorage::DeleteAllValues");
  EXPECT_TRUE(s.IsEmpty());
  s.SetValue(L"c", Num(1), nullptr);
  EXPECT_EQ(calls, 2);  // listeners stay
}

TEST(KeyStorage, LoadValueIsSilentAndIgnoresEmpty) {
  KeyStorage s;
  int calls = 0;
  s.AddChangeListener([&](const NotifyBatch&) { ++calls; });
  s.LoadValue(L"a", Num(1));
  // Unlike in SetValue, an empty value is not a deletion here: the key keeps its 1 until the next
  // line loads 2.
  s.LoadValue(L"a", nullptr);
  s.LoadValue(L"a", Num(2));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(NumOf(s.GetValue(L"a")), 2);
  EXPECT_EQ(s.GetCount(), 1u);
}

TEST(KeyStorage, ResetDropsValuesAndListenersSilently) {
  KeyStorage s;
  int calls = 0;
  s.AddChangeListener([&](const NotifyBatch&) { ++calls; });
  s.SetValue(L"a", Num(1), nullptr);
  auto op = Storage::MakeOperationInfo(L"Keep");
  s.SetCurrentOperation(op);
  s.Reset();
  EXPECT_TRUE(s.IsEmpty());
  // Reset drops values and listeners but leaves the current operation in place for whoever set it.
  EXPECT_EQ(s.GetCurrentOperation(), op);
  s.SetValue(L"a", Num(1), nullptr);
  // The 1 comes from the write before the reset; the write after it finds no listener.
  EXPECT_EQ(calls, 1);
}

TEST(KeyStorage, ListenerExceptionLeavesTheValueStoredAndTheScopeClosed) {
  KeyStorage s;
  bool later = false;
  s.AddChangeListener([](const NotifyBatch&) { throw std::runtime_error("boom"); });
  s.AddChangeListener([&](const NotifyBatch&) { later = true; });
  // The value is stored before the listeners run, so the exception reaches the caller with the
  // write already done. It ends the walk, so the second listener is not called, and unwinding
  // closes the operation scope.
  EXPECT_THROW(s.SetValue(L"a", Num(1), Storage::MakeOperationInfo(L"X")), std::runtime_error);
  EXPECT_FALSE(later);
  EXPECT_EQ(NumOf(s.GetValue(L"a")), 1);
  EXPECT_FALSE(s.GetCurrentOperation());
}

// The key's check sees every write of it, whichever call makes it, and what it gives is what is
// stored and heard; other keys and deletions pass unchecked.
TEST(KeyStorage, WriteCheckDecidesWhatIsStoredUnderItsKey) {
  KeyStorage s;
  std::vector<std::pair<int, int>> seen;  // written, current (-1: none)
  std::vector<std::wstring> operations;
  // The check returns the value to store in place of the written one; an empty result refuses the
  // write. This one refuses negative numbers and caps the others at 100, so 500 is stored as 100.
  s.SetKeyWriteCheck(L"k",
                     [&](const Storage::ValuePtr& written, const Storage::ValuePtr& current,
                         const Storage::OperationInfoPtr& info) -> Storage::ValuePtr {
                       seen.emplace_back(NumOf(written), current ? NumOf(current) : -1);
                       operations.push_back(info ? info->Operation : L"");
                       const int n = NumOf(written);
                       if (n < 0) return nullptr;
                       return n > 100 ? Num(100) : written;
                     });
  std::vector<int> heard;
  s.AddKeyChangeListener(
      L"k", [&](const NotifyBatch& b) { heard.push_back(b[0].NewValue ? NumOf(b[0].NewValue) : -1); });

  EXPECT_TRUE(s.SetValue(L"k", Num(5), Storage::MakeOperationInfo(L"One")));
  EXPECT_TRUE(s.SetValue(L"k", Num(500), nullptr));
  EXPECT_FALSE(s.SetValue(L"k", Num(-1), nullptr));  // refused: the key keeps its value
  EXPECT_EQ(NumOf(s.GetValue(L"k")), 100);
  {
    auto scope = s.ScopedOperation(Storage::MakeOperationInfo(L"Batch"));
    // One refused entry makes the whole call return false, yet the others are stored: k becomes
    // 100 out of 700, other keeps its 700, and -2 is dropped. False therefore does not mean that
    // nothing changed.
    EXPECT_FALSE(s.SetValues({{L"k", Num(700)}, {L"other", Num(700)}, {L"k", Num(-2)}}, nullptr));
  }
  EXPECT_EQ(NumOf(s.GetValue(L"k")), 100);
  EXPECT_EQ(NumOf(s.GetValue(L"other")), 700);
  EXPECT_TRUE(s.SetValue(L"k", nullptr, nullptr));
  // Five checks for six writes of k, as the deletion is not checked. The second number is what was
  // stored at that moment: -2 meets 100, the capped result of the entry two places before it.
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{5, -1}, {500, 5}, {-1, 100}, {700, 100}, {-2, 100}}));
  // The last two writes pass no operation, and the check is given the one held by the scope.
  EXPECT_EQ(operations, (std::vector<std::wstring>{L"One", L"", L"", L"Batch", L"Batch"}));
  // Refused writes are not heard. The second 100 is the capped 700, told although the number
  // stayed the same, and -1 marks the deletion.
  EXPECT_EQ(heard, (std::vector<int>{5, 100, 100, -1}));

  // Removed, or dropped with the rest by a reset: writes pass as given.
  s.SetKeyWriteCheck(L"k", nullptr);
  s.SetValue(L"k", Num(900), nullptr);
  EXPECT_EQ(NumOf(s.GetValue(L"k")), 900);
  // Turns any value into 1, so if this check outlived the reset, the 900 written afterwards would
  // read as 1.
  s.SetKeyWriteCheck(L"k", [](const Storage::ValuePtr&, const Storage::ValuePtr&,
                              const Storage::OperationInfoPtr&) { return Num(1); });
  s.Reset();
  s.SetValue(L"k", Num(900), nullptr);
  EXPECT_EQ(NumOf(s.GetValue(L"k")), 900);
}

// A value read from a text its reader could not wholly take is stored as read; under a key without
// a check of its own, one line names each item as given and where it came from.
TEST(KeyStorage, WhatAReaderCouldNotTakeIsNamedWhereNoCheckIs) {
  testing_support::ScopedFakeLog log;
  KeyStorage s;
  std::unique_ptr<Storage::ValueBase> read(
      Storage::ValueFromRecordText(R"({"type":"TestNumber","key":"k","value":{"N":"abc"}})", nullptr));
  ASSERT_TRUE(read);
  auto info = std::make_shared<Storage::OperationInfo>();
  // The file named in the expected log line is taken from this operation, so its texts matter to
  // the result.
  info->Operation = L"StorageEdit";
  info->Description = L"Editing storage k from file: /e/k.json";
  // The storage takes over the value; the local pointer is empty after the move.
  EXPECT_TRUE(s.SetValue(L"k", Storage::ValuePtr(std::move(read)), info));
  EXPECT_EQ(NumOf(s.GetValue(L"k")), 0);
  EXPECT_EQ(log->Count(L"TestNumber: N \"abc\" from the edit file /e/k.json refused (not a whole number from "
                       L"-2147483648 to 2147483647); its reader's value stands"),
            1);
  // A key with a check leaves the naming to its check.
  s.SetKeyWriteCheck(L"c", [](const Storage::ValuePtr& written, const Storage::ValuePtr&,
                              const Storage::OperationInfoPtr&) { return written; });
  s.SetValue(L"c",
             Storage::ValuePtr(Storage::ValueFromRecordText(
                 R"({"type":"TestNumber","key":"c","value":{"N":true}})", nullptr)),
             nullptr);
  EXPECT_EQ(log->Count(L"TestNumber: N true"), 0);
}

TEST(KeyStorage, VisitorsStopOnFalseAndAnEmptyVisitorThrows) {
  KeyStorage s;
  for (int i = 0; i < 5; ++i) s.SetValue(std::to_wstring(i), Num(i), nullptr);
  int visited = 0;
  // The count is raised before the comparison: the first visit gives 1 < 2 and goes on, the second
  // gives 2 < 2 and stops, with three values not visited.
  s.ForEachValueOfType(NumberRecordTypeId,
                       [&](const std::wstring&, Storage::ValuePtr) { return ++visited < 2; });
  EXPECT_EQ(visited, 2);
  // An empty std::function throws when called. The storage must hold a value for that, since the
  // visitor is called per value.
  EXPECT_THROW(s.ForEachValue(nullptr), std::bad_function_call);
}

}  // namespace
