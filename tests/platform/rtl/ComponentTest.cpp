/*
 * Tests TComponent ownership, free notifications and loading state through TProbe, which appends
 * what happens to it to a journal shared by a test's probes. Those events are being freed, losing
 * its watched component, and being loaded. It also tests TPersistent::Assign through TPoint2. The
 * expected journals fix the order in which owners free their components and in which notices
 * arrive.
 */
#include "platform/rtl/Component.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

using namespace rtl;

namespace {

// Records what happens to it in a shared journal.
class TProbe : public TComponent {
  QUV_CLASS(TProbe, TComponent)
 public:
  TProbe(TComponent* AOwner, std::string AName, std::vector<std::string>& AJournal)
      : TComponent(AOwner), FJournal(AJournal) {
    SetName(AName);
  }
  ~TProbe() override { FJournal.push_back("free " + Name()); }
  TComponent* Watched = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation AOperation) override {
    // The base handler runs first so its handling of the notice is kept before the probe reacts.
    TComponent::Notification(AComponent, AOperation);
    if (AOperation == opRemove && AComponent == Watched) {
      FJournal.push_back(Name() + " lost " + AComponent->Name());
      // Clearing the pointer on removal keeps Watched from pointing at a freed component.
      Watched = nullptr;
    }
  }
  void Loaded() override {
    // The suffix shows whether csLoading is still set when Loaded runs.
    FJournal.push_back("loaded " + Name() + (ComponentState().Contains(csLoading) ? " (loading)" : ""));
  }

 private:
  std::vector<std::string>& FJournal;
};

class TPoint2 : public TPersistent {
  QUV_CLASS(TPoint2, TPersistent)
 public:
  int X = 0;
  void Assign(TPersistent* Source) override {
    if (auto* p = dynamic_cast<TPoint2*>(Source)) {
      X = p->X;
      return;
    }
    // Unknown sources go to the base, which raises EConvertError naming both classes, or "nil" for
    // null.
    TPersistent::Assign(Source);
  }
};

}  // namespace

TEST(Persistent, AssignCopiesKnownSourcesAndRefusesOthers) {
  TPoint2 a, b;
  b.X = 7;
  a.Assign(&b);
  EXPECT_EQ(a.X, 7);

  TPersistent other;
  try {
    a.Assign(&other);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a TPersistent to a TPoint2");
  }
  try {
    a.Assign(nullptr);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TPoint2");
  }
}

TEST(Component, OwnerFreesOwnedInReverseOrder) {
  std::vector<std::string> journal;
  auto* owner = new TProbe(nullptr, "Owner", journal);
  new TProbe(owner, "A", journal);
  auto* b = new TProbe(owner, "B", journal);
  new TProbe(b, "B1", journal);
  new TProbe(owner, "C", journal);
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(1), b);
  EXPECT_EQ(b->ComponentIndex(), 1);
  // Lookup by name ignores case: "b" finds "B".
  EXPECT_EQ(owner->FindComponent("b"), b);
  EXPECT_EQ(owner->FindComponent("B1"), nullptr);  // only directly owned ones
  EXPECT_EQ(owner->FindComponent(""), nullptr);
  EXPECT_THROW(owner->Components(3), EListError);

  delete owner;  // each probe writes its line before TComponent frees what it owns
  // C, B and A are freed in reverse of creation, and B's own B1 goes right after B.
  EXPECT_EQ(journal, (std::vector<std::string>{"free Owner", "free C", "free B", "free B1", "free A"}));
}

TEST(Component, FreedFirstLeavesOwnerAndMovesBetweenOwners) {
  std::vector<std::string> journal;
  TProbe owner(nullptr, "Owner", journal), other(nullptr, "Other", journal);
  auto* a = new TProbe(&owner, "A", journal);
  auto* b = new TProbe(&owner, "B", journal);
  // Freeing an owned component directly takes it out of its owner's list, leaving B at index 0.
  delete a;
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);

  // Inserting into another owner also removes b from its previous owner.
  other.InsertComponent(b);
  EXPECT_EQ(b->Owner(), &other);
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(other.ComponentCount(), 1);
}

