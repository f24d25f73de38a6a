#include <gtest/gtest.h>

#include "platform/framework/object.h"

namespace fw {
namespace {

class TShape : public TObject {
  ORB_FW_DECLARE_CLASS(TShape)
 public:
  int sides = 0;
};
ORB_FW_DEFINE_CLASS(TShape, TObject)

class TSquare : public TShape {
  ORB_FW_DECLARE_CLASS(TSquare)
 public:
  TSquare() { sides = 4; }
};
ORB_FW_DEFINE_CLASS(TSquare, TShape)

// A class outside the framework's namespace names its parent with it.
class TQualifiedShape : public TShape {
  ORB_FW_DECLARE_CLASS(TQualifiedShape)
};
ORB_FW_DEFINE_CLASS(TQualifiedShape, ::fw::TShape)

class TRecorder : public TObject {
 public:
  void DoUpdate(std::int32_t change, TObject* changed, TObject* by) override {
    changes.push_back(change);
    lastChanged = changed;
    lastBy = by;
    if (removeFrom) removeFrom->RemoveDependent(other);
  }
  std::vector<std::int32_t> changes;
  TObject* lastChanged = nullptr;
  TObject* lastBy = nullptr;
  TObject* removeFrom = nullptr;
  TObject* other = nullptr;
};

TEST(ObjectRegistry, CreatesRegisteredClassesByNameWithTheirDynamicType) {
  for (const char* name : {"TSquare", "tsquare", "TSQUARE"}) {
    TObject* object = NewObjectByClassName(name);
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<TSquare*>(object), nullptr) << name;
    EXPECT_EQ(object->GetClassName(), "TSquare");
    EXPECT_EQ(static_cast<TSquare*>(object)->sides, 4);
    object->Free();
  }
}

// A parent named with its namespace is the same class as its plain name: the
// object made by name is a member of both ancestors.
TEST(ObjectRegistry, AParentNamedWithItsNamespaceIsFound) {
  TObject* object = NewObjectByClassName("TQualifiedShape", "TObject");
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->IsMemberClass("TShape"));
  EXPECT_EQ(FindClassDesc("TQualifiedShape")->parentName, "TShape");
  object->Free();
}

TEST(ObjectRegistry, UnknownClassNameRaises20008WithTheName) {
  try {
    NewObjectByClassName("TNoSuchClass");
    FAIL() << "no failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), -20008);
    EXPECT_EQ(f.detail(), "TNoSuchClass");
  }
  // A class that exists but is not of the required kind is refused too.
  try {
    NewObjectByClassName("TShape", "TSquare");
    FAIL() << "no failure";
  } catch (const tb::FailureError& f) {
    EXPECT_EQ(f.code(), tb::kUnknownClassErr);
  }
}

TEST(ObjectRegistry, MembershipFollowsParentsEvenWhenAParentRegistersLater) {
  TSquare square;
  EXPECT_TRUE(square.IsMemberClass("TSquare"));
  EXPECT_TRUE(square.IsMemberClass("TShape"));
  EXPECT_TRUE(square.IsMemberClass("TObject"));
  EXPECT_FALSE(TShape().IsMemberClass("TSquare"));

  RegisterClass({"TLateChild", 8, "TLateParent", nullptr});
  EXPECT_FALSE(IsClassDescendantOf("TLateChild", "TShape"));
  RegisterClass({"TLateParent", 8, "TShape", nullptr});
  EXPECT_TRUE(IsClassDescendantOf("TLateChild", "TShape"));
  ASSERT_NE(FindClassDesc("tlatechild"), nullptr);
  EXPECT_EQ(GetParentClassDesc(*FindClassDesc("TLateChild"))->name, "TLateParent");
  EXPECT_EQ(UpperClassName("TLateChild"), "TLATECHILD");

  // A class registered without a creator cannot be made until one is given.
  EXPECT_THROW(NewObjectByClassName("TLateChild"), tb::FailureError);
  SetClassCreator("TLateChild", [] { return static_cast<TObject*>(new TSquare()); });
  TObject* made = NewObjectByClassName("TLateChild");
  EXPECT_NE(made, nullptr);
  made->Free();
}

TEST(ObjectRegistry, ParentLoopDoesNotHang) {
  RegisterClass({"TLoopA", 4, "TLoopB", nullptr});
  RegisterClass({"TLoopB", 4, "TLoopA", nullptr});
  EXPECT_FALSE(IsClassDescendantOf("TLoopA", "TObject"));
}

TEST(TObjectTest, CloneKeepsTypeAndFieldsButNotIdentity) {
  TSquare square;
  square.sides = 5;
  const tb::ObjectId id = square.GetObjectId();
  TObject* copy = square.Clone();
  ASSERT_NE(dynamic_cast<TSquare*>(copy), nullptr);
  EXPECT_EQ(static_cast<TSquare*>(copy)->sides, 5);
  EXPECT_NE(copy->GetObjectId(), id);
  copy->Free();
}

TEST(TObjectTest, ObjectIdsResolveWhileTheObjectLives) {
  auto* square = new TSquare();
  const tb::ObjectId id = square->GetObjectId();
  EXPECT_NE(id, tb::kNoObject);
  EXPECT_EQ(square->GetObjectId(), id);
  EXPECT_EQ(ResolveObjectId<TSquare>(id), square);
  EXPECT_EQ(ResolveObjectId<TRecorder>(id), nullptr);  // wrong class
  square->Free();
  EXPECT_EQ(ResolveObjectId<TObject>(id), nullptr);
}

TEST(TObjectTest, ChangedReachesEveryDependentAndSurvivesRemovalDuringTheWalk) {
  TShape shape;
  TRecorder a, b;
  shape.AddDependent(&a);
  shape.AddDependent(&b);
  shape.AddDependent(&a);  // once only
  EXPECT_EQ(shape.DependentCount(), 2u);

  shape.Changed(kChangeDocument, &a);
  EXPECT_EQ(a.changes, std::vector<std::int32_t>{105});
  EXPECT_EQ(b.changes, std::vector<std::int32_t>{105});
  EXPECT_EQ(a.lastChanged, &shape);
  EXPECT_EQ(a.lastBy, &a);

  // a removes b while it is being told: b hears nothing of this change.
  a.removeFrom = &shape;
  a.other = &b;
  shape.Changed(kChangeNone, nullptr);
  EXPECT_EQ(b.changes.size(), 1u);
  EXPECT_EQ(shape.DependentCount(), 1u);

  // A dependent that dies leaves the list.
  {
    TRecorder c;
    shape.AddDependent(&c);
  }
  EXPECT_EQ(shape.DependentCount(), 1u);
  shape.Changed(1, nullptr);
}

TEST(TObjectTest, ObjectThatDiesFirstLeavesNoDanglingDependency) {
  TRecorder listener;
  {
    TShape shape;
    shape.AddDependent(&listener);
  }
  // The listener outlives the shape; destroying it must not touch the shape.
  SUCCEED();
}

}  // namespace
}  // namespace fw
