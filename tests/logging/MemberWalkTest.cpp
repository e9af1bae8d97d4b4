// Objects, records and arrays logged member by member, on test types registered here.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "logging/QUVLoggingCore.h"
#include "tests/logging/LoggingTestHandlers.h"

namespace {

// An attribute with no members. Its only use is to mark TWalkVisibilities' Noted property, which
// filters asking for members with attributes then pick.
class TWalkNote : public rtti::TCustomAttribute {
  QUV_CLASS(TWalkNote, rtti::TCustomAttribute)
};

// Registered with A, B and Same. Pointing Same at another TWalkPair shows that a member of a class
// already being walked is not walked again.
class TWalkPair : public rtl::TObject {
  QUV_CLASS(TWalkPair, rtl::TObject)
 public:
  int A = 1;
  int B = 2;
  TWalkPair* Same = nullptr;
};

// Holds another class's object as B.
class TWalkHolder : public rtl::TObject {
  QUV_CLASS(TWalkHolder, rtl::TObject)
 public:
  int A = 10;
  // The tests set B to a TWalkPair, whose own members then come out two levels below the holder.
  TWalkPair* B = nullptr;
};

// Registered with Parent, owner, TOUCH, Kids and an OnChange event. Only Kids is logged, as "1.0",
// so the three left-out properties take no number and the event gives no entry.
class TWalkFamily : public rtl::TObject {
  QUV_CLASS(TWalkFamily, rtl::TObject)
};

// Four properties, one for each mix of visibility and attribute, so each filter set picks a
// different subset.
class TWalkVisibilities : public rtl::TObject {
  QUV_CLASS(TWalkVisibilities, rtl::TObject)
};

// The class filter attribute allows only published members, whatever filters the logger has.
class TWalkFiltered : public rtl::TObject {
  QUV_CLASS(TWalkFiltered, rtl::TObject)
};

// The formatting attribute's flag is false, so logging the object gives the single formatted entry
// and no members.
class TWalkFormattedAlone : public rtl::TObject {
  QUV_CLASS(TWalkFormattedAlone, rtl::TObject)
};

// The flag is true, so the members follow the formatted entry, one level deeper.
class TWalkFormattedWithMembers : public rtl::TObject {
  QUV_CLASS(TWalkFormattedWithMembers, rtl::TObject)
};

class TWalkMemberFormat : public rtl::TObject {
  QUV_CLASS(TWalkMemberFormat, rtl::TObject)
};

// Both properties carry a 0..10 range check: A returns 5, inside the range, and B returns 11,
// outside it.
class TWalkRejecting : public rtl::TObject {
  QUV_CLASS(TWalkRejecting, rtl::TObject)
};

// Boom's getter throws after A has been logged, to check that the walk cleans up when a getter
// fails.
class TWalkThrowing : public rtl::TObject {
  QUV_CLASS(TWalkThrowing, rtl::TObject)
};

// A descendant that redeclares an inherited property.
class TWalkDerivedPair : public TWalkPair {
  QUV_CLASS(TWalkDerivedPair, TWalkPair)
};

// Registered as a record. FSecret is registered as private, and RegisterWalkTypes is a friend so
// it can take FSecret's member pointer.
struct TWalkPoint {
  int X = 3;
  int Y = 4;

 private:
  int FSecret = 7;
  friend void RegisterWalkTypes();
};

// A record holding a dynamic array of itself: it nests as deep as its data.
struct TWalkNode {
  int Value = 0;
  std::vector<TWalkNode> Children;
};

}  // namespace

QUV_RECORD(TWalkPoint)
QUV_RECORD(TWalkNode)