TEST(Component, FreeNotificationAcrossOwnersAndWithinOne) {
  std::vector<std::string> journal;
  TProbe form1(nullptr, "Form1", journal), form2(nullptr, "Form2", journal);
  auto* viewer = new TProbe(&form1, "Viewer", journal);
  auto* source = new TProbe(&form2, "Source", journal);
  viewer->Watched = source;
  source->FreeNotification(viewer);
  // A sibling referenced without FreeNotification learns through the owner's broadcast.
  auto* sibling = new TProbe(&form1, "Sibling", journal);
  auto* container = new TProbe(&form1, "Container", journal);
  sibling->Watched = container;

  // Source and viewer have different owners, so only the FreeNotification link tells the viewer.
  delete source;
  EXPECT_EQ(viewer->Watched, nullptr);
  delete container;
  EXPECT_EQ(sibling->Watched, nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"free Source", "Viewer lost Source",
                                               "free Container", "Sibling lost Container"}));

  // Removing the link means no notice; freeing the watcher first drops the link both ways.
  auto* s2 = new TProbe(&form2, "S2", journal);
  viewer->Watched = s2;
  s2->FreeNotification(viewer);
  s2->RemoveFreeNotification(viewer);
  journal.clear();
  delete s2;
  EXPECT_EQ(journal, (std::vector<std::string>{"free S2"}));
  EXPECT_EQ(viewer->Watched, s2);  // dangling by intent: nothing told it
  viewer->Watched = nullptr;

  auto* s3 = new TProbe(&form2, "S3", journal);
  s3->FreeNotification(viewer);
  delete viewer;  // s3 must not call into it later
  journal.clear();
  delete s3;
  EXPECT_EQ(journal, (std::vector<std::string>{"free S3"}));
}

TEST(Component, WatchedSiblingIsAnnouncedWhenOwnerGoes) {
  std::vector<std::string> journal;
  auto* form = new TProbe(nullptr, "Form", journal);
  auto* watcher = new TProbe(form, "Watcher", journal);
  auto* target = new TProbe(form, "Target", journal);
  watcher->Watched = target;
  target->FreeNotification(watcher);
  // The watcher hears of the target's removal before the target's own destructor writes its line.
  // Target, created last, is freed before Watcher.
  delete form;
  EXPECT_EQ(journal, (std::vector<std::string>{"free Form", "Watcher lost Target", "free Target",
                                               "free Watcher"}));
}

TEST(Component, LoadingBracketAndStates) {
  std::vector<std::string> journal;
  TProbe form(nullptr, "Form", journal);
  new TProbe(&form, "A", journal);
  form.BeginLoading();
  // BeginLoading marks components already owned as loading.
  EXPECT_TRUE(form.Components(0)->ComponentState().Contains(csLoading));
  // One made inside the bracket is loaded with the others.
  auto* inside = new TProbe(&form, "Inside", journal);
  EXPECT_TRUE(inside->ComponentState().Contains(csLoading));
  form.EndLoading();
  // No line carries "(loading)", so csLoading is already cleared when each Loaded runs. The owner
  // is loaded first, then its components in order.
  EXPECT_EQ(journal, (std::vector<std::string>{"loaded Form", "loaded A", "loaded Inside"}));
  EXPECT_FALSE(form.Components(0)->ComponentState().Contains(csLoading));
  form.EndLoading();  // no bracket open: nothing
  EXPECT_EQ(journal.size(), 3u);

  form.SetDesigning(true);
  auto* b = new TProbe(&form, "B", journal);
  // A component created while its owner is designing inherits csDesigning.
  EXPECT_TRUE(b->ComponentState().Contains(csDesigning));
  EXPECT_FALSE(b->ComponentState().Contains(csDestroying));
  b->SetTag(42);
  EXPECT_EQ(b->Tag(), 42);
}

// A component whose insertion raises (the owner's notice refuses it) is never constructed, so
// its destructor does not run: the owner must not keep it to free it later.
TEST(Component, ComponentWhoseInsertionRaisesIsNotKept) {
  class TRefusingOwner : public TComponent {
   public:
    using TComponent::TComponent;
    bool Refuse = true;

   protected:
    void Notification(TComponent* AComponent, TOperation AOperation) override {
      TComponent::Notification(AComponent, AOperation);
      if (Refuse && AOperation == opInsert) throw EInvalidOperation("refused");
    }
  };
  TRefusingOwner owner(nullptr);
  EXPECT_THROW(new TComponent(&owner), EInvalidOperation);
  EXPECT_EQ(owner.ComponentCount(), 0);
  owner.Refuse = false;
  auto* kept = new TComponent(&owner);
  // Index 0 shows the refused component left no entry behind.
  EXPECT_EQ(kept->ComponentIndex(), 0);
}