namespace {

// The static local is initialized once, in a thread-safe way, so every fixture SetUp can call this
// and the registrations run only on the first call.
void RegisterWalkTypes() {
  static const bool registered = [] {
    using L = TQUVLoggerLogLevel;
    rtti::RegisterClass<TWalkPair>()
        .Property("A", &TWalkPair::A)
        .Property("B", &TWalkPair::B)
        .Property("Same", &TWalkPair::Same);
    rtti::RegisterClass<TWalkHolder>().Property("A", &TWalkHolder::A).Property("B", &TWalkHolder::B);
    // The getters return fixed numbers, so each expected value text shows which property produced
    // it.
    rtti::RegisterClass<TWalkFamily>()
        .Property("Parent", [](const TWalkFamily&) { return 1; })
        .Property("owner", [](const TWalkFamily&) { return 2; })
        .Property("TOUCH", [](const TWalkFamily&) { return 3; })
        .Property("Kids", [](const TWalkFamily&) { return 4; })
        .Event("OnChange");
    rtti::RegisterClass<TWalkVisibilities>()
        .Property("Plain", [](const TWalkVisibilities&) { return 1; })
        .Property("Noted", [](const TWalkVisibilities&) { return 2; }, rtti::Attribute<TWalkNote>())
        .Property("Published", [](const TWalkVisibilities&) { return 3; }, rtti::mvPublished)
        .Property("Hidden", [](const TWalkVisibilities&) { return 4; }, rtti::mvProtected);
    rtti::RegisterClass<TWalkFiltered>()
        .TypeAttribute(rtti::Attribute<QUVLoggerClassFilter>(TQUVLoggerFilters{lfPublished}, L::All, ""))
        .Property("Public", [](const TWalkFiltered&) { return 1; })
        .Property("Published", [](const TWalkFiltered&) { return 2; }, rtti::mvPublished);
    rtti::RegisterClass<TWalkFormattedAlone>()
        .TypeAttribute(rtti::Attribute<QUVLoggerFormattingAttribute>("alone {%s}", false, L::All))
        .Property("A", [](const TWalkFormattedAlone&) { return 1; });
    rtti::RegisterClass<TWalkFormattedWithMembers>()
        .TypeAttribute(rtti::Attribute<QUVLoggerFormattingAttribute>("with {%s}", true, L::All))
        .Property("A", [](const TWalkFormattedWithMembers&) { return 1; })
        .Property("B", [](const TWalkFormattedWithMembers&) { return 2; });
    rtti::RegisterClass<TWalkMemberFormat>()
        .Property("A", [](const TWalkMemberFormat&) { return 5; },
                  rtti::Attribute<QUVLoggerFormattingAttribute>("A is {%d}", false, L::All))
        .Property("B", [](const TWalkMemberFormat&) { return 6; });
    rtti::RegisterClass<TWalkRejecting>()
        .Property("A", [](const TWalkRejecting&) { return 5; },
                  rtti::Attribute<QUVLoggerRangeValidation>(0, 10, false, L::All, ""))
        .Property("B", [](const TWalkRejecting&) { return 11; },
                  rtti::Attribute<QUVLoggerRangeValidation>(0, 10, false, L::All, ""));
    rtti::RegisterClass<TWalkThrowing>()
        .Property("A", [](const TWalkThrowing&) { return 1; })
        .Property("Boom", [](const TWalkThrowing&) -> int { throw std::runtime_error("getter failed"); });
    // Lower-case "b" redeclares the inherited B: the walk logs this b first and does not log B
    // again.
    rtti::RegisterClass<TWalkDerivedPair>().Property("b", [](const TWalkDerivedPair&) { return 20; });
    rtti::RegisterRecord<TWalkPoint>("TWalkPoint")
        .Field("X", &TWalkPoint::X)
        .Field("Y", &TWalkPoint::Y)
        .Field("FSecret", &TWalkPoint::FSecret, rtti::mvPrivate);
    // Children is a dynamic array of the record itself, so DeepDataIsCutAtTheNestingLimit can
    // build a chain as deep as it likes.
    rtti::RegisterRecord<TWalkNode>("TWalkNode").Field("Value", &TWalkNode::Value).Field("Children", &TWalkNode::Children);
    return true;
  }();
  (void)registered;
}

// One entry as a test compares it: id, name, indent and value text.
struct TEntry {
  std::string ID, Name;
  int32_t Indent;
  std::string Value;
  // The defaulted == compares all four fields; operator<< below lets gtest print both sides when
  // they differ.
  bool operator==(const TEntry&) const = default;
};

std::ostream& operator<<(std::ostream& AStream, const TEntry& AEntry) {
  return AStream << "{" << AEntry.ID << " '" << AEntry.Name << "' " << AEntry.Indent << " " << AEntry.Value << "}";
}

class MemberWalkTest : public ::testing::Test {
 protected:
  // The recorder is the only handler, so Records holds exactly what the logger sent out in this
  // test.
  void SetUp() override {
    RegisterWalkTypes();
    FLogger.UnregisterAllOutputHandlers();
    FLogger.RegisterOutputHandler(&FRecorder);
  }
  void TearDown() override { FLogger.UnregisterAllOutputHandlers(); }

  // The entries so far, with the value text of entries of one plain value ("*" for objects,
  // records and arrays, whose text holds an address).
  std::vector<TEntry> Entries() const {
    std::vector<TEntry> entries;
    for (const auto& r : FRecorder.Records) {
      // at() throws if a record has no value, which fails the test instead of reading past the
      // end.
      const rtti::TValue& v = r.Values.at(0);
      const bool composite = v.IsObject() || v.IsRecord() || v.IsArray();
      entries.push_back({r.ID, r.ValueNames.empty() ? "(format)" : r.ValueNames[0], r.Indent,
                         composite ? "*" : v.ToString()});
    }
    return entries;
  }

  // Declared before FLogger, so the recorder outlives the logger that points to it.
  TRecordingHandler FRecorder;
  TQUVCustomLogger FLogger;
};

TEST_F(MemberWalkTest, ObjectThenItsMembersOneLevelDeeper) {
  FLogger.Info(0);  // the object gets the next id
  // Clearing Records does not reset the logger's id counter, so the pair gets id "1", not "0".
  FRecorder.Records.clear();
  TWalkPair pair;
  FLogger.Info(&pair);
  // Each member's id is the parent's id plus "." and its index, and each member is indented one
  // level below its parent.
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"1", "", 0, "*"}, {"1.0", "A", 1, "1"}, {"1.1", "B", 1, "2"}}));
  EXPECT_EQ(FRecorder.Records[0].TypeOutput, "[Type: TWalkPair]");

  // Inside an indented block the walk starts at the logger's indentation.
  FRecorder.Records.clear();
  {
    // The indentation object raises the logger's indent for this block only. Ids keep counting
    // from 2.
    TQUVLoggerIndentation indentation(FLogger);
    FLogger.Info(&pair);
  }
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"2", "", 1, "*"}, {"2.0", "A", 2, "1"}, {"2.1", "B", 2, "2"}}));
}

TEST_F(MemberWalkTest, WhichMembersAreLogged) {
  TWalkPair inner;
  TWalkPair pair;
  pair.Same = &inner;  // same class: not logged again, but it takes its number
  TWalkFamily family;
  TWalkDerivedPair derived;
  TWalkPoint point;
  FLogger.Info(&pair);
  FLogger.Info(&family);
  FLogger.Info(&derived);  // its own b first; the inherited B is not logged again
  FLogger.Info(point);     // the private field is skipped
  // Same, as the third member of pair, would be 0.2, and derived lists its own b before the
  // inherited A.
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"0", "", 0, "*"},
                                            {"0.0", "A", 1, "1"},
                                            {"0.1", "B", 1, "2"},
                                            {"1", "", 0, "*"},
                                            {"1.0", "Kids", 1, "4"},
                                            {"2", "", 0, "*"},
                                            {"2.0", "b", 1, "20"},
                                            {"2.1", "A", 1, "1"},
                                            {"3", "", 0, "*"},
                                            {"3.0", "X", 1, "3"},
                                            {"3.1", "Y", 1, "4"}}));
}

TEST_F(MemberWalkTest, FiltersAndClassFilters) {
  TWalkVisibilities visibilities;
  TWalkFiltered filtered;
  struct TCase {
    TQUVLoggerFilters Filters;
    rtl::TObject* Object;
    std::vector<std::string> Names;
  };
  // "" stands for the object's own entry, which is logged whatever the filters are.
  const TCase cases[] = {
      {TQUVLoggerFilters::FromBits(0x0F), &visibilities, {"", "Plain", "Noted", "Published"}},
      {TQUVLoggerFilters{lfPublished, lfPublicWithAttributes, lfPublishedWithAttributes}, &visibilities,
       {"", "Noted", "Published"}},
      {TQUVLoggerFilters{lfPublic}, &visibilities, {"", "Plain"}},
      {TQUVLoggerFilters{}, &visibilities, {""}},
      {TQUVLoggerFilters::FromBits(0x0F), &filtered, {"", "Published"}},  // the class filter drops public ones
      {TQUVLoggerFilters{lfPublic}, &filtered, {""}},
  };
  for (const TCase& c : cases) {
    FRecorder.Records.clear();
    FLogger.SetFilters(c.Filters);
    FLogger.Info(c.Object);
    std::vector<std::string> names;
    for (const TEntry& e : Entries()) names.push_back(e.Name);
    // On failure, the message names the class and the filter bits of the case.
    EXPECT_EQ(names, c.Names) << c.Object->ClassName() << " filters " << c.Filters.Bits();
  }
}

TEST_F(MemberWalkTest, FormattingAttributes) {
  TWalkFormattedAlone alone;
  FLogger.Info(&alone);
  ASSERT_EQ(FRecorder.Records.size(), 1u);
  EXPECT_EQ(FRecorder.Records[0].ID, "0");
  // The formatted entry carries the attribute's format and no value name.
  EXPECT_EQ(FRecorder.Records[0].Format, "alone {%s}");
  EXPECT_TRUE(FRecorder.Records[0].ValueNames.empty());

  FRecorder.Records.clear();
  TWalkFormattedWithMembers withMembers;
  FLogger.Info(&withMembers);  // the formatted entry stands for the value
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"1", "(format)", 0, "*"}, {"1.0", "A", 1, "1"}, {"1.1", "B", 1, "2"}}));
  EXPECT_EQ(FRecorder.Records[0].Format, "with {%s}");

  FRecorder.Records.clear();
  TWalkMemberFormat memberFormat;
  FLogger.Info(&memberFormat);
  // A's formatting attribute turns A's entry into a formatted one ("(format)"), while B stays a
  // plain named entry.
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"2", "", 0, "*"}, {"2.0", "(format)", 1, "5"}, {"2.1", "B", 1, "6"}}));
  EXPECT_EQ(FRecorder.Records[1].Format, "A is {%d}");
  EXPECT_EQ(FRecorder.Records[1].ValueOutput, "[Value: A is 5]");
}

TEST_F(MemberWalkTest, PropertyNamesValidationsAndArrays) {
  TWalkPair inner;
  TWalkHolder holder;
  holder.B = &inner;
  // "b" matches property B though the case differs; A is left out, and B keeps its index 1.
  FLogger.Info(&holder, {"b"});  // B's own members all follow
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"0", "", 0, "*"},
                                            {"0.1", "B", 1, "*"},
                                            {"0.1.0", "A", 2, "1"},
                                            {"0.1.1", "B", 2, "2"}}));

  FRecorder.Records.clear();
  TWalkRejecting rejecting;  // A (5) breaks no range: refused, and B keeps number 1
  FLogger.Info(&rejecting);
  // A is not logged, but B's id 1.1 shows that A still took number 0.
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"1", "", 0, "*"}, {"1.1", "B", 1, "11"}}));

  FRecorder.Records.clear();
  FLogger.Info(std::vector<int>{7, 8, 9});
  // The array as a whole is one entry, "3", with no element entries.
  FLogger.Info(std::vector<int>{7, 8, 9}, {"A"});  // names given: no element has one
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"2", "", 0, "*"},
                                            {"2.0", "", 1, "7"},
                                            {"2.1", "", 1, "8"},
                                            {"2.2", "", 1, "9"},
                                            {"3", "", 0, "*"}}));
}

TEST_F(MemberWalkTest, ElementIdsCountOnPastOneDigit) {
  // 11 rows of 101 elements give ids up to "0.10.100", so the test checks that numbers past 9 are
  // written in full.
  FLogger.Info(std::vector<std::vector<int>>(11, std::vector<int>(101)));
  std::vector<std::string> expected = {"0"};
  for (int row = 0; row < 11; ++row) {
    expected.push_back("0." + std::to_string(row));
    for (int column = 0; column < 101; ++column)
      expected.push_back("0." + std::to_string(row) + "." + std::to_string(column));
  }
  std::vector<std::string> ids;
  for (const auto& r : FRecorder.Records) ids.push_back(r.ID);
  EXPECT_EQ(ids, expected);
}

TEST_F(MemberWalkTest, AnExceptionLeavesNoWalkBehind) {
  TWalkThrowing throwing;
  // The class was not left listed; the entries that went out keep their ids for themselves.
  for (const std::string id : {"0", "1"}) {
    FRecorder.Records.clear();
    EXPECT_THROW(FLogger.Info(&throwing), std::runtime_error);
    // Each call logs the object and A before Boom throws. The second call gets id "1", so the
    // counter moved on while the walk's other state was reset.
    EXPECT_EQ(Entries(), (std::vector<TEntry>{{id, "", 0, "*"}, {id + ".0", "A", 1, "1"}}));
  }
  FRecorder.Records.clear();
  FLogger.Info(5);
  EXPECT_EQ(Entries(), (std::vector<TEntry>{{"2", "", 0, "5"}}));  // no indentation left behind
}

TEST_F(MemberWalkTest, DeepDataIsCutAtTheNestingLimit) {
  TWalkNode root;
  TWalkNode* node = &root;
  // Builds a chain of 151 nodes: the root plus one child per level, down to value 150.
  for (int level = 1; level <= 150; ++level) {
    node->Children.resize(1);
    node = &node->Children[0];
    node->Value = level;
  }
  FLogger.Info(root);
  int32_t deepest = 0;
  for (const auto& r : FRecorder.Records) deepest = std::max(deepest, r.Indent);
  EXPECT_EQ(deepest, 101);
  // A node at depth 2k gives its entry and those of Value and Children one deeper; the
  // Children of the node at depth 100 are one plain value, not walked.
  EXPECT_EQ(FRecorder.Records.size(), 51u * 3u);
  const auto& last = FRecorder.Records.back();
  EXPECT_EQ(last.Indent, 101);
  EXPECT_EQ(last.ValueNames[0], "Children");
  EXPECT_TRUE(last.Values[0].IsArray());
}

// Eight threads log nested objects through one logger at once: each walk keeps its own class
// list and indentation.
TEST_F(MemberWalkTest, ThreadsKeepTheirOwnWalks) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 100;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      TWalkPair inner;
      TWalkHolder holder;
      holder.B = &inner;
      for (int i = 0; i < kRounds; ++i) FLogger.Info(&holder);
    });
  for (auto& thread : threads) thread.join();
  // Per call: holder, A, B, B.A, B.B.
  ASSERT_EQ(FRecorder.Records.size(), size_t(kThreads * kRounds * 5));
  // Every walk starts at indent 0, so an entry's indent equals the number of dots in its id. Any
  // indent carried over from another thread would break this.
  for (const auto& r : FRecorder.Records)
    EXPECT_EQ(r.Indent, std::count(r.ID.begin(), r.ID.end(), '.')) << r.ID;
}

}  // namespace
